// The plain-line packer: lines that hold no opener, most lines of most code, taken whole from the
// class masks of their bytes instead of token by token.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// Byte shuffles (SSSE3) where the processor has them, chosen when the program runs.
#define FMAT_SHUFFLES 1
#include <tmmintrin.h>
#endif

#include "config/languages.h"
#include "engine/normalize/byte_classes.h"

namespace lex {

// Lines that hold no opener, most lines of most code, are normalized whole from the class masks
// of their bytes instead of token by token: their white space dropped (one space left between two
// words) or kept, their letters upper-cased when the language folds case. A line qualifies when it
// lies whole in the buffer, holds no binary byte, is far below the length limits, and holds none
// of the bytes (or pairs of bytes) without which no comment or string of the file can open.

#if defined(FMAT_SHUFFLES)
// True when the processor has the byte shuffles and bit counts the squeeze below uses.
inline bool haveShuffles() {
  static const bool have = __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
  return have;
}

// Word bits of the 64 bytes at `base`, looked up by nibble: a byte is a word byte when the entries
// for its low and its high nibble share a bit.
[[gnu::target("ssse3")]] inline uint64_t wordBitsShuffled(const unsigned char* base) {
  // Bits: 1 '$' (row 2), 2 digits (row 3), 4 upper case (row 4), 8 rows 5 and 7 (letters, '_',
  // '`' and 'p' to 'z'), 16 rows 6 and 8 to F.
  const __m128i byLow =
      _mm_setr_epi8(26, 30, 30, 30, 31, 30, 30, 30, 30, 30, 28, 20, 20, 20, 20, 28);
  const __m128i byHigh = _mm_setr_epi8(0, 0, 1, 2, 4, 8, 16, 8, 16, 16, 16, 16, 16, 16, 16, 16);
  const __m128i nibble = _mm_set1_epi8(0x0F);
  uint64_t word = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + 16 * i));
    const __m128i low = _mm_shuffle_epi8(byLow, _mm_and_si128(v, nibble));
    const __m128i high = _mm_shuffle_epi8(byHigh, _mm_and_si128(_mm_srli_epi16(v, 4), nibble));
    const __m128i none = _mm_cmpeq_epi8(_mm_and_si128(low, high), _mm_setzero_si128());
    word |= static_cast<uint64_t>(~static_cast<unsigned>(_mm_movemask_epi8(none)) & 0xFFFFu)
            << (16 * i);
  }
  return word;
}

// For each 8-bit mask, the positions of its set bits in order: a shuffle that packs those bytes.
struct PackTable {
  uint64_t order[256];
  constexpr PackTable() : order() {
    for (int m = 0; m < 256; ++m) {
      uint64_t o = 0;
      int n = 0;
      for (int b = 0; b < 8; ++b) {
        if ((m >> b) & 1)
          o |= static_cast<uint64_t>(b) << (8 * n++);
      }
      order[m] = o;
    }
  }
};
inline constexpr PackTable kPack;

// squeezedRun() for a run of at most 64 bytes whose word bits are known: the bytes kept (the
// non-white ones, and the last white byte before a word that follows white space after a word,
// which becomes the space) are packed eight at a time, with no branch on the text.
template <bool kFold>
[[gnu::target("ssse3,popcnt")]] int squeezedRunShuffled(const unsigned char* s, long n,
                                                        uint64_t white, uint64_t word,
                                                        unsigned spaced, char* out) {
  const uint64_t inRun = n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
  const uint64_t w = white & inRun;
  const uint64_t d = word & inRun;
  const uint64_t afterWord = w & ~(w << 1) & (d << 1);  // white runs that begin after a word
  uint64_t space = ((w + afterWord) & ~w) & d;          // words that get a space before them
  const uint64_t nonWhite = ~w & inRun;
  if (spaced != 0 && nonWhite != 0)
    space |= d & (nonWhite & (~nonWhite + 1));
  int o = 0;
  if ((space & 1u) != 0) {
    out[o++] = ' ';
    space &= ~uint64_t{1};
  }
  const uint64_t keep = nonWhite | (space >> 1);
  const __m128i eight = _mm_set1_epi8(8);
  for (long i = 0; i < n; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    // White space becomes a space; only a kept white byte stays.
    v = _mm_max_epu8(v, _mm_set1_epi8(0x20));
    if (kFold)
      v = upperCased(v);
    const auto k = static_cast<unsigned>(keep >> i);
    const unsigned lowHalf = k & 0xFFu;
    const unsigned highHalf = (k >> 8) & 0xFFu;
    const __m128i lowOrder = _mm_cvtsi64_si128(static_cast<long long>(kPack.order[lowHalf]));
    const __m128i highOrder =
        _mm_add_epi8(_mm_cvtsi64_si128(static_cast<long long>(kPack.order[highHalf])), eight);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + o), _mm_shuffle_epi8(v, lowOrder));
    o += __builtin_popcount(lowHalf);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + o), _mm_shuffle_epi8(v, highOrder));
    o += __builtin_popcount(highHalf);
  }
  return o;
}
#endif

