// Grouping: the fragments and groups of the files in a window index.
//
// One pass over the index, file by file in id order and window by window: each window that is not
// the first place of its key pairs with that first place, and the pairs grow into fragments. For
// the files of a search, added in the order they were accepted, this gives the groups that
// matching each file as it was read gives, with the same keys, places, order of places and counts.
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

// The groups of every file of the index. `cancelled`, when given, is asked now and then (every
// few thousand windows) and stops the pass when it returns true.
Grouping groupWindows(const WindowIndex& index, int32_t matchLines,
                      const std::function<bool()>& cancelled = {});
