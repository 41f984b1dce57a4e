// The lexer's read position: the unread bytes of the stream's buffer, the line counters and the
// current byte with its class. The driver keeps one in registers; the forms machine and the parts
// take a copy and hand it back, so that the driver's own state never leaves its frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/normalize/byte_classes.h"
#include "engine/normalize/source_stream.h"

namespace lex {

struct Cursor {
  SourceStream& stream;
  const uint16_t* table;
  const unsigned char* next;
  const unsigned char* end;
  uint32_t lineCounter;
  int64_t nextLineStartPos;
  int byte;  // the current byte as the line takes it, and its class
  int k;

  // At least n unread bytes, unless the input ends first.
  bool have(size_t n) {
    if (static_cast<size_t>(end - next) >= n)
      return true;
    const SourceStream::Span span = stream.extend(next);
    next = span.next;
    end = span.end;
    return static_cast<size_t>(end - next) >= n;
  }
  // The byte at next + i (i = -1: the byte last read), or -1 past the end of input.
  int at(long i) {
    if (i < 0)
      return next[-1];
    return have(static_cast<size_t>(i) + 1) ? next[i] : -1;
  }
  // Passes the line break that next points at.
  void passLineBreak() {
    ++next;
    ++lineCounter;
    nextLineStartPos = stream.positionAt(next);
  }
  // Reads one byte as the main loop does; it becomes the current one.
  void read() {
    unsigned index;
    if (next != end) [[likely]] {
      index = *next++ + 1u;
    } else {
      const SourceStream::Span span = stream.fill();
      next = span.next;
      end = span.end;
      index = next != end ? *next++ + 1u : 0u;
    }
    const unsigned e = table[index];
    byte = static_cast<int>(e & 0xFFu);
    k = static_cast<int>(e >> 8);
    if (k == kLineBreak) {
      ++lineCounter;
      nextLineStartPos = stream.positionAt(next);
    }
  }
};

}  // namespace lex
