#include "engine/normalize/lexer.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/detect/ring_buffer.h"
#include "engine/normalize/source_stream.h"

namespace {

// Character classes. The codes are ordered: the skips compare them.
enum : int {
  kEnd = 0,
  kBinary = 1,
  kLineBreak = 2,
  kWhite = 3,
  kDelimiter = 4,
  kWord = 5,
};

// Length of the token and line buffers; a token or line never reaches it.
constexpr int kBufSize = 3200;

constexpr int classOf(int byte) {
  if (byte <= 0x08)
    return kBinary;
  if (byte == 0x0A)
    return kLineBreak;
  if (byte <= 0x20)
    return kWhite;
  if ((byte >= 0x21 && byte <= 0x23) || (byte >= 0x25 && byte <= 0x2F) ||
      (byte >= 0x3A && byte <= 0x40) || (byte >= 0x5B && byte <= 0x5E) ||
      (byte >= 0x7B && byte <= 0x7E))
    return kDelimiter;
  return kWord;
}

// One lookup per byte gives both the class (high byte) and the byte as the line takes it (low
// byte: upper-cased when folding case). Entry 0 stands for the end of input, entry b + 1 for the
// byte b.
using Table = std::array<uint16_t, 257>;

constexpr Table makeTable(bool foldCase) {
  Table t{};
  t[0] = static_cast<uint16_t>(kEnd << 8);
  for (int b = 0; b < 256; ++b) {
    int out = b;
    if (foldCase && b >= 'a' && b <= 'z')
      out = b - 'a' + 'A';
    t[b + 1] = static_cast<uint16_t>(classOf(b) << 8 | out);
  }
  return t;
}

constexpr Table kPlainTable = makeTable(false);
constexpr Table kFoldTable = makeTable(true);

#if defined(__SSE2__)
// Sixteen bytes at a time, for the long runs: word and white-space runs, comments and strings.
// Each mask has bit i set when byte i is of the kind asked for.

// Bytes from lo to hi inclusive, as unsigned values.
inline __m128i inRange(__m128i v, int lo, int hi) {
  const __m128i shifted = _mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(lo + 0x80)));
  return _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(-128 + (hi - lo + 1))));
}

inline __m128i wordBytes(__m128i v) {
  const __m128i letter = inRange(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 'z');
  const __m128i digit = inRange(v, '0', '9');
  const __m128i high = inRange(v, 0x7F, 0xFF);
  const __m128i other =
      _mm_or_si128(inRange(v, 0x5F, 0x60), _mm_cmpeq_epi8(v, _mm_set1_epi8(0x24)));
  return _mm_or_si128(_mm_or_si128(letter, digit), _mm_or_si128(high, other));
}

inline __m128i whiteBytes(__m128i v) {
  return _mm_or_si128(inRange(v, 0x0B, 0x20), _mm_cmpeq_epi8(v, _mm_set1_epi8(0x09)));
}

// Binary bytes and line breaks: what ends a skip to the end of the line.
inline __m128i lineEndBytes(__m128i v) {
  return _mm_or_si128(inRange(v, 0x00, 0x08), _mm_cmpeq_epi8(v, _mm_set1_epi8(0x0A)));
}

inline __m128i upperCased(__m128i v) {
  return _mm_sub_epi8(v, _mm_and_si128(inRange(v, 'a', 'z'), _mm_set1_epi8(0x20)));
}

inline int maskOf(__m128i m) {
  return _mm_movemask_epi8(m);
}
#endif

}  // namespace