class PlainLines {
 public:
  // A line longer than this goes through the token machine, which knows the length limits.
  static constexpr long kMaxLength = kBufSize - 200;

  // A byte that may open something anywhere, or the first of two that may (second >= 0). A byte
  // or pair listed already, or a pair whose first byte stops runs alone (the '' of ''' where ' is
  // listed), would cost comparisons in every window and stop nothing more.
  void add(unsigned char first, int second = -1) {
    for (int j = 0; j < singles_; ++j) {
      if (singleByte_[j] == first)
        return;
    }
    if (second < 0) {
      int kept = 0;
      for (int j = 0; j < pairs_; ++j) {
        if (pairFirstByte_[j] == first)
          continue;
#if defined(__SSE2__)
        pairFirst_[kept] = pairFirst_[j];
        pairSecond_[kept] = pairSecond_[j];
#endif
        pairFirstByte_[kept] = pairFirstByte_[j];
        pairSecondByte_[kept++] = pairSecondByte_[j];
      }
      pairs_ = kept;
    } else if (isPair(first, static_cast<unsigned char>(second))) {
      return;
    }
    if (second < 0 && singles_ < kMax) {
#if defined(__SSE2__)
      single_[singles_] = _mm_set1_epi8(static_cast<char>(first));
#endif
      singleByte_[singles_++] = first;
    } else if (second >= 0 && pairs_ < kMax) {
#if defined(__SSE2__)
      pairFirst_[pairs_] = _mm_set1_epi8(static_cast<char>(first));
      pairSecond_[pairs_] = _mm_set1_epi8(static_cast<char>(second));
#endif
      pairFirstByte_[pairs_] = first;
      pairSecondByte_[pairs_++] = static_cast<unsigned char>(second);
    } else {
      enabled_ = false;
    }
  }
  // A byte that may open something only as the first byte of a line.
  void addLineStart(unsigned char b) {
    lineStart_[b] = true;
  }
  void disable() {
    enabled_ = false;
  }
  bool hasWordStarts() const {
    return oneLetter_.count + firstOfTwo_.count != 0;
  }
  // An opener of one or two letters that stands as a word, the delimiter right after it (Perl's
  // q{...}, qw(...), s/.../.../, tr[...][...]): a line stops at its first letter only where a word
  // begins with it and the letters and a delimiter follow. The back quote stays a word byte, as in
  // the plain table.
  void addWordStart(std::string_view name) {
    if (name.size() == 1) {
      addLetter(oneLetter_, name[0]);
    } else if (name.size() == 2) {
      addLetter(firstOfTwo_, name[0]);
      addLetter(secondOfTwo_, name[1]);
    } else {
      enabled_ = false;
    }
  }

  // The masks of 64 bytes from `base`, kept while the lines that begin in them are taken.
  struct Window {
    const unsigned char* base = nullptr;
    long limit = 0;     // the bytes before the end of the buffer, at most 64
    uint64_t stop = 0;  // line breaks, binary bytes, bytes that may open, bytes past the limit
    uint64_t low = 0;   // white space, line breaks and binary bytes
    uint64_t word = 0;  // word bytes, when the runs are squeezed by shuffles
  };

  // Squeezes runs with byte shuffles, which needs the word bits of every window.
  void useShuffles(bool on) {
    shuffles_ = on;
  }
  bool shuffles() const {
    return shuffles_;
  }

  // True when the byte may open something as the first byte of a line.
  bool opensAtLineStart(unsigned char b) const {
    return lineStart_[b];
  }
  // True when the two bytes are a pair that may open something.
  bool isPair(unsigned char first, unsigned char second) const {
    for (int j = 0; j < pairs_; ++j) {
      if (first == pairFirstByte_[j] && second == pairSecondByte_[j])
        return true;
    }
    return false;
  }

