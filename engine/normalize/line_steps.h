// The steps a normalized line may take between the token machine and its sink: regions marked off
// by fragmatch:off ... fragmatch:on, import-like lines left out (--ignore-imports), and names and
// literals read as placeholders (--ignore-identifiers, --ignore-literals).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/detect/hash.h"
#include "engine/detect/ring_buffer.h"

struct LanguageRow;

namespace lex {

// The placeholders. A byte from 0x00 to 0x08 makes a file binary, so no normalized line of a text
// holds one: a line with placeholders never equals a line without them, and matching stays exact.
inline constexpr char kNamePlaceholder = '\x01';
inline constexpr char kLiteralPlaceholder = '\x02';

// The source lines first to last (inclusive) that a marked region holds.
struct LineRange {
  int32_t first;
  int32_t last;
};

// The regions the markers make, given each marker's source line and whether it is an off marker,
// in file order: an off marker opens a region unless one is open, an on marker closes the open one
// on its line, and a region left open runs to the end of the file.
std::vector<LineRange> regionsOf(const std::vector<std::pair<int32_t, bool>>& markers);

// The marker words found in each normalized line, in order: (line number, is an off marker).
class MarkerSink : public BasicRingBuffer {
 public:
  using BasicRingBuffer::BasicRingBuffer;
  void addLine(int32_t lineNo, int64_t filePos, int32_t length, const char* text) override;
  std::vector<std::pair<int32_t, bool>> markers;
};

// The tokens of a normalized line: a run of letters, digits, '_' and bytes of 0x80 and above is
// one token, and every other byte that is not blank is one of its own.
int32_t countLineTokens(const char* text, long length);

// Whether the settings ask for the import or placeholder steps.
bool wantsLineSteps(const NormalizeOptions& settings);

// Passes each line on to `sink` after the steps: a line of a marked region or an import enters no
// window (and a marked region breaks the run of lines), names and literals become placeholders.
class LineSteps : public BasicRingBuffer {
 public:
  // How names and literals become placeholders: sixteen bytes at a time where the processor and
  // the row's strings allow it, else byte by byte; kBytewise always takes the second way (tests
  // compare the two).
  enum class Scan { kBest, kBytewise };

  LineSteps(const NormalizeOptions& settings, const LanguageRow* row, BasicRingBuffer& sink,
            std::vector<LineRange> off, Scan scan = Scan::kBest);

  void addLine(int32_t lineNo, int64_t filePos, int32_t length, const char* text) override;
  void skipLine(int32_t lineNo) override { sink_.skipLine(lineNo); }
  void breakRun() override { sink_.breakRun(); }
  // After the last line: hands the sink the hash of the counted lines without placeholders.
  void finish();

 private:
  bool inRegion(int32_t lineNo);
  bool isImport(const char* text, int32_t length);
  void placeholders(const char* text, int32_t length);
  void placeholdersBytewise(const char* text, int32_t length);
  template <bool kKeptStrings>
  void placeholdersWide(const char* text, int32_t length);
  // The number that starts at text[i] (at its dot when `dot`, else at a digit), whose first run
  // of word bytes ends at e: the offset after its last byte.
  long numberEnd(const char* text, long n, long i, long e, bool dot) const;
  // The end of the character literal that starts at text[i], or -1 when none does.
  static long charLiteralEnd(const char* text, long n, long i);

  BasicRingBuffer& sink_;
  const struct RowWords* words_;
  std::vector<LineRange> off_;
  size_t nextRegion_ = 0;
  const bool imports_;
  const bool names_;
  const bool literals_;
  const bool keptStrings_;
  // The bytes the placeholder step copies without a look at their neighbours.
  std::array<bool, 256> plain_{};
  // Whether placeholdersWide serves: every byte that may open a kept string is one it looks for.
  bool wide_ = false;
  // The line with sixteen zero bytes after it, for placeholdersWide.
  std::string in_;
  // An import statement that goes on in the next lines: brackets it left open, or the byte that
  // ends it (0: none).
  int importDepth_ = 0;
  char importUntil_ = 0;
  std::string out_;
  int32_t outLength_ = 0;
  // countLineTokens of the line that goes out.
  int32_t outTokens_ = 0;
  // The CRC-32C of the counted lines as they came, for the copy check.
  uint32_t exactCrc_ = 0;
};

}  // namespace lex
