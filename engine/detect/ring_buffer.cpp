#include "engine/detect/ring_buffer.h"

namespace {

constexpr CrcPair kOne{0x80000000u, 0x80000000u};  // the polynomial 1: x^0

}  // namespace

RingBuffer::RingBuffer(const Settings& settings, int32_t fileIndex)
    : BasicRingBuffer(settings), fileIndex(fileIndex), windowPower(kOne), filePower(kOne) {}

void RingBuffer::addLine(int32_t lineNo, int64_t filePos, int32_t length, const char* text) {
  lastLineNo = lineNo;
  // Without compression every line ends in a blank and a line feed, so line boundaries take part
  // in the hash and blank lines count; with it, texts are hashed back to back.
  const bool separate = !cfg.compressWhiteSpace;
  const int32_t size = length + (separate ? 2 : 0);
  if (size == 0)
    return;
  const int s = countedLines % kSlots;
  lineFilePos[s] = filePos;
  lineNumber[s] = lineNo;
  CrcPair raw = crcmath::raw(text, static_cast<size_t>(length));
  if (separate)
    raw = crcmath::raw(" \n", 2, raw);
  lineRaw[s] = raw;
  lineLength[s] = size;

  // The file's text so far, then this line: raw(A || B) = raw(A) * x^(8|B|) ^ raw(B).
  const CrcPair linePower = crcmath::power(static_cast<uint64_t>(size));
  fileRaw = crcmath::multiply(fileRaw, linePower) ^ raw;
  filePower = crcmath::multiply(filePower, linePower);
  const CrcPair file = crcmath::finish(fileRaw, filePower);
  fileCrc = file.crc;
  fileCrc2 = file.crc2;

  const int32_t matchLines = cfg.matchLines;
  if (matchLines < 1 || matchLines >= kSlots) {
    ++countedLines;
    return;
  }
  // The window holds its lines newest first, so the oldest line is its tail: take it off the end
  // (its own raw register out, then the remaining text moves down by its length) and put the new
  // line in front of the rest.
  if (countedLines >= matchLines) {
    const int o = (countedLines - matchLines) % kSlots;
    const CrcPair down = crcmath::inversePower(static_cast<uint64_t>(lineLength[o]));
    windowRaw = crcmath::multiply(windowRaw ^ lineRaw[o], down);
    windowPower = crcmath::multiply(windowPower, down);
  }
  windowRaw = crcmath::multiply(raw, windowPower) ^ windowRaw;
  windowPower = crcmath::multiply(windowPower, linePower);

  if (countedLines + 1 >= matchLines) {
    const CrcPair key = crcmath::finish(windowRaw, windowPower);
    const int f = (countedLines + 1 - matchLines) % kSlots;
    FileStr w;
    w.key = key.crc;
    w.key2 = key.crc2;
    w.fileIndex = fileIndex;
    w.lineIndex = countedLines + 1 - matchLines;
    w.filePos = lineFilePos[f];
    w.lineNo = lineNumber[f];
    w.lineSpan = lineNumber[s] - lineNumber[f] + 1;
    windows.push_back(w);
  }
  ++countedLines;
}

void RingBuffer::setFileIndex(int32_t index) {
  fileIndex = index;
  for (FileStr& w : windows)
    w.fileIndex = index;
}