  // The offset from `s` of the first byte that stops a plain run: a line break, a binary byte or
  // a byte (or pair) that may open something; -1 when it is not known before `end` or lies beyond
  // kMaxLength. stopPast() passes the stop at `s` itself, where nothing opened after all. `white`
  // gets the white-space bits of the run's first 64 bytes (line breaks and binary bytes among
  // them); when `masksWhole`, the run lies in them and `word` gets its word bits (with shuffles).
  // Reads up to 64 bytes past `end` (the stream's padding).
  long stopAt(Window& w, const unsigned char* s, const unsigned char* end, uint64_t& white,
              uint64_t& word, bool& masksWhole) const {
    return stopFrom<false>(w, s, end, white, word, masksWhole);
  }
  [[gnu::noinline]] long stopPast(Window& w, const unsigned char* s, const unsigned char* end,
                                  uint64_t& white, uint64_t& word, bool& masksWhole) const {
    return stopFrom<true>(w, s, end, white, word, masksWhole);
  }

 private:
  template <bool kPassFirst>
  long stopFrom(Window& w, const unsigned char* s, const unsigned char* end, uint64_t& white,
                uint64_t& word, bool& masksWhole) const {
    if (!enabled_)
      return -1;
    const uint64_t first = kPassFirst ? ~uint64_t{1} : ~uint64_t{0};
    long off = w.base != nullptr ? s - w.base : 0;
    if (w.base == nullptr || off >= w.limit || ((w.stop >> off) & first) == 0) {
      load(w, s, end);
      off = 0;
      if ((w.stop & first) == 0) {
        masksWhole = false;
        return longStopAt(w, s, end, white);
      }
    }
    const long at = __builtin_ctzll((w.stop >> off) & first);
    if (at >= w.limit - off)
      return -1;
    white = w.low >> off;
    word = w.word >> off;
    masksWhole = true;
    return at;
  }

  void load(Window& w, const unsigned char* base, const unsigned char* end) const {
    w.base = base;
    w.limit = end - base < 64 ? end - base : 64;
    uint64_t stop = 0;
    uint64_t low = 0;
#if defined(__SSE2__)
    __m128i v[4];
    for (int i = 0; i < 4; ++i) {
      v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + 16 * i));
      low |= static_cast<uint64_t>(static_cast<unsigned>(maskOf(lowBytes(v[i])))) << (16 * i);
      stop |= static_cast<uint64_t>(static_cast<unsigned>(maskOf(stopBytes(v[i])))) << (16 * i);
    }
    for (int j = 0; j < pairs_; ++j) {
      uint64_t a = 0;
      uint64_t b = 0;
      for (int i = 0; i < 4; ++i) {
        a |= static_cast<uint64_t>(
                 static_cast<unsigned>(maskOf(_mm_cmpeq_epi8(v[i], pairFirst_[j]))))
             << (16 * i);
        b |= static_cast<uint64_t>(
                 static_cast<unsigned>(maskOf(_mm_cmpeq_epi8(v[i], pairSecond_[j]))))
             << (16 * i);
      }
      // A first byte at the window's end may begin a pair: it stops the line too.
      stop |= a & ((b >> 1) | uint64_t{1} << 63);
    }
#else
    for (int i = 0; i < 64; ++i) {
      const unsigned char b = base[i];
      bool opens = b == '\n' || b <= 0x08;
      for (int j = 0; j < singles_; ++j)
        opens = opens || b == singleByte_[j];
      for (int j = 0; j < pairs_; ++j)
        opens = opens || (b == pairFirstByte_[j] && (i == 63 || base[i + 1] == pairSecondByte_[j]));
      stop |= static_cast<uint64_t>(opens) << i;
      low |= static_cast<uint64_t>(b <= 0x20) << i;
    }
#endif
    // The word bits, where the runs are squeezed by shuffles, serve the openers that stand as words
    // too.
    const uint64_t* word = nullptr;
#if defined(FMAT_SHUFFLES)
    if (shuffles_) {
      w.word = wordBitsShuffled(base);
      word = &w.word;
    }
