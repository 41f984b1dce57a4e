/*
 * Normalizes a group's file again with the search's settings through a sink that keeps, per
 * counted line, its CRC-32 and token count, and where marked regions broke the run. A place names
 * a ring-buffer window, so lineOfWindow maps that number back to a counted line, and lines run
 * from there to the place's last source line. prepare() and tokenCounts() sort groups by file so
 * each file is normalized once per call. lineHashes() uses prepare()'s hashes when present and
 * otherwise a small per-file cache.
 */
#include "engine/report/group_text.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <unordered_map>
#include <utility>

#include "engine/collect/language.h"
#include "engine/detect/hash.h"
#include "engine/detect/ring_buffer.h"
#include "engine/detect/search_state.h"
#include "engine/normalize/lexer.h"
#include "engine/normalize/source_stream.h"

namespace {

// Keeps the counted lines of a file as the search's ring buffer counts them: a line whose hashed
// text is empty does not count.
class LineHashSink : public BasicRingBuffer {
 public:
  explicit LineHashSink(const Settings& settings) : BasicRingBuffer(settings) {}

  void addLine(int32_t lineNo, int64_t, int32_t length, const char* text) override {
    // Without whitespace compression every line counts, even an empty one, and its CRC is extended
    // by a space and a newline; with compression an empty line is dropped.
    const bool separate = !cfg.compressWhiteSpace;
    if (length == 0 && !separate)
      return;
    uint32_t crc = crc32Continue(0, text, static_cast<size_t>(length));
    if (separate)
      crc = crc32Continue(crc, " \n", 2);
    lines.push_back({crc, lineNo, countTokens(text, static_cast<size_t>(length))});
  }
  // Records how many lines were counted so far, so the break sits before the next counted line.
  void breakRun() override { breaks.push_back(lines.size()); }

  std::vector<GroupText::CountedLine> lines;
  // The counted lines at which a marked region broke the run of lines, in order.
  std::vector<size_t> breaks;
};

// The counted line that window `number` starts at, as the search's ring buffer numbers windows:
// each run of lines between breaks holds a window for each of its lines but the last
// `windowLines` - 1, so after a break the two numbers part.
size_t lineOfWindow(const std::vector<size_t>& breaks, size_t lines, int32_t windowLines,
                    int32_t number) {
  if (number < 0 || windowLines < 1)
    return static_cast<size_t>(std::max(number, 0));
  auto left = static_cast<size_t>(number);
  size_t start = 0;
  for (size_t k = 0; k <= breaks.size(); ++k) {
    const size_t end = k < breaks.size() ? breaks[k] : lines;
    const size_t windows = end >= start + static_cast<size_t>(windowLines)
                               ? end - start - static_cast<size_t>(windowLines) + 1
                               : 0;
    if (left < windows)
      return start + left;
    left -= windows;
    start = std::max(start, end);
  }
  return lines;
}

bool isWordByte(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
         c >= 0x80;
}

}  // namespace

int64_t countTokens(const char* text, size_t length) {
  int64_t tokens = 0;
  bool inWord = false;
  // Example: "a+=b1;" gives a, +, =, b1 and ; for 5 tokens; a blank only ends a word.
  for (size_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (isWordByte(c)) {
      tokens += inWord ? 0 : 1;
      inWord = true;
      continue;
    }
    inWord = false;
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\v' && c != '\f')
      ++tokens;
  }
  return tokens;
}

std::vector<int64_t> GroupText::tokenCounts(const std::vector<const DupInfo*>& groups) const {
  // The first place of each group, by file, so that each file is read once.
  std::vector<std::pair<FileStr, size_t>> firsts;
  for (size_t i = 0; i < groups.size(); ++i) {
    const DupInfo& g = *groups[i];
    // A group with no places is counted over its longest place.
    firsts.emplace_back(
        g.places.empty() ? g.longest : *std::min_element(g.places.begin(), g.places.end()), i);
  }
  // Stable, so groups of one file keep their order, and a file is normalized only when the index
  // changes.
  std::stable_sort(firsts.begin(), firsts.end(), [](const auto& a, const auto& b) {
    return a.first.fileIndex < b.first.fileIndex;
  });
  std::vector<int64_t> counts(groups.size(), 0);
  CountedFile counted;
  int32_t file = -1;
  for (const auto& [p, i] : firsts) {
    if (p.fileIndex != file) {
      file = p.fileIndex;
      counted = normalize(file);
    }
    const std::vector<CountedLine>& lines = counted.lines;
    const bool whole = groups[i]->kind == kGroupCopy;
    const int64_t last = static_cast<int64_t>(p.lineNo) + p.lineSpan - 1;
    // A copy counts every counted line of its file; any other group starts at its place's first
    // window and stops after its last source line.
    for (size_t k = whole ? 0 : firstLineOf(p, counted);
         k < lines.size() && (whole || lines[k].lineNo <= last); ++k) {
      counts[i] += lines[k].tokens;
    }
  }
  return counts;
}