int32_t normalizeFile(const Settings& settings, uint8_t language, BasicRingBuffer& sink,
                      SourceStream& stream) {
  // Lexical switches, fixed for the whole file.
  const bool cFamily = language == kLangCpp || language == kLangJava || language == kLangCSharp;
  const bool comments = settings.ignoreComments != 0;
  const bool strings = settings.ignoreStrings != 0;
  const bool slashStar = comments && cFamily;
  const bool doubleSlash = comments && (cFamily || language == kLangDelphi);
  const bool braceParenStar = comments && language == kLangDelphi;
  const bool quoteComments = comments && language == kLangVb;
  const bool doubleQuoted = strings && (cFamily || language == kLangVb);
  const bool singleQuoted = strings && language == kLangDelphi;
  const bool compress = settings.compressWhiteSpace != 0;
  const uint16_t* const table =
      (language == kLangDelphi || language == kLangVb) ? kFoldTable.data() : kPlainTable.data();

  // The read position, kept in registers: the unread bytes of the stream's buffer.
  SourceStream::Span input = stream.unread();
  const unsigned char* next = input.next;
  const unsigned char* end = input.end;

  // The current byte (as the line takes it) and its class; the classes of the pending token (p)
  // and of the token before it (q).
  int byte = 0;
  int k = kEnd;
  int p = kWhite;
  int q = kDelimiter;

  // Line breaks consumed, and the offset just after the most recent one. Unsigned, so that a file
  // of more than 2^31 lines wraps instead of overflowing.
  uint32_t lineCounter = 0;
  int64_t nextLineStartPos = stream.positionAt(next);
  // Where the line being built began (its own source line, so reports quote the right place), and
  // where the line after the pending line-break token begins: the source line after that break, or
  // the line on which a block comment that stands for the break ended.
  int32_t lineNo = 1;
  int64_t linePos = nextLineStartPos;
  int32_t followNo = 1;
  int64_t followPos = nextLineStartPos;

  // The line, and the pending token right behind it: a token is either appended to the line or
  // dropped, so building it in place saves copying it. Fixed arrays, nothing is allocated per
  // token or line; each part stays below kBufSize.
  char line[2 * kBufSize];
  int lineLen = 0;
  int tokLen = 0;

  // Reads one byte: its table entry gives the byte and its class. A line break moves the
  // counters.
  auto read = [&]() {
    unsigned index;
    if (next != end) [[likely]] {
      index = *next++ + 1u;
    } else {
      input = stream.fill();
      next = input.next;
      end = input.end;
      index = next != end ? *next++ + 1u : 0u;
    }
    const unsigned e = table[index];
    byte = static_cast<int>(e & 0xFFu);
    k = static_cast<int>(e >> 8);
    if (k == kLineBreak) {
      ++lineCounter;
      nextLineStartPos = stream.positionAt(next);
    }
  };

  // Skip to the byte `stop` (-1: none) or to a class below `minClass`. `replacement` (-1: none)
  // stands for the skipped text when the stop byte is found.
  auto skipTo = [&](int stop, int minClass, int replacement) {
    for (;;) {
#if defined(__SSE2__)
      // Blocks holding neither the stop byte (never a letter, so folding does not change it) nor a
      // byte that ends the skip; with minClass kWhite that is a binary byte or a line break, so no
      // line break is passed over here.
      if (minClass == kWhite) {
        const __m128i stopByte = _mm_set1_epi8(static_cast<char>(stop));
        while (end - next >= 16) {
          const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(next));
          __m128i m = lineEndBytes(v);
          if (stop >= 0)
            m = _mm_or_si128(m, _mm_cmpeq_epi8(v, stopByte));
          const int bits = maskOf(m);
          if (bits != 0) {
            next += __builtin_ctz(static_cast<unsigned>(bits));
            break;
          }
          next += 16;
        }
      }
#endif
      // Passes over the buffered bytes that neither stop the skip nor end it, counting their line
      // breaks; read() then takes the next byte as before.
      while (next != end) {
        const unsigned e = table[*next + 1u];
        const int c = static_cast<int>(e >> 8);
        if (static_cast<int>(e & 0xFFu) == stop || c < minClass)
          break;
        ++next;
        if (c == kLineBreak) {
          ++lineCounter;
          nextLineStartPos = stream.positionAt(next);
        }
      }
      read();
      if (byte == stop && k != kEnd)
        break;
      if (k < minClass)
        return;
    }
    if (replacement >= 0) {
      byte = replacement;
      k = classOf(replacement);
    } else {
      read();
    }
  };

  // Skip a block comment up to the pair (x, y); the opener's asterisk counts as the byte before.
  // It stands for a space, or for a line break when it spans lines.
  auto skipBlock = [&](int x, int y) {
    int replacement = ' ';
    int prev = '*';
    for (;;) {
#if defined(__SSE2__)
      // Blocks with no binary byte, line break or closing byte y: none of their bytes can close
      // the comment. The closer's first byte x is never a letter, so the last byte passed over
      // stands for itself as prev.
      {
        const __m128i closer = _mm_set1_epi8(static_cast<char>(y));
        bool passed = false;
        while (end - next >= 16) {
          const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(next));
          const int bits = maskOf(_mm_or_si128(lineEndBytes(v), _mm_cmpeq_epi8(v, closer)));
          if (bits != 0) {
            const int n = __builtin_ctz(static_cast<unsigned>(bits));
            if (n > 0) {
              next += n;
              passed = true;
            }
            break;
          }
          next += 16;
          passed = true;
        }
        if (passed)
          prev = next[-1];
      }
#endif
      // Passes over the buffered bytes that cannot close the comment or end the input, as the
      // loop below would, then reads the next byte as before.
      while (next != end) {
        const unsigned e = table[*next + 1u];
        const int c = static_cast<int>(e >> 8);
        const int b = static_cast<int>(e & 0xFFu);
        if (c <= kBinary || (prev == x && b == y))
          break;
        ++next;
        if (c == kLineBreak) {
          replacement = '\n';
          ++lineCounter;
          nextLineStartPos = stream.positionAt(next);
        }
        prev = b;
      }
      read();
      if (k == kLineBreak)
        replacement = '\n';
      if (prev == x && byte == y && k != kEnd)
        break;
      if (k <= kBinary)
        return;
      prev = byte;
    }
    byte = replacement;
    k = classOf(replacement);
  };

  auto tokenIs = [&](char c) { return tokLen == 1 && line[lineLen] == c; };

  int32_t result = 0;
  read();
  for (;;) {
    // Step 1 has read the current byte. The hot path first: a word or white-space byte that
    // extends its token (class logic a). These classes open nothing and are neither binary nor
    // end, so steps 2 and 3 have nothing to do.
    if (k == p && (k == kWord || k == kWhite)) {
      if (tokLen + 1 >= kBufSize) {
        result = kLexLongToken;
        break;
      }
      line[lineLen + tokLen++] = static_cast<char>(byte);
#if defined(__SSE2__)
      // Whole blocks of the run first. A block is stored even when the run ends inside it: the
      // line buffer has room behind the token, and the bytes past the run are overwritten later.
      const bool upper = k == kWord && table == kFoldTable.data();
      while (end - next >= 16 && tokLen + 16 < kBufSize) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(next));
        const int m = maskOf(k == kWord ? wordBytes(v) : whiteBytes(v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + lineLen + tokLen),
                         upper ? upperCased(v) : v);
        if (m == 0xFFFF) {
          tokLen += 16;
          next += 16;
          continue;
        }
        const int n = __builtin_ctz(static_cast<unsigned>(~m));
        tokLen += n;
        next += n;
        break;
      }