#endif
    if (oneLetter_.count + firstOfTwo_.count != 0)
      stop |= wordStartStops(base, low, word);
    if (w.limit < 64)
      stop |= ~uint64_t{0} << w.limit;
    w.stop = stop;
    w.low = low;
  }

  // stopAt() for a run of 64 bytes or more, whose first window holds no stop: window after window.
  long longStopAt(const Window& first, const unsigned char* s, const unsigned char* end,
                  uint64_t& white) const {
    white = first.low;
    Window w;
    for (long i = 64; i <= kMaxLength && i < end - s; i += 64) {
      load(w, s + i, end);
      if (w.stop != 0) {
        const long at = i + __builtin_ctzll(w.stop);
        return at < i + w.limit && at <= kMaxLength ? at : -1;
      }
    }
    return -1;
  }

  // Letters looked for at once, for the openers that stand as words.
  struct Letters {
    int count = 0;
    unsigned char bytes[4] = {};
#if defined(__SSE2__)
    __m128i repeated[4] = {};
#endif
  };
  void addLetter(Letters& set, char letter) {
    const auto b = static_cast<unsigned char>(letter);
    for (int j = 0; j < set.count; ++j) {
      if (set.bytes[j] == b)
        return;
    }
    if (set.count == 4) {
      enabled_ = false;
      return;
    }
#if defined(__SSE2__)
    set.repeated[set.count] = _mm_set1_epi8(static_cast<char>(b));
#endif
    set.bytes[set.count++] = b;
  }
#if defined(__SSE2__)
  static uint64_t bitsOf(const Letters& set, const __m128i (&v)[4]) {
    uint64_t bits = 0;
    for (int i = 0; i < 4; ++i) {
      __m128i m = _mm_setzero_si128();
      for (int j = 0; j < set.count; ++j)
        m = _mm_or_si128(m, _mm_cmpeq_epi8(v[i], set.repeated[j]));
      bits |= static_cast<uint64_t>(static_cast<unsigned>(maskOf(m))) << (16 * i);
    }
    return bits;
  }
#else
  static uint64_t bitsOf(const Letters& set, const unsigned char* base) {
    uint64_t bits = 0;
    for (int i = 0; i < 64; ++i) {
      bool in = false;
      for (int j = 0; j < set.count; ++j)
        in = in || base[i] == set.bytes[j];
      bits |= static_cast<uint64_t>(in) << i;
    }
    return bits;
  }
#endif

  // The first letters, among the 64 bytes at `base`, of the openers that stand as words: where a
  // word begins with one and a delimiter (neither a word byte nor one up to 0x20, as `low` holds
  // them) follows its one or two letters. What lies past the window may be a delimiter; the byte
  // before it may end no word. `known`: the window's word bits, when they are at hand.
  [[gnu::noinline]] uint64_t wordStartStops(const unsigned char* base, uint64_t low,
                                            const uint64_t* known) const {
    uint64_t word = known != nullptr ? *known : 0;
    // A dollar sign, a space or a tab after the letters may stand before the delimiter too
    // (qw$Revision$, qw (a b)): the opener's part decides.
    uint64_t before = 0;
#if defined(__SSE2__)
    __m128i v[4];
    for (int i = 0; i < 4; ++i) {
      v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + 16 * i));
      if (known == nullptr)
        word |= static_cast<uint64_t>(static_cast<unsigned>(maskOf(wordBytes(v[i])))) << (16 * i);
      const __m128i m = _mm_or_si128(_mm_cmpeq_epi8(v[i], _mm_set1_epi8('$')),
                                     _mm_or_si128(_mm_cmpeq_epi8(v[i], _mm_set1_epi8(' ')),
                                                  _mm_cmpeq_epi8(v[i], _mm_set1_epi8('\t'))));
      before |= static_cast<uint64_t>(static_cast<unsigned>(maskOf(m))) << (16 * i);
    }
    const auto& bytes = v;
#else
    for (int i = 0; i < 64; ++i) {
      if (known == nullptr)
        word |= static_cast<uint64_t>(classOf(base[i]) == kWord) << i;
      before |= static_cast<uint64_t>(base[i] == '$' || base[i] == ' ' || base[i] == '\t') << i;
    }
    const unsigned char* const bytes = base;
#endif
    const uint64_t starts = word & ~(word << 1);
    const uint64_t top = uint64_t{1} << 63;
    const uint64_t delimiter = (~word & ~low) | before;
    uint64_t stops = 0;
    if (oneLetter_.count != 0)
      stops |= bitsOf(oneLetter_, bytes) & ((delimiter >> 1) | top);
    if (firstOfTwo_.count != 0) {
      stops |= bitsOf(firstOfTwo_, bytes) & ((bitsOf(secondOfTwo_, bytes) >> 1) | top) &
               ((delimiter >> 2) | top | (top >> 1));
    }
    return starts & stops;
  }

  static constexpr int kMax = 8;