GroupText::CountedFile GroupText::normalize(int32_t fileIndex) const {
  LineHashSink sink(settings_);
  const std::string& path = files_[fileIndex].path;
  SourceStream stream;
  if (stream.open(path)) {
    const uint8_t language = readingLanguage(settings_, path);
    // A failed normalization keeps no lines, as a file that does not open does, so its groups
    // count 0 tokens and get no hashes.
    if (normalizeFile(settings_, language, sink, stream) != 0)
      sink.lines.clear();
    stream.close();
  }
  return {std::move(sink.lines), std::move(sink.breaks)};
}

size_t GroupText::firstLineOf(const FileStr& place, const CountedFile& file) const {
  return lineOfWindow(file.breaks, file.lines.size(), settings_.matchLines, place.lineIndex);
}

const GroupText::CountedFile& GroupText::countedLines(int32_t fileIndex) {
  // Emptied when it grows, to bound its memory.
  constexpr size_t kCachedFiles = 64;
  auto it = cache_.find(fileIndex);
  if (it != cache_.end())
    return it->second;
  // Clearing drops every cached file, so a reference returned by an earlier call is no longer
  // valid once a later call gets here.
  if (cache_.size() >= kCachedFiles)
    cache_.clear();
  return cache_.emplace(fileIndex, normalize(fileIndex)).first->second;
}

std::vector<uint32_t> GroupText::hashesOf(const DupInfo& group, const CountedFile& file) const {
  const FileStr& p = group.longest;
  const std::vector<CountedLine>& lines = file.lines;
  std::vector<uint32_t> hashes;
  if (group.kind == kGroupCopy) {
    for (const CountedLine& line : lines)
      hashes.push_back(line.hash);
    return hashes;
  }
  const int64_t lastLine = static_cast<int64_t>(p.lineNo) + p.lineSpan - 1;
  for (size_t i = firstLineOf(p, file); i < lines.size() && lines[i].lineNo <= lastLine; ++i) {
    hashes.push_back(lines[i].hash);
  }
  return hashes;
}

void GroupText::prepare(const std::vector<const DupInfo*>& groups) {
  std::vector<const DupInfo*> byFile = groups;
  std::stable_sort(byFile.begin(), byFile.end(), [](const DupInfo* a, const DupInfo* b) {
    return a->longest.fileIndex < b->longest.fileIndex;
  });
  CountedFile counted;
  int32_t file = -1;
  for (const DupInfo* g : byFile) {
    if (g->longest.fileIndex != file) {
      file = g->longest.fileIndex;
      counted = normalize(file);
    }
    prepared_[g] = hashesOf(*g, counted);
  }
}

std::vector<uint32_t> GroupText::lineHashes(const DupInfo& group) {
  const auto it = prepared_.find(&group);
  // prepared_ is keyed by the group's address, so only the DupInfo objects prepare() saw are found
  // here.
  if (it != prepared_.end())
    return it->second;
  return hashesOf(group, countedLines(group.longest.fileIndex));
}

std::string lineHashesText(const std::vector<uint32_t>& hashes) {
  // Filled with zeros and overwritten 8 digits at a time; digits also holds snprintf's terminator,
  // which is not copied.
  std::string text(hashes.size() * 8, '0');
  char digits[9];
  for (size_t i = 0; i < hashes.size(); ++i) {
    std::snprintf(digits, sizeof digits, "%08" PRIx32, hashes[i]);
    text.replace(i * 8, 8, digits, 8);
  }
  return text;
}

bool parseLineHashes(const std::string& text, std::vector<uint32_t>& hashes) {
  hashes.clear();
  // Only lower-case hex is accepted; on a bad digit the hashes parsed before it stay in hashes.
  if (text.size() % 8 != 0)
    return false;
  for (size_t i = 0; i < text.size(); i += 8) {
    uint32_t v = 0;
    for (size_t k = i; k < i + 8; ++k) {
      const char c = text[k];
      uint32_t digit;
      if (c >= '0' && c <= '9')
        digit = static_cast<uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f')
        digit = static_cast<uint32_t>(c - 'a' + 10);
      else
        return false;
      v = v << 4 | digit;
    }
    hashes.push_back(v);
  }
  return true;
}

void GroupText::clear() {
  cache_.clear();
  prepared_.clear();
}
