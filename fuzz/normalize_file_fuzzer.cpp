// The lexer on any bytes, under every language and every combination of its switches, with its
// lines fed into a real window ring buffer of every window length.
//
// Input: byte 0 picks the language (every row of the table, none, and identifiers no row holds),
// byte 1 the switches, byte 2 the window length, byte 3 what comes before the rest: nothing, or
// (low four bits 15) plain lines up to just before the end of the stream's first buffer, so that
// the rest straddles it, or (low four bits 14) the start of a line just short of the longest a
// line may be, so that the rest meets the limits; the rest is the file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "config/languages.h"
#include "config/settings.h"
#include "engine/detect/hash.h"
#include "engine/detect/ring_buffer.h"
#include "engine/normalize/lexer.h"
#include "fuzz/fuzz_check.h"

namespace {

// Every row of the language table, none, and identifiers no row holds.
const std::vector<uint8_t>& languages() {
  static const std::vector<uint8_t> ids = [] {
    std::vector<uint8_t> list = {kLangNone, 7, 100, 255};
    for (const LanguageRow* row = languageTable; row->id != kLangNone; ++row)
      list.push_back(row->id);
    return list;
  }();
  return ids;
}
constexpr int kMaxLine = 3200;

// Checks every line against what the reader promises its sinks, then hands it on.
class CheckingSink : public BasicRingBuffer {
 public:
  CheckingSink(const Settings& settings, uint8_t language, const std::string& file)
      : BasicRingBuffer(settings), ring(settings, 0), language_(language), file_(file) {}

  void addLine(int32_t lineNo, int64_t filePos, int32_t length, const char* text) override {
    FUZZ_CHECK(length >= 0 && length < lexLineLimit(language_));
    // A line carries the number and start of the source line on which it began, in file order.
    FUZZ_CHECK(filePos >= 0 && filePos <= static_cast<int64_t>(file_.size()));
    FUZZ_CHECK(filePos == 0 || file_[static_cast<size_t>(filePos) - 1] == '\n');
    FUZZ_CHECK(filePos >= lastPos_);
    breaksBefore_ += std::count(file_.begin() + lastPos_, file_.begin() + filePos, '\n');
    lastPos_ = filePos;
    FUZZ_CHECK(lineNo == breaksBefore_ + 1);
    ++lines;

    const std::string line(text, static_cast<size_t>(length));
    FUZZ_CHECK(line.find('\n') == std::string::npos);
    if (cfg.compressWhiteSpace) {
      FUZZ_CHECK(line.find("  ") == std::string::npos);
      FUZZ_CHECK(std::none_of(line.begin(), line.end(),
                              [](char c) { return c == '\t' || (c >= 0x0B && c < 0x20); }));
    }
    const LanguageRow* row = languageRow(language_);
    if (row != nullptr && row->foldCase)
      FUZZ_CHECK(
          std::none_of(line.begin(), line.end(), [](char c) { return c >= 'a' && c <= 'z'; }));
    // The text a window hashes: without compression every line ends in a blank and a line feed.
    // Only a line whose text is then not empty counts.
    std::string hashed = line;
    if (!cfg.compressWhiteSpace)
      hashed += " \n";
    if (!hashed.empty())
      counted.push_back(Counted{hashed, lineNo, filePos});

    // The sink may use the byte after the text; the reader leaves room for it.
    const_cast<char*>(text)[length] = '\x7f';
    ring.addLine(lineNo, filePos, length, text);
  }

  struct Counted {
    std::string text;
    int32_t lineNo;
    int64_t filePos;
  };

  RingBuffer ring;
  int32_t lines = 0;
  std::vector<Counted> counted;

