// Line sinks of the lexer, and the window ring buffer of a search.
//
// The lexer hands each normalized line to a BasicRingBuffer. During a search that is a RingBuffer:
// it keeps the file's last 64 counted lines and records one keyed window per run of matchLines
// counted lines, plus a running hash of the whole file's content.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/settings.h"
#include "engine/detect/exact_lines.h"
#include "engine/detect/file_str.h"
#include "engine/detect/hash.h"

// A sink knows only how lines are normalized (whether white space is compressed, which decides
// how a line is hashed); the record must outlive it, as a search's own record does.
class BasicRingBuffer {
 public:
  explicit BasicRingBuffer(const NormalizeOptions& options) : cfg(options) {}
  virtual ~BasicRingBuffer() = default;

  // Takes one normalized line: the number (from 1) and start offset of the source line on which
  // it began, and its text. `text` is not terminated and is only valid during the call.
  virtual void addLine(int32_t lineNo, int64_t filePos, int32_t length, const char* text) = 0;
  // A normalized line that enters no window (an import left out, a line of a region marked off):
  // it still counts as a line read.
  virtual void skipLine(int32_t lineNo) { (void)lineNo; }
  // The run of lines breaks here, as at the start of a file: no window spans the break.
  virtual void breakRun() {}
  // After the last line: a hash of the file's counted lines as they were before names or literals
  // became placeholders, so that only files equal in their own text are copies.
  virtual void exactContent(uint32_t crc) { (void)crc; }
  // Just before a counted line whose names or literals become placeholders: a hash of the line's
  // own text, the source line it began on, and the tokens of its text with placeholders.
  virtual void exactLine(int32_t lineNo, uint32_t hash, int32_t tokens) {
    (void)lineNo;
    (void)hash;
    (void)tokens;
  }

 protected:
  const NormalizeOptions& cfg;
};

class RingBuffer : public BasicRingBuffer {
 public:
  static constexpr int kSlots = 64;

  // REQUIRES: 1 <= settings.matchLines < kSlots; otherwise no window is recorded.
  RingBuffer(const Settings& settings, int32_t fileIndex);

  void addLine(int32_t lineNo, int64_t filePos, int32_t length, const char* text) override;
  void skipLine(int32_t lineNo) override { lastLineNo = lineNo; }
  void breakRun() override { runStart_ = countedLines; }
  // The first of the file's hashes becomes the exact text's; the second stays that of the text
  // as counted.
  void exactContent(uint32_t crc) override { fileCrc = crc; }
  void exactLine(int32_t lineNo, uint32_t hash, int32_t tokens) override {
    exactLines.add(hash, lineNo, tokens);
  }
  // Gives the file and its windows their index, once known: a file read ahead is normalized
  // before the copy check of the files before it has settled its place in the file list.
  void setFileIndex(int32_t index);
  // Counted lines per window.
  int32_t windowLines() const { return matchLines_; }

  // CRC-32 and second hash over the texts of all counted lines, in order.
  uint32_t fileCrc = 0;
  uint32_t fileCrc2 = 0;
  int32_t fileIndex;
  // Per slot: the length of the counted line's text as hashed, and where it began. The texts
  // themselves are not kept: keys come from the hashes' prefixes (WindowKeys).
  int32_t lineLength[kSlots] = {};
  int64_t lineFilePos[kSlots] = {};
  int32_t lineNumber[kSlots] = {};
  // One entry per complete window, in file order.
  std::vector<FileStr> windows;
  // With placeholders, each counted line's own text, so that renamed places can be told apart.
  ExactLines exactLines;
  // Lines counted so far; the next counted line gets this ordinal.
  int32_t countedLines = 0;
  // Line number of the most recent line, counted or not.
  int32_t lastLineNo = 0;

 private:
  int32_t matchLines_;
  WindowKeys keys_;
  // The first counted line a window may begin at: the last break of the run of lines.
  int32_t runStart_ = 0;
};