#if defined(__SSE2__)
  static __m128i lowBytes(__m128i v) {
    return _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x20)), v);
  }
  // Line breaks, binary bytes and the single bytes that may open something.
  __m128i stopBytes(__m128i v) const {
    __m128i m = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x08)), v),
                             _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
    for (int j = 0; j < singles_; ++j)
      m = _mm_or_si128(m, _mm_cmpeq_epi8(v, single_[j]));
    return m;
  }
#endif

  bool enabled_ = true;
  bool shuffles_ = false;
  int singles_ = 0;
  int pairs_ = 0;
#if defined(__SSE2__)
  // Each byte repeated over a whole block.
  __m128i single_[kMax] = {};
  __m128i pairFirst_[kMax] = {};
  __m128i pairSecond_[kMax] = {};
#endif
  unsigned char singleByte_[kMax] = {};
  unsigned char pairFirstByte_[kMax] = {};
  unsigned char pairSecondByte_[kMax] = {};
  Letters oneLetter_;
  Letters firstOfTwo_;
  Letters secondOfTwo_;
  std::array<bool, 256> lineStart_{};
};

// White-space bits (bytes up to 0x20) of the 64 bytes at s.
inline uint64_t whiteBits(const unsigned char* s) {
  uint64_t w = 0;
#if defined(__SSE2__)
  for (int i = 0; i < 64; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x20)), v);
    w |= static_cast<uint64_t>(static_cast<unsigned>(maskOf(low))) << i;
  }
#else
  for (int i = 0; i < 64; ++i)
    w |= static_cast<uint64_t>(s[i] <= 0x20) << i;
#endif
  return w;
}

// Copies n bytes (at least 1) from `from` to `to`, upper-cased when folding, in blocks of 16:
// up to 31 bytes past both ends are read or written.
template <bool kFold>
inline void copyRun(const unsigned char* from, char* to, long n) {
#if defined(__SSE2__)
  // Most runs are short: the first 32 bytes are copied whatever the length.
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), kFold ? upperCased(a) : a);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), kFold ? upperCased(b) : b);
  for (long i = 32; i < n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), kFold ? upperCased(v) : v);
  }
#else
  for (long i = 0; i < n; ++i)
    to[i] = static_cast<char>(kFold ? upperByte(from[i]) : from[i]);
#endif
}

// The plain run s[0, n) as the token machine builds it with white space compressed: every run of
// white space dropped, one space where it stood between two words. `white` holds the white-space
// bits of its first 64 bytes; `spaced` is 1 when what comes before ends in a word and white
// space. Writes up to 32 bytes past the result into `out`.
template <bool kFold>
inline int squeezedRun(const unsigned char* s, long n, uint64_t white, unsigned spaced, char* out) {
  int o = 0;
  for (long c = 0; c < n; c += 64) {
    if (c != 0)
      white = whiteBits(s + c);
    const uint64_t inLine = n - c >= 64 ? ~uint64_t{0} : (uint64_t{1} << (n - c)) - 1;
    uint64_t runs = ~white & inLine;
    while (runs != 0) {
      const int start = __builtin_ctzll(runs);
      const uint64_t after = ~runs >> start;
      const int stop = after != 0 ? start + __builtin_ctzll(after) : 64;
      const unsigned char* const from = s + c + start;
      out[o] = ' ';
      o += static_cast<int>(spaced & kWordWhite[*from]);
      copyRun<kFold>(from, out + o, stop - start);
      o += stop - start;
      spaced = kWordWhite[from[stop - start - 1]] & (kWordWhite[from[stop - start]] >> 1);
      runs &= runs + (runs & (~runs + 1));  // clears the run just copied
    }
  }
  return o;
}

// The plain run s[0, n) as the token machine builds it with white space kept.
template <bool kFold>
inline int copiedRun(const unsigned char* s, long n, char* out) {
  if (n > 0)
    copyRun<kFold>(s, out, n);
  return static_cast<int>(n);
}

// The plain-line test of a file: the design's switches name the openers of its token rules; a
// listed form stops a line at the first byte it needs that is not a letter (a prefix or leading
// letters may stand in front of it), or at its first two bytes where both are fixed.
PlainLines plainLinesOf(const LanguageRow* formsRow, bool doubleQuoted, bool singleQuotes,
                        bool slashes, bool slashStar, bool braceParenStar);

}  // namespace lex