 private:
  uint8_t language_;
  const std::string& file_;
  int64_t lastPos_ = 0;
  int64_t breaksBefore_ = 0;
};

// Plain lines of `size` bytes in all: every line shorter than the longest a line may be, made of
// one-byte words that no language treats specially. Made once per size: building 64 KiB for every
// run would slow the fuzzer down.
const std::string& padding(size_t size) {
  static std::map<size_t, std::string> made;
  std::string& text = made[size];
  if (text.size() == size)
    return text;
  while (text.size() < size) {
    const size_t line = std::min<size_t>(size - text.size(), 3000);
    for (size_t i = 0; i + 1 < line; ++i)
      text += i % 2 == 0 ? 'a' : ' ';
    text += '\n';
  }
  return text;
}

// A line of `size` bytes of one-byte words, without its line break.
const std::string& longLineStart(size_t size) {
  static std::map<size_t, std::string> made;
  std::string& text = made[size];
  for (size_t i = text.size(); i < size; ++i)
    text += i % 2 == 0 ? 'a' : ' ';
  return text;
}

// The size of the stream's buffer: the first read returns this much of a longer file.
constexpr size_t kStreamBuffer = 1 << 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4)
    return 0;
  const uint8_t language = languages()[data[0] % languages().size()];
  Settings settings;
  settings.reset();
  settings.compressWhiteSpace = data[1] & 1;
  settings.ignoreComments = (data[1] >> 1) & 1;
  settings.ignoreStrings = (data[1] >> 2) & 1;
  settings.matchLines = 1 + data[2] % (RingBuffer::kSlots - 1);
  // Rarely: a run over 64 KiB takes a hundred times longer than one over a few bytes.
  const bool nearBufferEnd = (data[3] & 15) == 15;
  const bool nearLongestLine = (data[3] & 15) == 14;
  const size_t padded = nearBufferEnd ? kStreamBuffer - (data[3] >> 4) : 0;
  const std::string content(reinterpret_cast<const char*>(data) + 4, size - 4);
  const std::string file =
      (nearLongestLine ? longLineStart(kMaxLine - 16 + (data[3] >> 4)) : padding(padded)) + content;
  CheckingSink sink(settings, language, file);
  const int32_t result = normalizeBytes(settings, language, sink, file);
  FUZZ_CHECK(result == 0 || result == kLexBinaryByte || result == kLexLongToken ||
             result == kLexLongLineSpace || result == kLexLongLineToken);
  // Content shorter than a token or a line can be is text unless it holds a binary byte.
  if (!nearLongestLine && content.size() < kMaxLine &&
      std::none_of(content.begin(), content.end(),
                   [](char c) { return static_cast<unsigned char>(c) <= 0x08; })) {
    FUZZ_CHECK(result == 0);
  }
  if (file.empty())
    FUZZ_CHECK(sink.lines == 0);

  if (result != 0)
    return 0;

  // The ring against the lines it was given: one window per run of matchLines counted lines,
  // keyed by both hashes over the run's texts, newest first, and placed at its first line; the
  // file's content hashes over all counted texts in order.
  const RingBuffer& ring = sink.ring;
  const auto& lines = sink.counted;
  FUZZ_CHECK(ring.countedLines == static_cast<int32_t>(lines.size()));
  const auto m = static_cast<size_t>(settings.matchLines);
  FUZZ_CHECK(ring.windows.size() == (lines.size() >= m ? lines.size() - m + 1 : 0));
  for (size_t i = 0; i < ring.windows.size(); ++i) {
    const FileStr& w = ring.windows[i];
    // Hashing the long padding lines again for every window would slow the fuzzer down tenfold;
    // the file's hash below covers them.
    if (lines[i].filePos >= static_cast<int64_t>(padded)) {
      uint32_t key = 0;
      uint32_t key2 = 0;
      for (size_t j = i + m; j-- > i;) {
        key = crc32Continue(key, lines[j].text.data(), lines[j].text.size());
        key2 = crc32cContinue(key2, lines[j].text.data(), lines[j].text.size());
      }
      FUZZ_CHECK(w.key == key && w.key2 == key2);
    }
    FUZZ_CHECK(w.fileIndex == 0);
    FUZZ_CHECK(w.lineIndex == static_cast<int32_t>(i));
    FUZZ_CHECK(w.filePos == lines[i].filePos);
    FUZZ_CHECK(w.lineNo == lines[i].lineNo);
    FUZZ_CHECK(w.lineSpan == lines[i + m - 1].lineNo - lines[i].lineNo + 1);
  }
  uint32_t fileCrc = 0;
  uint32_t fileCrc2 = 0;
  for (const auto& line : lines) {
    fileCrc = crc32Continue(fileCrc, line.text.data(), line.text.size());
    fileCrc2 = crc32cContinue(fileCrc2, line.text.data(), line.text.size());
  }
  FUZZ_CHECK(ring.fileCrc == fileCrc && ring.fileCrc2 == fileCrc2);
  return 0;
}
