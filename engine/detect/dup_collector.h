// Match collection and fragment building for the file being read.
//
// Each window of the file is looked up in the search-wide window map: a new key is remembered with
// its place, a known key is paired with the first place it was seen. Consecutive pairs that
// continue on both sides grow into one fragment, recorded as two places of a group.
#pragma once

#include <cstdint>

#include "config/settings.h"
#include "engine/detect/file_str.h"

struct SearchState;

class DupCollector : public CfgUser {
 public:
  DupCollector(const Settings& settings, int32_t fileIndex);

  // Pairs the window with the first place its key was seen in the search, or remembers it as
  // that place.
  void matchWindow(SearchState& search, const FileStr& window);
  // Extends the open fragment with the pair (here, there), or flushes it and opens a new one.
  void pairWindow(SearchState& search, const FileStr& here, const FileStr& there);
  // Records the open fragment, if any, in its group of the search and closes the collector.
  void flushFragment(SearchState& search);

  int32_t fileIndex;
  FileStr hereLast;
  FileStr thereLast;
  FileStr hereFirst;
  FileStr thereFirst;
  uint32_t groupKey = 0;
  uint32_t groupKey2 = 0;
};
