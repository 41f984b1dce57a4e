// Grouping: the fragments and groups of the files in a window index.
//
// A pass over the index, file by file in id order and window by window: each window that is not
// the first place of its key pairs with that first place, and the pairs grow into fragments. For
// the files of a search, added in the order they were accepted, this gives the groups that
// matching each file as it was read gives, with the same keys, places, order of places and counts.
// A file's pairs depend only on the files before it, so a search that adds files in id order
// groups each file as soon as it is added.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/detect/dup_collector.h"

class WindowIndex;

struct Grouping {
  GroupMap groups;
  // Fragments flushed; the run summary's count.
  int32_t fragments = 0;
  // The pass stopped early because `cancelled` said so; the groups are then partial.
  bool cancelled = false;
};

// Adds the fragments of file `id` to `groups` and their number to `fragments`. `cancelled`, when
// given, is asked before every window; when it returns true the file's open fragment is recorded,
// the pass stops there and the result is false.
bool groupFile(const WindowIndex& index, int32_t id, int32_t matchLines, GroupMap& groups,
               int32_t& fragments, const std::function<bool()>& cancelled = {});

// The fragments of file `id`, in order, appended to `kept` for recordFragment; otherwise as
// groupFile. May run on several threads at once for different files, while the index is not
// changed.
bool pairFile(const WindowIndex& index, int32_t id, int32_t matchLines, std::vector<Fragment>& kept,
              const std::function<bool()>& cancelled = {});

// The groups of every file of the index.
Grouping groupWindows(const WindowIndex& index, int32_t matchLines,
                      const std::function<bool()>& cancelled = {});