#endif
      // The rest of the run straight from the buffer; a byte that would make the token too long
      // is left to read() and the test above.
      while (next != end && tokLen + 1 < kBufSize) {
        const unsigned e = table[*next + 1u];
        if (static_cast<int>(e >> 8) != k)
          break;
        line[lineLen + tokLen++] = static_cast<char>(e & 0xFFu);
        ++next;
      }
      read();
      continue;
    }

    if (k == kDelimiter) {
      // Step 2, opener dispatch. Whatever a skip leaves current goes straight to the class logic.
      switch (byte) {
        case '"':
          if (doubleQuoted)
            skipTo('"', kWhite, -1);
          break;
        case '\'':
          if (singleQuoted) {
            skipTo('\'', kWhite, -1);
          } else if (quoteComments) {
            skipTo(-1, kWhite, -1);
          }
          break;
        case '/':
          if (doubleSlash && tokenIs('/')) {
            tokLen = 0;  // p and q stay
            skipTo(-1, kWhite, -1);
          }
          break;
        case '*':
          if (slashStar && tokenIs('/')) {
            tokLen = 0;
            skipBlock('*', '/');
          } else if (braceParenStar && tokenIs('(')) {
            tokLen = 0;
            skipBlock('*', ')');
          }
          break;
        case '{':
          if (braceParenStar)
            skipTo('}', kLineBreak, ' ');
          break;
        default:
          break;
      }
    } else if (k == kBinary) {
      // Step 3.
      result = kLexBinaryByte;
      break;
    } else if (k == kEnd) {
      // Step 3, end of input: the pending token completes the line, unless it is white space, a
      // line break, a binary byte or the end. An empty file emits nothing.
      if (tokLen != 0) {
        if (p == kWord || p == kDelimiter) {
          if (lineLen + tokLen >= kBufSize) {
            result = kLexLongLineToken;
            break;
          }
          lineLen += tokLen;
        }
        sink.addLine(lineNo, linePos, lineLen, line);
      }
      break;
    }

    // Step 4, class logic.
    if (k == p && k != kDelimiter && k != kLineBreak) {
      // a: the byte extends the pending token (a binary byte or the end left by a skip).
      if (tokLen + 1 >= kBufSize) {
        result = kLexLongToken;
        break;
      }
      line[lineLen + tokLen++] = static_cast<char>(byte);
      read();
      continue;
    }
    if (p == kWhite && compress) {
      // b: the pending white space is dropped; one space separates two tokens that need it.
      if (q != kDelimiter && q != kLineBreak && k != kDelimiter && k != kLineBreak) {
        if (lineLen + 1 >= kBufSize) {
          result = kLexLongLineSpace;
          break;
        }
        line[lineLen++] = ' ';
      }
    } else if (tokLen != 0) {
      // c: the pending token is flushed: a line break emits the line, other tokens join it.
      if (p == kLineBreak) {
        sink.addLine(lineNo, linePos, lineLen, line);
        lineLen = 0;
        lineNo = followNo;
        linePos = followPos;
      } else {
        if (lineLen + tokLen >= kBufSize) {
          result = kLexLongLineToken;
          break;
        }
        lineLen += tokLen;
      }
    }
    // The current byte starts the new pending token.
    line[lineLen] = static_cast<char>(byte);
    tokLen = 1;
    if (k == kLineBreak) {
      followNo = static_cast<int32_t>(lineCounter + 1u);
      followPos = nextLineStartPos;
    }
    q = p;
    p = k;
    read();
  }

  // The stream stays open, positioned after the last byte read. (An exception from the sink
  // leaves its position behind; the caller then only closes it.)
  stream.setNext(next);
  return result;
}
