/*
 * Resolves paths to their canonical form and tests whether a line range overlaps any changed run
 * recorded for that file.
 */
#include "engine/report/changed_lines.h"

#include <climits>
#include <cstdlib>

std::string canonicalPath(const std::string& path) {
  // With a null buffer realpath allocates the result, freed below; a path that cannot be resolved
  // is looked up as given.
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr)
    return path;
  std::string result(resolved);
  std::free(resolved);
  return result;
}

bool ChangedLines::touches(const std::string& path, int32_t first, int32_t last) const {
  const auto it = byPath.find(canonicalPath(path));
  if (it == byPath.end())
    return false;
  for (const auto& [from, to] : it->second) {
    // Inclusive overlap: a run of 5 to 9 touches a range of 9 to 12, but not one of 10 to 12.
    if (from <= last && to >= first)
      return true;
  }
  return false;
}
