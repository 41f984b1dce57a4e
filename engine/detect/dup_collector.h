// Fragment building for one file's stream of window pairs.
//
// Each window of the file that is not the first place of its key is paired with that first place.
// Consecutive pairs that continue on both sides grow into one fragment, recorded as two places of
// the group of the fragment's first key.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/detect/dup_info.h"
#include "engine/detect/file_str.h"

// Group key (CRC-32 high, second hash low) -> group of similar fragments.
using GroupMap = std::unordered_map<uint64_t, DupInfo>;

// One fragment: its first place in the file being grouped and the matching place, each with the
// span of the whole fragment.
struct Fragment {
  FileStr here;
  FileStr there;
};

// Adds a fragment's two places to its group; the group's first fragment gives it its key.
void foldFragment(DupInfo& group, const Fragment& fragment, int32_t matchLines);
// Records a fragment in the group of its first key.
void recordFragment(GroupMap& groups, const Fragment& fragment, int32_t matchLines);

class DupCollector {
 public:
  DupCollector(int32_t matchLines, GroupMap& groups) : matchLines(matchLines), groups(&groups) {}
  // Keeps the fragments, in order, to be recorded later: so that files can be paired at once and
  // recorded in file order.
  DupCollector(int32_t matchLines, std::vector<Fragment>& kept)
      : matchLines(matchLines), kept(&kept) {}

  // Takes the pair (here, there) when it overlaps itself (ignored) or continues the open fragment;
  // returns false when it opens a new one, which the caller then does with openFragment, the keys
  // of both windows set (they are only looked up for the pairs that need them).
  bool continuePair(const FileStr& here, const FileStr& there);
  // Flushes the open fragment and opens one at the pair (here, there).
  void openFragment(const FileStr& here, const FileStr& there);
  // Both steps at once, for windows whose keys are known.
  void pairWindow(const FileStr& here, const FileStr& there);
  // Records the open fragment, if any, in its group and closes the collector.
  void flushFragment();

  // Fragments flushed so far.
  int32_t fragments = 0;

 private:
  int32_t matchLines;
  GroupMap* groups = nullptr;
  std::vector<Fragment>* kept = nullptr;
  FileStr hereLast;
  FileStr thereLast;
  FileStr hereFirst;
  FileStr thereFirst;
};
