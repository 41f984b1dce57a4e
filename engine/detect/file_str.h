// One window of normalized lines, and later one place of a fragment.
#pragma once

#include <cstdint>

struct FileStr {
  // CRC-32 of the window's line texts, newest line first. For a place, the key of its first window.
  uint32_t key = 0;
  // A second, independent hash over exactly the same bytes. Two windows are equal only when both
  // agree: with a 32-bit key alone, a search of some 100,000 windows already pairs unrelated code.
  uint32_t key2 = 0;
  // Index of the file in the search state's file list.
  int32_t fileIndex = -1;
  // Ordinal, from 0, of the window's first line among the file's counted lines.
  int32_t lineIndex = -1;
  // Byte offset of the window's first source line. 64 bits, so that a position past 2 GiB still
  // quotes the right lines.
  int64_t filePos = -1;
  // Line number, from 1, of the window's first source line.
  int32_t lineNo = -1;
  // Source lines the window or fragment covers, first to last line inclusive.
  int32_t lineSpan = -1;

  uint64_t fullKey() const { return static_cast<uint64_t>(key) << 32 | key2; }
};

// Places are ordered by file, then by line.
inline bool operator<(const FileStr& a, const FileStr& b) {
  return a.fileIndex != b.fileIndex ? a.fileIndex < b.fileIndex : a.lineIndex < b.lineIndex;
}
