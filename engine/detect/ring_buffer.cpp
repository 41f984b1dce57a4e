#include "engine/detect/ring_buffer.h"

#include "engine/detect/hash.h"

RingBuffer::RingBuffer(const Settings& settings, int32_t fileIndex)
    : BasicRingBuffer(settings), fileIndex(fileIndex), collector(settings, fileIndex) {}

void RingBuffer::addLine(int32_t lineNo, int64_t filePos, int32_t length, const char* text) {
  lastLineNo = lineNo;
  const int s = countedLines % kSlots;
  lineFilePos[s] = filePos;
  lineNumber[s] = lineNo;
  std::string& slot = lineText[s];
  slot.assign(text, static_cast<size_t>(length));
  // Without compression every line ends in a blank and a line feed, so line boundaries take part
  // in the hash and blank lines count; with it, texts are hashed back to back.
  if (!cfg.compressWhiteSpace)
    slot.append(" \n");
  lineLength[s] = static_cast<int32_t>(slot.size());
  if (lineLength[s] == 0)
    return;

  fileCrc = crc32Continue(fileCrc, slot.data(), slot.size());
  fileCrc2 = crc32cContinue(fileCrc2, slot.data(), slot.size());

  const int32_t matchLines = cfg.matchLines;
  if (countedLines + 1 >= matchLines) {
    FileStr w;
    // The newest line is hashed first, the oldest last.
    uint32_t key = 0;
    uint32_t key2 = 0;
    for (int32_t i = 0; i < matchLines; ++i) {
      const std::string& t = lineText[(countedLines - i) % kSlots];
      key = crc32Continue(key, t.data(), t.size());
      key2 = crc32cContinue(key2, t.data(), t.size());
    }
    const int f = (countedLines + 1 - matchLines) % kSlots;
    w.key = key;
    w.key2 = key2;
    w.fileIndex = fileIndex;
    w.lineIndex = countedLines + 1 - matchLines;
    w.filePos = lineFilePos[f];
    w.lineNo = lineNumber[f];
    w.lineSpan = lineNumber[s] - lineNumber[f] + 1;
    windows.push_back(w);
  }
  ++countedLines;
}
