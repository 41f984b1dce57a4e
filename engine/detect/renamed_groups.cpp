#include "engine/detect/renamed_groups.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "engine/collect/language.h"
#include "engine/detect/dup_info.h"
#include "engine/detect/hash.h"
#include "engine/detect/ring_buffer.h"
#include "engine/detect/search_state.h"
#include "engine/normalize/lexer.h"
#include "engine/normalize/source_stream.h"

namespace {

// A counted line of the exact text: its CRC-32C and length, and the source line it began on.
struct ExactLine {
  uint32_t crc;
  int32_t length;
  int32_t lineNo;
  bool operator==(const ExactLine& o) const { return crc == o.crc && length == o.length; }
};

// Keeps the lines the search's ring buffer counts (a line whose hashed text is empty does not
// count), so that a place's counted-line ordinals index them.
class ExactLineSink : public BasicRingBuffer {
 public:
  explicit ExactLineSink(const Settings& settings) : BasicRingBuffer(settings) {}

  void addLine(int32_t lineNo, int64_t, int32_t length, const char* text) override {
    const bool separate = !cfg.compressWhiteSpace;
    if (length == 0 && !separate)
      return;
    lines.push_back({crc32cContinue(0, text, static_cast<size_t>(length)), length, lineNo});
  }

  std::vector<ExactLine> lines;
};

std::vector<ExactLine> exactLines(const Settings& exact, const std::string& path) {
  ExactLineSink sink(exact);
  SourceStream stream;
  if (stream.open(path)) {
    if (normalizeFile(exact, readingLanguage(exact, path), sink, stream) != 0)
      sink.lines.clear();
    stream.close();
  }
  return std::move(sink.lines);
}

// The exact lines of place p, out of its file's.
std::vector<ExactLine> placeLines(const FileStr& p, const std::vector<ExactLine>& file) {
  std::vector<ExactLine> lines;
  const int64_t last = static_cast<int64_t>(p.lineNo) + p.lineSpan - 1;
  for (size_t i = static_cast<size_t>(std::max(p.lineIndex, 0));
       i < file.size() && file[i].lineNo <= last; ++i)
    lines.push_back(file[i]);
  return lines;
}

}  // namespace

void markRenamedGroups(const Settings& settings, SearchState& state) {
  if (settings.ignoreIdentifiers == 0 && settings.ignoreLiterals == 0)
    return;
  Settings exact = settings;
  exact.ignoreIdentifiers = 0;
  exact.ignoreLiterals = 0;

  // Every place of every group, by file, so that each file is read once.
  std::map<int32_t, std::vector<std::pair<DupInfo*, size_t>>> byFile;
  for (auto& [key, group] : state.groups) {
    if (group.kind != kGroupExact || group.places.size() < 2)
      continue;
    for (size_t i = 0; i < group.places.size(); ++i)
      byFile[group.places[i].fileIndex].emplace_back(&group, i);
  }
  if (byFile.empty())
    return;
  std::map<DupInfo*, std::vector<std::vector<ExactLine>>> text;
  for (const auto& [fileIndex, places] : byFile) {
    const std::vector<ExactLine> file = exactLines(exact, state.fileList[fileIndex].path);
    for (const auto& [group, i] : places) {
      auto& lines = text[group];
      lines.resize(group->places.size());
      lines[i] = placeLines(group->places[i], file);
    }
  }

  for (auto& [group, lines] : text) {
    // The first place in file order is the one the others are compared with.
    size_t first = 0;
    for (size_t i = 1; i < group->places.size(); ++i) {
      if (group->places[i] < group->places[first])
        first = i;
    }
    std::vector<std::vector<int32_t>> differing(group->places.size());
    bool differs = false;
    const std::vector<ExactLine>& base = lines[first];
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i == first)
        continue;
      const size_t n = std::min(base.size(), lines[i].size());
      for (size_t k = 0; k < n; ++k) {
        if (lines[i][k] == base[k])
          continue;
        differs = true;
        differing[i].push_back(lines[i][k].lineNo);
        differing[first].push_back(base[k].lineNo);
      }
    }
    if (!differs)
      continue;
    for (std::vector<int32_t>& d : differing) {
      std::sort(d.begin(), d.end());
      d.erase(std::unique(d.begin(), d.end()), d.end());
    }
    group->kind = kGroupRenamed;
    group->differingLines = std::move(differing);
  }
}
