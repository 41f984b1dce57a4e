#include "engine/detect/ring_buffer.h"

RingBuffer::RingBuffer(const Settings& settings, int32_t fileIndex)
    : BasicRingBuffer(settings), fileIndex(fileIndex), matchLines_(settings.matchLines) {}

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
  lineLength[s] = size;
  keys_.addLine(text, static_cast<size_t>(length), separate);
  const CrcPair file = keys_.file();
  fileCrc = file.crc;
  fileCrc2 = file.crc2;

  const int32_t matchLines = matchLines_;
  if (matchLines < 1 || matchLines >= kSlots) {
    ++countedLines;
    return;
  }
  if (countedLines + 1 - matchLines >= runStart_) {
    const CrcPair key = keys_.window(matchLines);
    const int f = (countedLines + 1 - matchLines) % kSlots;
    FileStr w;
    w.key = key.crc;
    w.key2 = key.crc2;
    w.fileIndex = fileIndex;
    w.lineIndex = countedLines + 1 - matchLines;
    w.filePos = lineFilePos[f];
    w.lineNo = lineNumber[f];
    w.lineSpan = lineNumber[s] - lineNumber[f] + 1;
    if (!exactLines.empty())
      exactLines.window(windows.size(), w.lineIndex);
    windows.push_back(w);
  }
  ++countedLines;
}

void RingBuffer::setFileIndex(int32_t index) {
  fileIndex = index;
  for (FileStr& w : windows)
    w.fileIndex = index;
}
