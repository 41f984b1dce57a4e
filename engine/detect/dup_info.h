// One group of similar fragments.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/detect/file_str.h"

struct DupInfo {
  // Group key: the window key of the first window of the fragment that created the group.
  uint32_t key = 0;
  uint32_t key2 = 0;
  // The place with the greatest span; the earliest added among equals.
  FileStr longest;
  // The group's places in the order they were added.
  std::vector<FileStr> places;

  // Appends place p unless a place of the same file already starts within matchLines counted
  // lines of it.
  void addPlace(const FileStr& p, int32_t matchLines);
};

// The report order of groups: a comes before b. Total, so any sort gives the same sequence.
bool groupBefore(const DupInfo& a, const DupInfo& b);
