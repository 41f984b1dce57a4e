// The lexer's byte classes: one table lookup gives a byte's class and the byte as the line takes
// it, and sixteen-byte masks give the same classes for the long runs.
#pragma once

#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lex {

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
inline constexpr int kBufSize = 3200;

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

constexpr Table makeTable(bool foldCase, bool tickDelimits = false) {
  Table t{};
  t[0] = static_cast<uint16_t>(kEnd << 8);
  for (int b = 0; b < 256; ++b) {
    int out = b;
    if (foldCase && b >= 'a' && b <= 'z')
      out = b - 'a' + 'A';
    const int k = tickDelimits && b == '`' ? kDelimiter : classOf(b);
    t[b + 1] = static_cast<uint16_t>(k << 8 | out);
  }
  return t;
}

inline constexpr Table kPlainTable = makeTable(false);
inline constexpr Table kFoldTable = makeTable(true);
// For a language whose back quote may follow a name and open a template (tag`...`): there it ends
// the name.
inline constexpr Table kTickTable = makeTable(false, true);

#if defined(__SSE2__)
// Sixteen bytes at a time, for the long runs: word and white-space runs, comments and strings.
// Each mask has bit i set when byte i is of the kind asked for.

// Bytes from lo to hi inclusive, as unsigned values.
inline __m128i inRange(__m128i v, int lo, int hi) {
  const __m128i shifted = _mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(lo + 0x80)));
  return _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(-128 + (hi - lo + 1))));
}

// `lastOfUnderscore` is 0x60 where the back quote is a word byte, else 0x5F.
inline __m128i wordBytes(__m128i v, int lastOfUnderscore = 0x60) {
  const __m128i letter = inRange(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 'z');
  const __m128i digit = inRange(v, '0', '9');
  const __m128i high = inRange(v, 0x7F, 0xFF);
  const __m128i other =
      _mm_or_si128(inRange(v, 0x5F, lastOfUnderscore), _mm_cmpeq_epi8(v, _mm_set1_epi8(0x24)));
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

inline int classAt(unsigned char b) {
  return kPlainTable[b + 1u] >> 8;
}

// Per byte: 1 for a word byte, 2 for white space other than a line break.
inline constexpr std::array<uint8_t, 256> kWordWhite = [] {
  std::array<uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b)
    t[b] = classOf(b) == kWord ? 1 : classOf(b) == kWhite ? 2 : 0;
  return t;
}();

[[maybe_unused]] inline unsigned char upperByte(unsigned char b) {
  return b >= 'a' && b <= 'z' ? static_cast<unsigned char>(b - 'a' + 'A') : b;
}

inline bool isWordByte(int b) {
  return b >= 0 && classOf(b) == kWord;
}
inline bool isAsciiLetter(int b) {
  return b >= 0 && (b | 0x20) >= 'a' && (b | 0x20) <= 'z';
}
inline bool isLetter(unsigned b) {
  return (b | 0x20) >= 'a' && (b | 0x20) <= 'z';
}

}  // namespace lex
