#include "engine/detect/renamed_groups.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/detect/dup_info.h"
#include "engine/detect/exact_lines.h"
#include "engine/detect/file_str.h"
#include "engine/detect/search_state.h"

namespace {

// A counted line of the exact text: a hash of its text, and the source line it began on.
struct ExactLine {
  uint32_t hash;
  int32_t lineNo;
};

// The exact lines of place p, out of its file's: from its first counted line, each line that
// begins on or before the place's last source line. The place names its first window, which is
// not its first counted line's ordinal once a marked region broke the run of lines before it.
void placeLines(const FileStr& p, const ExactLines& file, std::vector<ExactLine>& lines) {
  lines.clear();
  file.forEachLineOf(p, [&](size_t i, int32_t lineNo) {
    lines.push_back({file.hash(i), lineNo});
    return true;
  });
}

}  // namespace

void markRenamedGroups(const Settings& settings, SearchState& state) {
  if (!usesPlaceholders(settings))
    return;
  const std::vector<ExactLines>& exact = state.exactLines;
  static const ExactLines kNone;
  const auto fileOf = [&](int32_t fileIndex) -> const ExactLines& {
    return fileIndex >= 0 && static_cast<size_t>(fileIndex) < exact.size()
               ? exact[static_cast<size_t>(fileIndex)]
               : kNone;
  };

  // The lines of the first place in file order, which the others are compared with; the others'
  // are read as they are compared, so a group of many places holds one place's lines at a time.
  std::vector<ExactLine> base;
  std::vector<uint8_t> baseDiffers;
  for (auto& entry : state.groups) {
    DupInfo* group = &entry.second;
    if (group->kind != kGroupExact || group->places.size() < 2)
      continue;
    size_t first = 0;
    for (size_t i = 1; i < group->places.size(); ++i) {
      if (group->places[i] < group->places[first])
        first = i;
    }
    placeLines(group->places[first], fileOf(group->places[first].fileIndex), base);
    baseDiffers.assign(base.size(), 0);
    std::vector<std::vector<int32_t>> differing(group->places.size());
    bool differs = false;
    for (size_t i = 0; i < group->places.size(); ++i) {
      if (i == first)
        continue;
      if (base.empty())
        break;
      const ExactLines& file = fileOf(group->places[i].fileIndex);
      size_t k = 0;
      file.forEachLineOf(group->places[i], [&](size_t at, int32_t lineNo) {
        if (file.hash(at) != base[k].hash) {
          differs = true;
          differing[i].push_back(lineNo);
          baseDiffers[k] = 1;
        }
        return ++k < base.size();
      });
    }
    if (!differs)
      continue;
    for (size_t k = 0; k < base.size(); ++k) {
      if (baseDiffers[k] != 0)
        differing[first].push_back(base[k].lineNo);
    }
    for (std::vector<int32_t>& d : differing) {
      std::sort(d.begin(), d.end());
      d.erase(std::unique(d.begin(), d.end()), d.end());
      d.shrink_to_fit();
    }
    group->kind = kGroupRenamed;
    group->differingLines = std::move(differing);
  }
  // The token floor still counts the places' tokens from the lines kept.
  if (effectiveMinTokens(settings) > 0) {
    for (ExactLines& file : state.exactLines)
      file.dropHashes();
  } else {
    std::vector<ExactLines>().swap(state.exactLines);
  }
}

std::vector<int64_t> keptTokenCounts(const SearchState& state,
                                     const std::vector<const DupInfo*>& groups) {
  std::vector<int64_t> counts(groups.size(), 0);
  for (size_t g = 0; g < groups.size(); ++g) {
    const DupInfo& group = *groups[g];
    const FileStr& p = group.places.empty()
                           ? group.longest
                           : *std::min_element(group.places.begin(), group.places.end());
    if (p.fileIndex < 0 || static_cast<size_t>(p.fileIndex) >= state.exactLines.size())
      continue;
    const ExactLines& file = state.exactLines[static_cast<size_t>(p.fileIndex)];
    int64_t tokens = 0;
    if (group.kind == kGroupCopy) {
      for (size_t i = 0; i < file.size(); ++i)
        tokens += file.tokens(i);
    } else {
      file.forEachLineOf(p, [&](size_t i, int32_t) {
        tokens += file.tokens(i);
        return true;
      });
    }
    counts[g] = tokens;
  }
  return counts;
}
