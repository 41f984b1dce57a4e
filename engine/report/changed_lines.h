// The lines of a work tree that were added or changed since a revision, as a report's filter.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

struct ChangedLines {
  // Canonical full path (symbolic links resolved) -> runs of changed lines, first and last, from
  // 1, sorted.
  std::unordered_map<std::string, std::vector<std::pair<int32_t, int32_t>>> byPath;
  // Files moved since the revision: canonical full path then -> now.
  std::unordered_map<std::string, std::string> renamed;

  // True when a line from first to last of the file at path (as the walk built it) changed.
  bool touches(const std::string& path, int32_t first, int32_t last) const;
};

// The path with symbolic links and "." and ".." resolved, or the path itself when it does not
// exist.
std::string canonicalPath(const std::string& path);
