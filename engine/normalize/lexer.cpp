#include "engine/normalize/lexer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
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

constexpr Table kPlainTable = makeTable(false);
constexpr Table kFoldTable = makeTable(true);
// For a language whose back quote may follow a name and open a template (tag`...`): there it ends
// the name.
constexpr Table kTickTable = makeTable(false, true);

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

// The lexical forms of a language whose row lists them (kRulesForms): comments and strings are
// found by their openers wherever a token may begin, and are recognised whether they are dropped
// or kept, so that a comment marker inside a string or a quote inside a comment opens nothing.
// This code sits outside the main loop, which hands it the read position and the line counters
// (a Cursor) and takes them back: the main loop's own state stays in registers.

// The longest run of a level byte an opener may hold (r###"...), far beyond any real source.
constexpr int kMaxLevel = 255;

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
    if (next != end) {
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

// The length of `text` found at next + from, its level byte standing for a run: of `level` bytes
// when level >= 0, else of at least minLevel, whose length goes to level. 0 when it is not there.
size_t matchAt(Cursor& c, long from, const char* text, char levelByte, int minLevel, int& level) {
  long i = from;
  for (const char* t = text; *t != '\0'; ++t) {
    if (levelByte != 0 && *t == levelByte) {
      int n = 0;
      if (level >= 0) {
        for (; n < level; ++n, ++i) {
          if (c.at(i) != static_cast<unsigned char>(levelByte))
            return 0;
        }
      } else {
        while (n < kMaxLevel && c.at(i) == static_cast<unsigned char>(levelByte)) {
          ++n;
          ++i;
        }
        if (n < minLevel)
          return 0;
        level = n;
      }
      continue;
    }
    if (c.at(i) != static_cast<unsigned char>(*t))
      return 0;
    ++i;
  }
  return static_cast<size_t>(i - from);
}

// The length of a character literal whose quote is at next + from ('x', 'é', '\n', '\u{1F600}'),
// or 0 when the quote opens none (a lifetime 'a, a label).
size_t charLiteralAt(Cursor& c, long from) {
  const int first = c.at(from + 1);
  if (first < 0 || first == '\n' || first == '\'')
    return 0;
  if (first == '\\') {
    for (long j = 3; j <= 12; ++j) {
      const int b = c.at(from + j);
      if (b == '\'')
        return static_cast<size_t>(j + 1);
      if (b < 0 || b == '\n')
        return 0;
    }
    return 0;
  }
  const long width = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
  return c.at(from + 1 + width) == '\'' ? static_cast<size_t>(width + 2) : 0;
}

// Passes bytes up to a line break, a binary byte or the end of input, none of them passed.
void skipLine(Cursor& c) {
  for (;;) {
#if defined(__SSE2__)
    while (c.end - c.next >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.next));
      const int bits = maskOf(lineEndBytes(v));
      if (bits != 0) {
        c.next += __builtin_ctz(static_cast<unsigned>(bits));
        return;
      }
      c.next += 16;
    }
#endif
    while (c.next != c.end) {
      if (*c.next == '\n' || *c.next <= 0x08)
        return;
      ++c.next;
    }
    if (!c.have(1))
      return;
  }
}

struct Skipped {
  bool closed;   // the closer was found and passed
  bool spanned;  // a line break was passed
};

// Passes the inside and the closer of a form whose opener was just passed. Stops without passing
// it at a binary byte, at the end of input, and, for a form that does not span lines, at a line
// break.
Skipped skipForm(Cursor& c, const LexForm& f, int level) {
  const bool escapes = (f.flags & kFormBackslash) != 0;
  const bool lines = (f.flags & kFormLines) != 0;
  const bool nests = (f.flags & kFormNests) != 0;
  const bool lineStart = (f.flags & kFormLineStart) != 0;
  const auto closeFirst = static_cast<unsigned char>(f.close[0]);
  const auto openFirst = static_cast<unsigned char>(f.open[0]);
  int depth = 1;
  bool spanned = false;
  int prev = c.next[-1];
  for (;;) {
#if defined(__SSE2__)
    // Blocks with no byte that could close, escape or nest, and no line break or binary byte.
    {
      const __m128i closer = _mm_set1_epi8(static_cast<char>(closeFirst));
      const __m128i escape = _mm_set1_epi8(escapes ? '\\' : '\n');
      const __m128i opener = _mm_set1_epi8(static_cast<char>(nests ? openFirst : '\n'));
      const unsigned char* from = c.next;
      while (c.end - c.next >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.next));
        const __m128i m =
            _mm_or_si128(_mm_or_si128(lineEndBytes(v), _mm_cmpeq_epi8(v, closer)),
                         _mm_or_si128(_mm_cmpeq_epi8(v, escape), _mm_cmpeq_epi8(v, opener)));
        const int bits = maskOf(m);
        if (bits != 0) {
          c.next += __builtin_ctz(static_cast<unsigned>(bits));
          break;
        }
        c.next += 16;
      }
      if (c.next != from)
        prev = c.next[-1];
    }
#endif
    if (!c.have(1))
      return {false, spanned};
    const int b = *c.next;
    if (b == '\n') {
      if (!lines)
        return {false, spanned};
      c.passLineBreak();
      spanned = true;
      prev = '\n';
      continue;
    }
    if (b <= 0x08)
      return {false, spanned};
    if (escapes && b == '\\') {
      const int escaped = c.at(1);
      if (escaped == '\n') {
        // A line continued inside the form.
        ++c.next;
        c.passLineBreak();
        spanned = true;
        prev = '\n';
      } else {
        c.next += escaped > 0x08 ? 2 : 1;
        prev = c.next[-1];
      }
      continue;
    }
    if (b == closeFirst && (!lineStart || prev == '\n')) {
      int closeLevel = level;
      size_t n = matchAt(c, 0, f.close, f.level, 0, closeLevel);
      if (n != 0 && lineStart) {
        const int after = c.at(static_cast<long>(n));
        if (after >= 0 && classOf(after) > kWhite)
          n = 0;
      }
      if (n != 0) {
        if ((f.flags & kFormDoubled) != 0) {
          int again = level;
          const size_t m = matchAt(c, static_cast<long>(n), f.close, f.level, 0, again);
          if (m != 0) {
            c.next += n + m;
            prev = c.next[-1];
            continue;
          }
        }
        c.next += n;
        if (--depth == 0)
          return {true, spanned};
        prev = c.next[-1];
        continue;
      }
    }
    if (nests && b == openFirst) {
      int openLevel = -1;
      const size_t n = matchAt(c, 0, f.open, f.level, f.minLevel, openLevel);
      if (n != 0) {
        c.next += n;
        ++depth;
        prev = c.next[-1];
        continue;
      }
    }
    ++c.next;
    prev = b;
  }
}

// Where in the line the byte last read stands, as far as openers care.
struct Place {
  bool wordStart;    // after white space, a line start or one of ; & | ( ) < >
  bool afterName;    // right after a word
  bool afterDollar;  // right after a word that ends in $
  bool lineStart;    // first byte of a line
  // The text before the byte: the line so far with the pending token (unless it is white space),
  // or, while a line break is pending, the line it ends.
  const char* before;
  int beforeLength;
};

struct Opened {
  const LexForm* form = nullptr;  // nullptr: nothing opens here
  int level = -1;
  size_t length = 0;   // of the opener from the byte last read, with its prefix
  bool whole = false;  // a part measured the whole form: `length` holds it all
  // A here-document's lines, as offsets from the byte last read; empty when none.
  long bodyFrom = 0;
  long bodyTo = 0;
};

// The parts: forms whose extent no opener and closer can say, measured whole from their opener
// (at next + from) by looking ahead. Each gives the form's length, or 0 when it does not open
// there; none passes a binary byte, which stays the main loop's to meet.

struct Measured {
  size_t length = 0;
  long bodyFrom = 0;  // a here-document's lines, from the opener
  long bodyTo = 0;
};

// The last byte before the opener that is not white space, or -1; `word` gets the word it ends,
// when it is one.
int byteBefore(const Place& place, std::string_view& word) {
  int i = place.beforeLength;
  while (i > 0 && static_cast<unsigned char>(place.before[i - 1]) <= 0x20)
    --i;
  if (i == 0)
    return -1;
  int from = i;
  while (from > 0 && classOf(static_cast<unsigned char>(place.before[from - 1])) == kWord)
    --from;
  word = std::string_view(place.before + from, static_cast<size_t>(i - from));
  return static_cast<unsigned char>(place.before[i - 1]);
}

bool oneOf(std::string_view word, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words) {
    if (w == word)
      return true;
  }
  return false;
}

// A slash begins a regular expression where a value may begin: at the start of the text, after
// an operator or an opening bracket, or after a keyword that takes a value; after a name, a number
// or a closing bracket it divides.
bool valueMayBegin(const Place& place, uint8_t language) {
  std::string_view word;
  const int b = byteBefore(place, word);
  if (b < 0)
    return true;
  if (classOf(b) == kWord) {
    if (language == kLangRuby)
      return oneOf(word, {"if", "unless", "when", "and", "or", "not", "return", "elsif", "while",
                          "until", "then", "in"});
    if (language == kLangPerl)
      return oneOf(word, {"split", "grep",   "map",   "join",  "if",   "unless", "and",     "or",
                          "not",   "return", "while", "until", "when", "push",   "unshift", "x",
                          "lt",    "gt",     "le",    "ge",    "eq",   "ne",     "cmp"});
    return oneOf(word, {"return", "typeof", "instanceof", "in", "of", "new", "delete", "void",
                        "throw", "case", "do", "else", "yield", "await"});
  }
  return b != ')' && b != ']' && b != '}' && b != '`' && b != '"' && b != '\'';
}

inline bool isWordByte(int b) {
  return b >= 0 && classOf(b) == kWord;
}
inline bool isAsciiLetter(int b) {
  return b >= 0 && (b | 0x20) >= 'a' && (b | 0x20) <= 'z';
}

// /.../flags; [/] and \/ do not end it.
size_t measureRegex(Cursor& c, long from, const Place& place, uint8_t language) {
  const int first = c.at(from + 1);
  // Perl's split // takes an empty pattern; elsewhere // is a comment or no pattern.
  if (first == '*' || (first == '/' && language != kLangPerl) || !valueMayBegin(place, language))
    return 0;
  // At a line start, a slash and a blank more likely go on a division from the line before.
  std::string_view word;
  if (first == ' ' && byteBefore(place, word) < 0)
    return 0;
  // Ruby's may span lines (with /x); the others end at their line.
  const bool lines = language == kLangRuby;
  bool inClass = false;
  for (long i = 1; i < kFormPartReach; ++i) {
    const int b = c.at(from + i);
    if (b < 0 || (b == '\n' && !lines) || b <= 0x08)
      return 0;
    if (b == '\\') {
      const int e = c.at(from + i + 1);
      if (e < 0 || e == '\n' || e <= 0x08)
        return 0;
      ++i;
    } else if (b == '[') {
      inClass = true;
    } else if (b == ']') {
      inClass = false;
    } else if (b == '/' && !inClass) {
      ++i;
      while (isAsciiLetter(c.at(from + i)))
        ++i;
      return static_cast<size_t>(i);
    }
  }
  return 0;
}

// The offset after the string whose quote is at `i` (a quote, an escape, no line break), or -1.
long afterSimpleString(Cursor& c, long i) {
  const int quote = c.at(i);
  for (++i; i < kFormPartReach; ++i) {
    const int b = c.at(i);
    if (b < 0 || b <= 0x08 || b == '\n')
      return -1;
    if (b == '\\')
      ++i;
    else if (b == quote)
      return i + 1;
  }
  return -1;
}

// The offset after a template literal whose back quote is at `i`, or -1. Its ${...} parts hold
// code: strings, comments, braces and templates of their own.
long afterTemplate(Cursor& c, long i, int depth) {
  if (depth > 64)
    return -1;
  for (++i; i < kFormPartReach; ++i) {
    const int b = c.at(i);
    if (b < 0 || b <= 0x08)
      return -1;
    if (b == '\\') {
      ++i;
    } else if (b == '`') {
      return i + 1;
    } else if (b == '$' && c.at(i + 1) == '{') {
      int braces = 0;
      for (i += 2;; ++i) {
        if (i >= kFormPartReach)
          return -1;
        const int d = c.at(i);
        if (d < 0 || d <= 0x08)
          return -1;
        if (d == '{') {
          ++braces;
        } else if (d == '}') {
          if (braces-- == 0)
            break;
        } else if (d == '\'' || d == '"') {
          const long after = afterSimpleString(c, i);
          if (after < 0)
            return -1;
          i = after - 1;
        } else if (d == '`') {
          const long after = afterTemplate(c, i, depth + 1);
          if (after < 0)
            return -1;
          i = after - 1;
        } else if (d == '/' && c.at(i + 1) == '/') {
          while (c.at(i + 1) >= 0 && c.at(i + 1) != '\n')
            ++i;
        } else if (d == '/' && c.at(i + 1) == '*') {
          for (i += 2; !(c.at(i) == '*' && c.at(i + 1) == '/'); ++i) {
            if (c.at(i) < 0 || i >= kFormPartReach)
              return -1;
          }
          ++i;
        }
      }
    }
  }
  return -1;
}

long afterNestingQuote(Cursor& c, long i, int depth, bool ruby);

// The offset after the code that `close` ends, from `i` (inside the shell's $(...) or ${...}, or
// Ruby's #{...}), or -1.
long afterQuotedCode(Cursor& c, long i, int close, int depth, bool ruby) {
  const int open = close == ')' ? '(' : '{';
  int nested = 0;
  for (; i < kFormPartReach; ++i) {
    const int b = c.at(i);
    if (b < 0 || b <= 0x08)
      return -1;
    if (b == '\\') {
      ++i;
    } else if (b == open) {
      ++nested;
    } else if (b == close) {
      if (nested-- == 0)
        return i + 1;
    } else if (b == '\'') {
      do {
        ++i;
        if (ruby && c.at(i) == '\\')
          i += 1;
        if (c.at(i) < 0 || c.at(i) <= 0x08 || i >= kFormPartReach)
          return -1;
      } while (c.at(i) != '\'');
    } else if (b == '"') {
      const long after = afterNestingQuote(c, i, depth + 1, ruby);
      if (after < 0)
        return -1;
      i = after - 1;
    }
  }
  return -1;
}

// The offset after the double-quoted string whose quote is at `i`, or -1: the shell's, whose
// $(...), ${...} and `...` hold code, or Ruby's, whose #{...} does.
long afterNestingQuote(Cursor& c, long i, int depth, bool ruby) {
  if (depth > 64)
    return -1;
  for (++i; i < kFormPartReach; ++i) {
    const int b = c.at(i);
    if (b < 0 || b <= 0x08)
      return -1;
    if (b == '\\') {
      ++i;
    } else if (b == '"') {
      return i + 1;
    } else if (ruby ? b == '#' && c.at(i + 1) == '{'
                    : b == '$' && (c.at(i + 1) == '(' || c.at(i + 1) == '{')) {
      const long after = afterQuotedCode(c, i + 2, c.at(i + 1) == '(' ? ')' : '}', depth, ruby);
      if (after < 0)
        return -1;
      i = after - 1;
    } else if (b == '`' && !ruby) {
      do {
        ++i;
        if (c.at(i) == '\\')
          ++i;
        if (c.at(i) < 0 || c.at(i) <= 0x08 || i >= kFormPartReach)
          return -1;
      } while (c.at(i) != '`');
    }
  }
  return -1;
}

// The offset of the first line break or binary byte from next + i on, or of the end of input (where
// c.at() gives -1). The lines of a here-document are looked through this way, not byte by byte.
long lineEndFrom(Cursor& c, long i) {
  while (c.have(static_cast<size_t>(i) + 1)) {
    const unsigned char* p = c.next + i;
#if defined(__SSE2__)
    while (c.end - p >= 16) {
      const int bits = maskOf(lineEndBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
      if (bits != 0)
        return (p - c.next) + __builtin_ctz(static_cast<unsigned>(bits));
      p += 16;
    }
#endif
    for (; p != c.end; ++p) {
      if (*p == '\n' || *p <= 0x08)
        return p - c.next;
    }
    i = p - c.next;
  }
  return i;
}

// True when the line that ends at `lineEnd` (from lineEndFrom(c, i)) ends in a line break within
// the reach of a part: a line that goes on past it, or meets a binary byte or the end, does not.
bool endsInReach(Cursor& c, long i, long lineEnd) {
  return c.at(lineEnd) == '\n' && (lineEnd == i || lineEnd <= kFormPartReach);
}

// <<WORD, <<-WORD, <<~WORD, <<'WORD', <<"WORD", <<\WORD: the opener, and the lines after its line
// up to the one that holds WORD alone (after tabs, for <<-). Without that line, no here-document.
Measured measureHereDoc(Cursor& c, long from, bool shell) {
  Measured m;
  long i = from + 2;
  if (c.at(i) == '<')
    return m;  // a here-string
  // The shell's <<- allows tabs before the word; Ruby's <<- and <<~, and Perl's <<~, any white
  // space.
  const bool tabs = c.at(i) == '-' && shell;
  const bool indented = c.at(i) == '~' || (c.at(i) == '-' && !shell);
  if (c.at(i) == '-' || c.at(i) == '~')
    ++i;
  // Only the shell lets white space stand before the word: elsewhere a << b shifts.
  while (shell && (c.at(i) == ' ' || c.at(i) == '\t'))
    ++i;
  int quote = c.at(i);
  if (quote == '\'' || quote == '"' || quote == '\\')
    ++i;
  else
    quote = -1;
  const long wordAt = i;
  if (!isAsciiLetter(c.at(i)) && c.at(i) != '_')
    return m;
  while (isAsciiLetter(c.at(i)) || c.at(i) == '_' || (c.at(i) >= '0' && c.at(i) <= '9'))
    ++i;
  const long wordLength = i - wordAt;
  if (quote == '\'' || quote == '"') {
    if (c.at(i) != quote)
      return m;
    ++i;
  }
  const long opener = i;
  i = lineEndFrom(c, opener);
  if (!endsInReach(c, opener, i))
    return m;
  const long body = i + 1;
  for (long line = body; line < kFormPartReach;) {
    long j = line;
    while ((tabs && c.at(j) == '\t') || (indented && (c.at(j) == '\t' || c.at(j) == ' ')))
      ++j;
    long n = 0;
    while (n < wordLength && c.at(j + n) == c.at(wordAt + n))
      ++n;
    const int after = c.at(j + n);
    if (n == wordLength && (after < 0 || after == '\n' || after == '\r')) {
      m.length = static_cast<size_t>(opener - from);
      m.bodyFrom = body - from;
      m.bodyTo = line - from;
      return m;
    }
    const long lineEnd = lineEndFrom(c, j);
    if (!endsInReach(c, j, lineEnd))
      return m;
    line = lineEnd + 1;
  }
  return m;
}

// The offset after one delimited part of a quote-like operator whose delimiter is at `i`, or -1.
// Brackets nest; any other delimiter ends it at its next unescaped self.
long afterDelimited(Cursor& c, long i) {
  const int open = c.at(i);
  const int close = open == '('   ? ')'
                    : open == '[' ? ']'
                    : open == '{' ? '}'
                    : open == '<' ? '>'
                                  : open;
  int depth = 0;
  for (++i; i < kFormPartReach; ++i) {
    const int b = c.at(i);
    if (b < 0 || b <= 0x08)
      return -1;
    if (b == '\\') {
      ++i;
    } else if (b == close) {
      if (depth-- == 0)
        return i + 1;
    } else if (b == open && close != open) {
      ++depth;
    }
  }
  return -1;
}

// The names of Perl's quote-like operators, none longer than two letters.
constexpr std::string_view kPerlQuoteNames[] = {"q", "qq", "qw", "qr", "qx", "m", "s", "tr", "y"};

// q qq qw qr qx m s tr y with the delimiter right after the word, and the modifiers after it.
size_t measurePerlQuote(Cursor& c, long from, const Place& place) {
  long i = from;
  while (isAsciiLetter(c.at(i)))
    ++i;
  if (isWordByte(c.at(i)))
    return 0;
  std::string_view word;
  char letters[3] = {};
  if (i - from > 2)
    return 0;
  for (long j = from; j < i; ++j)
    letters[j - from] = static_cast<char>(c.at(j));
  const std::string_view name(letters, static_cast<size_t>(i - from));
  if (std::find(std::begin(kPerlQuoteNames), std::end(kPerlQuoteNames), name) ==
      std::end(kPerlQuoteNames))
    return 0;
  const int d = c.at(i);
  if (d < 0 || classOf(d) != kDelimiter || std::strchr("=,;)}]>", d) != nullptr)
    return 0;
  // -s is a file test, ->s a method, x::s a name.
  const int b = byteBefore(place, word);
  if (b == '-' || b == '>' ||
      (b == ':' && place.beforeLength >= 2 && place.before[place.beforeLength - 2] == ':'))
    return 0;
  long after = afterDelimited(c, i);
  if (after < 0)
    return 0;
  if (name == "s" || name == "tr" || name == "y") {
    if (d == '(' || d == '[' || d == '{' || d == '<') {
      while (c.at(after) >= 0 && c.at(after) <= 0x20 && c.at(after) > 0x08)
        ++after;
      if (c.at(after) < 0 || classOf(c.at(after)) != kDelimiter)
        return 0;
      after = afterDelimited(c, after);
    } else {
      after = afterDelimited(c, after - 1);
    }
    if (after < 0)
      return 0;
  }
  while (isAsciiLetter(c.at(after)))
    ++after;
  return static_cast<size_t>(after - from);
}

// Ruby's %w[...], %q(...), %r{...}i, %(...) where a value may begin: brackets nest.
size_t measurePercent(Cursor& c, long from, const Place& place) {
  long i = from + 1;
  const int letter = c.at(i);
  if (letter >= 0 && std::strchr("qQwWiIrsx", letter) != nullptr && letter != '\0')
    ++i;
  else if (isWordByte(letter))
    return 0;
  const int d = c.at(i);
  if (d < 0 || classOf(d) != kDelimiter || d == '=' || !valueMayBegin(place, kLangRuby))
    return 0;
  long after = afterDelimited(c, i);
  if (after < 0)
    return 0;
  while (isAsciiLetter(c.at(after)))
    ++after;
  return static_cast<size_t>(after - from);
}

bool startsWithTag(Cursor& c, long i, const char* tag) {
  for (; *tag != '\0'; ++tag, ++i) {
    const int b = c.at(i);
    if (b < 0 || (b | 0x20) != *tag)
      return false;
  }
  return true;
}

// <style ...> and <script ...>: up to their end tag, whose own bytes are code again.
size_t measureMarkupCode(Cursor& c, long from) {
  const char* name = startsWithTag(c, from + 1, "style")    ? "</style"
                     : startsWithTag(c, from + 1, "script") ? "</script"
                                                            : nullptr;
  if (name == nullptr)
    return 0;
  const int after = c.at(from + static_cast<long>(std::strlen(name)) - 1);  // after <name
  if (after != '>' && after != '/' && (after < 0 || classOf(after) != kWhite) && after != '\n')
    return 0;
  for (long i = from + 1; i - from < kFormPartReach; ++i) {
    const int b = c.at(i);
    if (b < 0 || b <= 0x08)
      return 0;
    if (b == '<' && startsWithTag(c, i, name))
      return static_cast<size_t>(i - from);
  }
  return 0;
}

// `row`: the regular expressions of Perl follow its own keywords.
Measured measurePart(Cursor& c, long from, const LexForm& f, const Place& place,
                     const LanguageRow& row) {
  Measured m;
  long after = -1;
  switch (f.flags & kFormPart) {
    case kPartRegex:
      m.length = measureRegex(c, from, place, row.id);
      break;
    case kPartTemplate:
      after = afterTemplate(c, from, 0);
      m.length = after > 0 ? static_cast<size_t>(after - from) : 0;
      break;
    case kPartNestingQuote:
      after = afterNestingQuote(c, from, 0, row.id == kLangRuby);
      m.length = after > 0 ? static_cast<size_t>(after - from) : 0;
      break;
    case kPartEscape: {
      const int b = c.at(from + 1);
      m.length = b > 0x20 ? 2 : 0;
      break;
    }
    case kPartHereDoc:
      m = measureHereDoc(c, from, row.id == kLangShell);
      break;
    case kPartPerlQuote:
      m.length = measurePerlQuote(c, from, place);
      break;
    case kPartMarkupCode:
      m.length = measureMarkupCode(c, from);
      break;
    case kPartPercent:
      m.length = measurePercent(c, from, place);
      break;
    default:
      break;
  }
  return m;
}

// The form that opens at the byte last read, if any: directly, or after one of the row's string
// prefixes that begins there.
Opened findOpener(Cursor& c, const LanguageRow& row, const Place& place) {
  Opened o;
  const int first = c.at(-1);
  if ((first | 0x20) >= 'a' && (first | 0x20) <= 'z') {
    // A form that begins with letters (r"...", rb'...') has at most two before its quote: a
    // longer word, or one that no delimiter ends, opens nothing. Most words end here.
    long n = 0;
    while (n < 4 && c.at(n) >= 0 && classOf(c.at(n)) == kWord)
      ++n;
    if (n >= 2 || c.at(n) < 0 || classOf(c.at(n)) != kDelimiter)
      return o;
  }
  // Offsets (from the byte last read) at which a form may begin: 0, and behind each prefix
  // that begins here (b and br both begin br'...').
  size_t starts[4] = {0, 0, 0, 0};
  int startCount = 1;
  if (row.stringPrefixes != nullptr && classOf(first) == kWord && !place.afterName) {
    for (const char* p = row.stringPrefixes; *p != '\0' && startCount < 4; ++p) {
      if (*p != '?' || p[1] == '\0')
        continue;
      size_t n = 0;
      while (p[1 + n] != '?' && p[1 + n] != '\0')
        ++n;
      bool same = true;
      for (size_t i = 0; i < n && same; ++i) {
        int b = c.at(static_cast<long>(i) - 1);
        if (b >= 'a' && b <= 'z')
          b -= 'a' - 'A';
        same = b == static_cast<unsigned char>(p[1 + i]);
      }
      if (same)
        starts[startCount++] = n;
    }
  }
  for (int s = 0; s < startCount; ++s) {
    const size_t prefix = starts[s];
    const long from = static_cast<long>(prefix) - 1;
    for (const LexForm* f = row.forms; f->kind != kFormEnd; ++f) {
      if (prefix != 0 && f->kind != kFormString)
        continue;
      if (((f->flags & kFormWordStart) != 0 && !place.wordStart) ||
          ((f->flags & kFormNotAfterDollar) != 0 && place.afterDollar) ||
          ((f->flags & kFormLineStart) != 0 && !place.lineStart))
        continue;
      size_t n = 0;
      int level = -1;
      const bool pod = (f->flags & kFormPart) == kPartPod;
      const bool dataEnd = (f->flags & kFormPart) == kPartDataEnd;
      if ((f->flags & kFormPart) != 0 && !pod && !dataEnd) {
        // The opener as written first (<< of a here-document), then what the part measures.
        int noLevel = -1;
        if (matchAt(c, from, f->open, 0, 0, noLevel) == 0)
          continue;
        const Measured m = measurePart(c, from, *f, place, row);
        if (m.length == 0)
          continue;
        o.form = f;
        o.length = prefix + m.length;
        o.whole = true;
        o.bodyFrom = m.bodyFrom;
        o.bodyTo = m.bodyTo;
        return o;
      }
      if ((f->flags & kFormCharLiteral) != 0) {
        if ((prefix == 0 && place.afterName) || c.at(from) != static_cast<unsigned char>(*f->open))
          continue;
        n = charLiteralAt(c, from);
      } else {
        n = matchAt(c, from, f->open, f->level, f->minLevel, level);
        if (n != 0 && (f->flags & kFormLineStart) != 0) {
          // POD's opener is = and a word; the others stand alone before white space.
          const int after = c.at(from + static_cast<long>(n));
          if (pod ? !isAsciiLetter(after) : after >= 0 && classOf(after) > kWhite)
            n = 0;
        }
      }
      if (n != 0) {
        o.form = f;
        o.level = level;
        o.length = prefix + n;
        return o;
      }
    }
  }
  return o;
}

// Drops the form that opened at the byte last read (its opener `length` bytes long) and leaves
// current the byte that stands for it: a line break when it spanned lines, a space for a comment,
// else the byte after it; or the byte that stopped it (a line break, a binary byte, the end).
// True when the current byte is one read from the input, not one standing for the form.
bool dropForm(Cursor& c, const Opened& o) {
  const LexForm& f = *o.form;
  if (o.whole) {
    // Measured whole: its bytes are in the buffer, and only their line breaks count.
    bool spanned = false;
    for (size_t i = 1; i < o.length; ++i) {
      if (*c.next == '\n') {
        c.passLineBreak();
        spanned = true;
      } else {
        ++c.next;
      }
    }
    if (spanned) {
      c.byte = '\n';
      c.k = kLineBreak;
      return false;
    }
    if (f.kind == kFormComment) {
      c.byte = ' ';
      c.k = kWhite;
      return false;
    }
    c.read();
    return true;
  }
  c.next += o.length - 1;
  if ((f.flags & kFormPart) == kPartDataEnd) {
    // The rest of the input, up to a binary byte.
    bool spanned = false;
    for (;;) {
      skipLine(c);
      if (!c.have(1) || *c.next != '\n')
        break;
      c.passLineBreak();
      spanned = true;
    }
    if (spanned) {
      c.byte = '\n';
      c.k = kLineBreak;
      return false;
    }
    c.read();
    return true;
  }
  if (f.close[0] == '\0') {
    skipLine(c);
    c.read();
    return true;
  }
  if ((f.flags & kFormCharLiteral) != 0) {
    c.read();
    return true;
  }
  const Skipped s = skipForm(c, f, o.level);
  if (!s.closed) {
    c.read();
  } else if ((f.flags & kFormLineStart) != 0) {
    // The rest of the closer's line belongs to the comment.
    skipLine(c);
    c.read();
  } else if (s.spanned) {
    c.byte = '\n';
    c.k = kLineBreak;
    return false;
  } else if (f.kind == kFormComment) {
    c.byte = ' ';
    c.k = kWhite;
    return false;
  } else {
    c.read();
  }
  return true;
}

// A form kept in the line (comments with -m, strings with -g): its bytes are read as text, but
// only its closer, an escape or a nested opener counts inside it.
struct Kept {
  const LexForm* form = nullptr;
  int level = -1;
  int depth = 0;
  uint32_t line = 0;        // the line break count where it opened
  int64_t quietUntil = -1;  // bytes before this offset open and close nothing
};

// Looks at the delimiter last read (at offset `at`) inside a kept form.
void keptStep(Cursor& c, Kept& kept, int64_t at, bool lineStart) {
  const LexForm& f = *kept.form;
  const int b = c.at(-1);
  if ((f.flags & kFormBackslash) != 0 && b == '\\') {
    kept.quietUntil = at + 2;
    return;
  }
  if (f.close[0] == '\0')
    return;
  if ((f.flags & kFormNests) != 0 && b == static_cast<unsigned char>(f.open[0])) {
    int level = -1;
    const size_t n = matchAt(c, -1, f.open, f.level, f.minLevel, level);
    if (n != 0) {
      ++kept.depth;
      kept.quietUntil = at + static_cast<int64_t>(n);
      return;
    }
  }
  if (b != static_cast<unsigned char>(f.close[0]) ||
      ((f.flags & kFormLineStart) != 0 && !lineStart))
    return;
  int level = kept.level;
  size_t n = matchAt(c, -1, f.close, f.level, 0, level);
  if (n != 0 && (f.flags & kFormLineStart) != 0) {
    const int after = c.at(static_cast<long>(n) - 1);
    if (after >= 0 && classOf(after) > kWhite)
      n = 0;
  }
  if (n == 0)
    return;
  if ((f.flags & kFormDoubled) != 0) {
    int again = kept.level;
    if (matchAt(c, static_cast<long>(n) - 1, f.close, f.level, 0, again) != 0) {
      kept.quietUntil = at + 2 * static_cast<int64_t>(n);
      return;
    }
  }
  if (--kept.depth == 0)
    kept.form = nullptr;
  kept.quietUntil = at + static_cast<int64_t>(n);
}

// A form that quickDrop() may drop: one without level bytes that opens anywhere on a line.
bool isQuick(const LexForm& f) {
  return f.level == 0 && (f.flags & (kFormLineStart | kFormPart)) == 0 && f.kind != kFormText;
}

// Whether a form of this kind is dropped under the switches; text never is.
inline bool dropsKind(uint8_t kind, bool comments, bool strings) {
  return kind == kFormComment ? comments : kind == kFormString && strings;
}

// The listed forms of one file: the bytes at which one may open, and the one kept in the line.
struct FormState {
  FormState(const LanguageRow* row, bool comments, bool strings)
      : row(row), dropComments(comments), dropStrings(strings) {
    if (row == nullptr)
      return;
    quickFrom.fill(kNoQuick);
    for (const LexForm* f = row->forms; f->kind != kFormEnd; ++f) {
      const auto b = static_cast<unsigned char>(f->open[0]);
      opens[b] = true;
      const auto index = static_cast<size_t>(f - row->forms);
      if (quickFrom[b] == kNoQuick && classOf(b) == kDelimiter && index < 32)
        quickFrom[b] = static_cast<uint8_t>(index);
      // quickDrop() passes the common double-quoted strings of these parts, and tells a slash
      // that divides from one that may open a pattern.
      const bool quickPart =
          (f->flags & kFormPart) == kPartNestingQuote || (f->flags & kFormPart) == kPartRegex;
      if (index < 32 && (isQuick(*f) || quickPart) && dropsKind(f->kind, comments, strings))
        quickForms |= uint32_t{1} << index;
    }
    quickPrefixes = row->stringPrefixes != nullptr;
    for (const LexForm* f = row->forms; f->kind != kFormEnd; ++f)
      quickPrefixes = quickPrefixes && classOf(static_cast<unsigned char>(f->open[0])) != kWord;
    for (const char* p = row->stringPrefixes; p != nullptr && *p != '\0'; ++p) {
      if (*p != '?' && p[-1] == '?') {
        const auto b = static_cast<unsigned char>(*p);
        opens[b] = true;
        if (b >= 'A' && b <= 'Z')
          opens[b - 'A' + 'a'] = true;
      }
    }
  }

  const LanguageRow* row;
  bool dropComments;
  bool dropStrings;
  std::array<bool, 256> opens{};
  // Per delimiter byte, the first form (its index in the row) whose opener begins with it, or
  // kNoQuick; and per form, whether quickDrop() may drop it.
  static constexpr uint8_t kNoQuick = 0xFF;
  std::array<uint8_t, 256> quickFrom{};
  uint32_t quickForms = 0;
  bool quickPrefixes = false;  // the row has string prefixes and no opener that begins a word
  Kept kept;
  int64_t startPos = 0;  // where the file's first line begins
  // The lines of a here-document opened on a line before: they open nothing.
  int64_t hereFrom = 0;
  int64_t hereTo = 0;

  // True when the byte at `at` lies where nothing opens or closes.
  bool quietAt(int64_t at) const { return at < kept.quietUntil || (at >= hereFrom && at < hereTo); }
};

// Whether the `n` letters at `at`, in any case, are one of the string prefixes listed.
bool isPrefix(const char* prefixes, const unsigned char* at, long n) {
  for (const char* p = prefixes; *p != '\0'; ++p) {
    if (p[0] != '?' || p[1] == '\0')
      continue;
    long i = 0;
    while (i < n && p[1 + i] == static_cast<char>(at[i] & ~0x20))
      ++i;
    if (i == n && p[1 + n] == '?')
      return true;
  }
  return false;
}

inline bool isLetter(unsigned b) {
  return (b | 0x20) >= 'a' && (b | 0x20) <= 'z';
}

// Where a byte that begins a token stands, from the pending token (its class p).
[[gnu::noinline]] Place placeOf(int p, const char* pending, int lineLen, int tokLen,
                                bool lineStart) {
  const unsigned char first = tokLen != 0 ? static_cast<unsigned char>(pending[0]) : 0;
  Place place;
  place.before = pending - lineLen;
  // Pending white space is left out: where whole runs are taken, its bytes are not in the line.
  place.beforeLength = p == kWhite ? lineLen : lineLen + tokLen;
  place.wordStart = p == kWhite || p == kLineBreak ||
                    (p == kDelimiter && first != 0 && std::strchr(";&|()<>", first) != nullptr);
  place.afterName = p == kWord && tokLen != 0;
  place.afterDollar = place.afterName && pending[tokLen - 1] == '$';
  place.lineStart = lineStart;
  return place;
}

// What quickDrop() found.
struct Quick {
  enum Kind : uint8_t {
    kAsk,      // the general path has to look
    kNothing,  // nothing opens here
    kDropped,  // a form was dropped; the line goes on at `to`
    kComment,  // as kDropped, for a comment that stands as a space
  };
  Kind kind = kAsk;
  const unsigned char* to = nullptr;
};

// The length of the character literal whose quote is at `q`, as charLiteralAt() finds it; -1 when
// the buffer may end before it does.
[[gnu::noinline]] long charLiteralIn(const unsigned char* q, const unsigned char* end) {
  if (end - q < 14)
    return -1;
  const unsigned first = q[1];
  if (first == '\n' || first == '\'')
    return 0;
  if (first == '\\') {
    for (long j = 3; j <= 12; ++j) {
      if (q[j] == '\'')
        return j + 1;
      if (q[j] == '\n')
        return 0;
    }
    return 0;
  }
  const long width = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
  return q[1 + width] == '\'' ? width + 2 : 0;
}

// The text at `from` when it is `text` whole: its end, else nullptr; `unknown` is set when the
// buffer ends first.
inline const unsigned char* textAt(const unsigned char* from, const unsigned char* end,
                                   const char* text, bool& unknown) {
  for (; *text != '\0'; ++text, ++from) {
    if (from == end) {
      unknown = true;
      return nullptr;
    }
    if (*from != static_cast<unsigned char>(*text))
      return nullptr;
  }
  return from;
}

// Passes the inside and the closer of the form `f`, opened before `i`, for quickDrop(). Nesting and
// doubled closers (kGeneral) aside, most forms need only the closer's first byte, an escape and
// the line's end looked for.
template <bool kGeneral>
[[gnu::always_inline]] inline Quick passQuick(const LexForm& f, const unsigned char* i,
                                              const unsigned char* end) {
  const bool escapes = (f.flags & kFormBackslash) != 0;
  const bool nests = kGeneral && (f.flags & kFormNests) != 0;
  const auto closeFirst = static_cast<unsigned char>(f.close[0]);
  const auto openFirst = static_cast<unsigned char>(f.open[0]);
  int depth = 1;
  for (;;) {
#if defined(__SSE2__)
    {
      const __m128i closer = _mm_set1_epi8(static_cast<char>(closeFirst != 0 ? closeFirst : '\n'));
      const __m128i escape = _mm_set1_epi8(escapes ? '\\' : '\n');
      const __m128i opener = _mm_set1_epi8(static_cast<char>(nests ? openFirst : '\n'));
      while (end - i >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(i));
        __m128i m = _mm_or_si128(
            lineEndBytes(v), _mm_or_si128(_mm_cmpeq_epi8(v, closer), _mm_cmpeq_epi8(v, escape)));
        if (kGeneral)
          m = _mm_or_si128(m, _mm_cmpeq_epi8(v, opener));
        const int bits = maskOf(m);
        if (bits != 0) {
          i += __builtin_ctz(static_cast<unsigned>(bits));
          break;
        }
        i += 16;
      }
    }
#endif
    if (i == end)
      return {};
    const unsigned c = *i;
    if (c == '\n') {
      if ((f.flags & kFormLines) != 0 && closeFirst != 0)
        return {};
      return {Quick::kDropped, i};
    }
    if (c <= 0x08)
      return {};
    if (closeFirst == 0) {
      ++i;
      continue;
    }
    if (escapes && c == '\\') {
      if (end - i < 2 || i[1] == '\n' || i[1] <= 0x08)
        return {};
      i += 2;
      continue;
    }
    bool unknown = false;
    if (c == closeFirst) {
      if (const unsigned char* const j = textAt(i + 1, end, f.close + 1, unknown)) {
        if (kGeneral && (f.flags & kFormDoubled) != 0) {
          if (const unsigned char* const again = textAt(j, end, f.close, unknown)) {
            i = again;
            continue;
          }
          if (unknown)
            return {};
        }
        if (!kGeneral || --depth == 0) {
          if (f.kind == kFormComment)
            return {Quick::kComment, j};
          return j != end && classOf(*j) > kBinary ? Quick{Quick::kDropped, j} : Quick{};
        }
        i = j;
        continue;
      }
      if (unknown)
        return {};
    }
    if (nests && c == openFirst) {
      if (const unsigned char* const j = textAt(i + 1, end, f.open + 1, unknown)) {
        ++depth;
        i = j;
        continue;
      }
      if (unknown)
        return {};
    }
    ++i;
  }
}

// The rare forms stay out of the plain loop's code, which the common ones share.
[[gnu::noinline]] Quick passNested(const LexForm& f, const unsigned char* i,
                                   const unsigned char* end) {
  return passQuick<true>(f, i, end);
}

// passQuick() for a double-quoted string whose $(...), ${...} and `...` (shell) or #{...} (Ruby)
// hold code: most strings hold none and end on their line. Where one may begin, the general path
// measures the string.
[[gnu::noinline]] Quick passNestingQuote(const unsigned char* i, const unsigned char* end,
                                         bool ruby) {
  const unsigned char code = ruby ? '#' : '$';
  const unsigned char command = ruby ? '#' : '`';
  for (;;) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i escape = _mm_set1_epi8('\\');
    const __m128i codeBytes = _mm_set1_epi8(static_cast<char>(code));
    const __m128i commandBytes = _mm_set1_epi8(static_cast<char>(command));
    while (end - i >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(i));
      const __m128i m = _mm_or_si128(
          _mm_or_si128(lineEndBytes(v), _mm_cmpeq_epi8(v, quote)),
          _mm_or_si128(_mm_cmpeq_epi8(v, escape), _mm_or_si128(_mm_cmpeq_epi8(v, codeBytes),
                                                               _mm_cmpeq_epi8(v, commandBytes))));
      const int bits = maskOf(m);
      if (bits != 0) {
        i += __builtin_ctz(static_cast<unsigned>(bits));
        break;
      }
      i += 16;
    }
#endif
    if (i == end)
      return {};
    const unsigned c = *i;
    if (c == '\\') {
      if (end - i < 2 || i[1] == '\n' || i[1] <= 0x08)
        return {};
      i += 2;
      continue;
    }
    if (c == '"') {
      ++i;
      return i != end && classOf(*i) > kBinary ? Quick{Quick::kDropped, i} : Quick{};
    }
    if (c == '\n' || c <= 0x08 || c == code || c == command)
      return {};
    ++i;
  }
}

// Looks at a byte where a token begins, `at`, as findOpener() and dropForm() would, without the
// Cursor, for a dropped form that ends on its line within the buffer: most strings and comments of
// most code. `at` is a delimiter or a letter that may begin a string prefix. The general path
// stays for forms that span lines, for what meets a binary byte or the buffer's end, and for the
// forms of other kinds (level bytes, line starts). Inlined into the plain loop, like the common
// pass: a call per string or comment costs more than most of them take to pass.
[[gnu::always_inline]] inline Quick quickDrop(const FormState& s, const unsigned char* at,
                                              const unsigned char* end, int p, const char* pending,
                                              int lineLen, int tokLen, bool lineStart) {
  const bool afterName = p == kWord && tokLen != 0;
  unsigned b = *at;
  bool prefixed = false;
  if (isLetter(b)) {
    // A longer word, or one that no delimiter ends, opens nothing.
    long n = 1;
    while (n < 3 && at + n != end && isLetter(at[n]))
      ++n;
    if (!s.quickPrefixes || afterName || n > 2 || at + n == end ||
        !isPrefix(s.row->stringPrefixes, at, n))
      return {};
    at += n;
    b = *at;
    prefixed = true;
  }
  if (s.quickFrom[b] == FormState::kNoQuick)
    return {};
  const LexForm* const forms = s.row->forms;
  for (const LexForm* f = forms + s.quickFrom[b]; f->kind != kFormEnd; ++f) {
    if (static_cast<unsigned char>(f->open[0]) != b || (prefixed && f->kind != kFormString))
      continue;
    const auto index = static_cast<unsigned>(f - forms);
    if (index >= 32 || (s.quickForms >> index & 1u) == 0)
      return {};
    if ((f->flags & (kFormWordStart | kFormNotAfterDollar)) != 0) {
      const Place place = placeOf(p, pending, lineLen, tokLen, lineStart);
      if (((f->flags & kFormWordStart) != 0 && !place.wordStart) ||
          ((f->flags & kFormNotAfterDollar) != 0 && place.afterDollar))
        continue;
    }
    if ((f->flags & kFormPart) == kPartRegex) {
      // What measureRegex() looks at first: where no value may begin, the slash divides.
      if (prefixed || at + 1 == end)
        return {};
      const unsigned second = at[1];
      const uint8_t id = s.row->id;
      if (second == '*' || (second == '/' && id != kLangPerl) ||
          !valueMayBegin(placeOf(p, pending, lineLen, tokLen, lineStart), id))
        continue;
      return {};
    }
    const unsigned char* i = at + 1;
    if ((f->flags & kFormPart) == kPartNestingQuote)
      return passNestingQuote(i, end, s.row->id == kLangRuby);
    if ((f->flags & kFormCharLiteral) != 0) {
      if (!prefixed && afterName)
        continue;
      const long n = charLiteralIn(at, end);
      if (n < 0)
        return {};
      if (n == 0)
        continue;
      i = at + n;
      return classOf(*i) > kBinary ? Quick{Quick::kDropped, i} : Quick{};
    }
    const char* o = f->open + 1;
    for (; *o != '\0' && i != end && *i == static_cast<unsigned char>(*o); ++o, ++i) {
    }
    if (*o != '\0') {
      if (i == end)
        return {};
      continue;
    }
    return (f->flags & (kFormNests | kFormDoubled)) != 0 ? passNested(*f, i, end)
                                                         : passQuick<false>(*f, i, end);
  }
  return {Quick::kNothing, nullptr};
}

// Looks at the current byte, one that may begin a token, for the listed forms: an opener, or
// inside a kept form its closer. `pending` is the pending token. True when a form was dropped
// and another byte is current.
[[gnu::noinline]] bool formStep(Cursor& c, FormState& s, int p, const char* pending, int lineLen,
                                int tokLen) {
  Kept& kept = s.kept;
  const int64_t at = c.stream.positionAt(c.next) - 1;
  if (kept.form != nullptr && (kept.form->flags & kFormLines) == 0 && c.lineCounter != kept.line)
    kept.form = nullptr;  // it ended at its line break
  if (s.quietAt(at))
    return false;
  const bool lineStart = p == kLineBreak || at == s.startPos;
  if (kept.form != nullptr) {
    if (c.k == kDelimiter)
      keptStep(c, kept, at, lineStart);
    return false;
  }
  if (!s.opens[static_cast<unsigned>(c.byte)])
    return false;
  const Opened o = findOpener(c, *s.row, placeOf(p, pending, lineLen, tokLen, lineStart));
  if (o.form == nullptr)
    return false;
  if (dropsKind(o.form->kind, s.dropComments, s.dropStrings)) {
    dropForm(c, o);
    return true;
  }
  kept.quietUntil = at + static_cast<int64_t>(o.length);
  if (o.bodyTo > o.bodyFrom) {
    s.hereFrom = at + o.bodyFrom;
    s.hereTo = at + o.bodyTo;
  }
  // A character literal, or a form a part measured, is whole already; its bytes only must open
  // nothing.
  if ((o.form->flags & kFormCharLiteral) == 0 && !o.whole) {
    kept.form = o.form;
    kept.level = o.level;
    kept.depth = 1;
    kept.line = c.lineCounter;
  }
  return false;
}

// Lines that hold no opener, most lines of most code, are normalized whole from the class masks
// of their bytes instead of token by token: their white space dropped (one space left between two
// words) or kept, their letters upper-cased when the language folds case. A line qualifies when it
// lies whole in the buffer, holds no binary byte, is far below the length limits, and holds none
// of the bytes (or pairs of bytes) without which no comment or string of the file can open.

inline int classAt(unsigned char b) {
  return kPlainTable[b + 1u] >> 8;
}

// Per byte: 1 for a word byte, 2 for white space other than a line break.
constexpr std::array<uint8_t, 256> kWordWhite = [] {
  std::array<uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b)
    t[b] = classOf(b) == kWord ? 1 : classOf(b) == kWhite ? 2 : 0;
  return t;
}();

[[maybe_unused]] inline unsigned char upperByte(unsigned char b) {
  return b >= 'a' && b <= 'z' ? static_cast<unsigned char>(b - 'a' + 'A') : b;
}

#if defined(FMAT_SHUFFLES)
// True when the processor has the byte shuffles and bit counts the squeeze below uses.
bool haveShuffles() {
  static const bool have = __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
  return have;
}

// Word bits of the 64 bytes at `base`, looked up by nibble: a byte is a word byte when the entries
// for its low and its high nibble share a bit.
[[gnu::target("ssse3")]] uint64_t wordBitsShuffled(const unsigned char* base) {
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
constexpr PackTable kPack;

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
    if (oneLetter_.count + firstOfTwo_.count != 0)
      stop |= wordStartStops(base, low);
    if (w.limit < 64)
      stop |= ~uint64_t{0} << w.limit;
    w.stop = stop;
    w.low = low;
#if defined(FMAT_SHUFFLES)
    if (shuffles_)
      w.word = wordBitsShuffled(base);
#endif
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
  // before it may end no word.
  [[gnu::noinline]] uint64_t wordStartStops(const unsigned char* base, uint64_t low) const {
    uint64_t word = 0;
#if defined(__SSE2__)
    __m128i v[4];
    for (int i = 0; i < 4; ++i) {
      v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + 16 * i));
      word |= static_cast<uint64_t>(static_cast<unsigned>(maskOf(wordBytes(v[i])))) << (16 * i);
    }
    const auto& bytes = v;
#else
    for (int i = 0; i < 64; ++i)
      word |= static_cast<uint64_t>(classOf(base[i]) == kWord) << i;
    const unsigned char* const bytes = base;
#endif
    const uint64_t starts = word & ~(word << 1);
    const uint64_t top = uint64_t{1} << 63;
    const uint64_t delimiter = ~word & ~low;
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
uint64_t whiteBits(const unsigned char* s) {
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
int squeezedRun(const unsigned char* s, long n, uint64_t white, unsigned spaced, char* out) {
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
int copiedRun(const unsigned char* s, long n, char* out) {
  if (n > 0)
    copyRun<kFold>(s, out, n);
  return static_cast<int>(n);
}

// The plain-line test of a file: the design's switches name the openers of its token rules; a
// listed form stops a line at the first byte it needs that is not a letter (a prefix or leading
// letters may stand in front of it), or at its first two bytes where both are fixed.
PlainLines plainLinesOf(const LanguageRow* formsRow, bool doubleQuoted, bool singleQuotes,
                        bool slashes, bool slashStar, bool braceParenStar) {
  PlainLines plain;
  if (doubleQuoted)
    plain.add('"');
  if (singleQuotes)
    plain.add('\'');
  if (slashes)
    plain.add('/', '/');
  if (slashStar)
    plain.add('/', '*');
  if (braceParenStar) {
    plain.add('{');
    plain.add('(', '*');
  }
  if (formsRow == nullptr)
    return plain;
  for (const LexForm* f = formsRow->forms; f->kind != kFormEnd; ++f) {
    const auto* open = reinterpret_cast<const unsigned char*>(f->open);
    if ((f->flags & kFormLineStart) != 0 && f->kind == kFormComment) {
      plain.addLineStart(open[0]);
      continue;
    }
    // A level byte that may stand for no byte at all is not needed.
    auto fixed = [&](size_t i) {
      return open[i] != '\0' && !(f->level != 0 && open[i] == static_cast<unsigned char>(f->level));
    };
    size_t i = 0;
    while (open[i] != '\0' && (((open[i] | 0x20) >= 'a' && (open[i] | 0x20) <= 'z') ||
                               (f->level != 0 && f->minLevel == 0 && !fixed(i))))
      ++i;
    if (open[i] == '\0' && (f->flags & kFormPart) == kPartPerlQuote) {
      for (const std::string_view name : kPerlQuoteNames) {
        if (static_cast<unsigned char>(name[0]) == open[0])
          plain.addWordStart(name);
      }
      continue;
    }
    if (open[i] == '\0') {
      plain.disable();
      return plain;
    }
    if (i == 0 && fixed(0) && fixed(1))
      plain.add(open[0], open[1]);
    else
      plain.add(open[i]);
  }
  return plain;
}

bool hasForm(const LanguageRow* row, uint8_t kind, const char* open) {
  if (row == nullptr)
    return false;
  for (const LexForm* f = row->forms; f->kind != kFormEnd; ++f) {
    if (f->kind == kind && std::strcmp(f->open, open) == 0)
      return true;
  }
  return false;
}

}  // namespace

namespace {

int32_t normalize(const Settings& settings, uint8_t language, BasicRingBuffer& sink,
                  SourceStream& stream, PlainRuns runs) {
  const bool plainRuns = runs != PlainRuns::kNone;
  // Lexical switches, fixed for the whole file, from the language's row. A language of the
  // design's token rules has a switch per opener it knows; an identifier no row holds has none.
  const LanguageRow* const row = languageRow(language);
  const bool generic = row != nullptr && row->rules == kRulesForms;
  const LanguageRow* const tokenRow = generic ? nullptr : row;
  const bool comments = settings.ignoreComments != 0;
  const bool strings = settings.ignoreStrings != 0;
  const bool slashStar = comments && hasForm(tokenRow, kFormComment, "/*");
  const bool doubleSlash = comments && hasForm(tokenRow, kFormComment, "//");
  const bool braceParenStar = comments && hasForm(tokenRow, kFormComment, "{");
  const bool quoteComments = comments && hasForm(tokenRow, kFormComment, "'");
  const bool doubleQuoted = strings && hasForm(tokenRow, kFormString, "\"");
  const bool singleQuoted = strings && hasForm(tokenRow, kFormString, "'");
  const bool compress = settings.compressWhiteSpace != 0;
  bool tickDelimits = false;
  for (const LexForm* f = generic ? row->forms : nullptr; f != nullptr && f->kind != kFormEnd; ++f)
    tickDelimits = tickDelimits || (f->flags & kFormPart) == kPartTemplate;
  const uint16_t* const table = row != nullptr && row->foldCase ? kFoldTable.data()
                                : tickDelimits                  ? kTickTable.data()
                                                                : kPlainTable.data();
#if defined(__SSE2__)
  const int lastOfUnderscore = tickDelimits ? 0x5F : 0x60;
#endif

  FormState forms(generic ? row : nullptr, comments, strings);
  PlainLines plain =
      plainLinesOf(generic ? row : nullptr, doubleQuoted, singleQuoted || quoteComments,
                   doubleSlash, slashStar, braceParenStar);
#if defined(FMAT_SHUFFLES)
  plain.useShuffles(runs == PlainRuns::kBest && compress && haveShuffles());
#endif
  const bool fold = table == kFoldTable.data();
  // An opener that may begin with a word (a prefix, r"...", r#"...") is the token machine's to see
  // from the start of that word: a plain run before it gives back its word bytes, and the level
  // bytes of such an opener.
  bool backUp = false;
  std::array<bool, 256> backOver{};
  if (generic) {
    backUp = row->stringPrefixes != nullptr;
    for (const LexForm* f = row->forms; f->kind != kFormEnd; ++f) {
      if (classOf(static_cast<unsigned char>(f->open[0])) == kWord) {
        backUp = true;
        if (f->level != 0)
          backOver[static_cast<unsigned char>(f->level)] = true;
      }
    }
    for (int b = 0; b < 256; ++b)
      backOver[b] = backOver[b] || classOf(b) == kWord;
  }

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
  forms.startPos = nextLineStartPos;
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
      // loop below would, up to a line break, after which the blocks above go on; at the end of
      // the buffer, reads the next byte as before.
      bool passedLineBreak = false;
      while (next != end) {
        const unsigned e = table[*next + 1u];
        const int c = static_cast<int>(e >> 8);
        const int b = static_cast<int>(e & 0xFFu);
        if (c <= kBinary || (prev == x && b == y))
          break;
        ++next;
        prev = b;
        if (c == kLineBreak) {
          replacement = '\n';
          ++lineCounter;
          nextLineStartPos = stream.positionAt(next);
          passedLineBreak = true;
          break;
        }
      }
      if (passedLineBreak)
        continue;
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

  // Set when a comment or string was skipped: the rest of its line may be plain.
  bool resume = false;
  // Set when the plain runs leave a current byte that no read gave (one standing for a form).
  bool currentKept = false;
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
        const int m = maskOf(k == kWord ? wordBytes(v, lastOfUnderscore) : whiteBytes(v));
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

    if (generic && (k == kDelimiter || k == kWord) &&
        (forms.kept.form != nullptr || forms.opens[static_cast<unsigned>(byte)])) {
      // Only a byte that may begin a token gets this far: a word byte that continues a word took
      // the path above. The state goes over by value, so that the main loop's stays in registers.
      Cursor c{stream, table, next, end, lineCounter, nextLineStartPos, byte, k};
      const bool dropped = formStep(c, forms, p, line + lineLen, lineLen, tokLen);
      next = c.next;
      end = c.end;
      lineCounter = c.lineCounter;
      nextLineStartPos = c.nextLineStartPos;
      byte = c.byte;
      k = c.k;
      // A dropped form leaves another byte current, which is examined afresh.
      if (dropped) {
        resume = true;
        continue;
      }
    }

    if (k == kDelimiter) {
      // Step 2, opener dispatch. Whatever a skip leaves current goes straight to the class logic.
      switch (byte) {
        case '"':
          if (doubleQuoted) {
            skipTo('"', kWhite, -1);
            resume = true;
          }
          break;
        case '\'':
          if (singleQuoted) {
            skipTo('\'', kWhite, -1);
            resume = true;
          } else if (quoteComments) {
            skipTo(-1, kWhite, -1);
            resume = true;
          }
          break;
        case '/':
          if (doubleSlash && tokenIs('/')) {
            tokLen = 0;  // p and q stay
            skipTo(-1, kWhite, -1);
            resume = true;
          }
          break;
        case '*':
          if (slashStar && tokenIs('/')) {
            tokLen = 0;
            skipBlock('*', '/');
            resume = true;
          } else if (braceParenStar && tokenIs('(')) {
            tokLen = 0;
            skipBlock('*', ')');
            resume = true;
          }
          break;
        case '{':
          if (braceParenStar) {
            skipTo('}', kLineBreak, ' ');
            resume = true;
          }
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

    // The plain runs from here are taken whole, each as the token machine would have built it:
    // whole lines after a line break, and the rest of a line after a comment or string. The loop
    // walks the buffer itself and leaves the first byte it does not take to read() again.
    if (plainRuns && (p == kLineBreak || resume) && k > kBinary && p > kBinary && q > kBinary &&
        (!generic ||
         (forms.kept.form == nullptr && stream.positionAt(next - 1) >= forms.kept.quietUntil))) {
      resume = false;
      --next;
      if (k == kLineBreak)
        --lineCounter;
      PlainLines::Window window;
      // Looks at a stop of the plain run, `at`, where a token begins (the pending one complete)
      // as formStep() would. A form that opens there and is dropped is passed over: the loop goes
      // on at the byte after it, unless that byte stands for the form or ends the input
      // (stoppedByForm: it is current then). Otherwise nothing changes but where the buffer lies,
      // and the byte is either plain after all or the token machine's.
      enum { kDropped, kPlain, kMachine };
      bool stoppedByForm = false;
      // Inlined, so that the loop's state stays in registers.
      auto dropInLoop = [&](const unsigned char* at) __attribute__((always_inline)) {
        const unsigned e = table[*at + 1u];
        const int atClass = static_cast<int>(e >> 8);
        const int atByte = static_cast<int>(e & 0xFFu);
        const int64_t atPos = stream.positionAt(at);
        // A word byte that goes on the pending word begins no token: the machine's to read (a
        // back quote after a name where it is a word byte, a run that could not back over it).
        if ((atClass != kDelimiter && atClass != kWord) || (atClass == kWord && p == kWord) ||
            forms.kept.form != nullptr || forms.quietAt(atPos))
          return kMachine;
        if (!forms.opens[atByte])
          return kPlain;
        const bool lineStart = p == kLineBreak || atPos == forms.startPos;
        const Quick quick =
            quickDrop(forms, at, end, p, line + lineLen, lineLen, tokLen, lineStart);
        if (quick.kind == Quick::kNothing)
          return kPlain;
        if (quick.kind != Quick::kAsk) {
          next = quick.to;
          if (quick.kind == Quick::kComment) {
            byte = ' ';
            k = kWhite;
            stoppedByForm = true;
          }
          return kDropped;
        }
        const uint32_t generation = stream.generation();
        Cursor c{stream, table, at + 1, end, lineCounter, nextLineStartPos, atByte, atClass};
        const Opened o =
            findOpener(c, *row, placeOf(p, line + lineLen, lineLen, tokLen, lineStart));
        bool dropped = false;
        bool real = true;
        if (o.form != nullptr && dropsKind(o.form->kind, comments, strings)) {
          real = dropForm(c, o);
          dropped = true;
        }
        if (stream.generation() != generation)
          window = PlainLines::Window();
        end = c.end;
        if (!dropped) {
          next = c.next - 1;  // the same byte, where the buffer now holds it
          return o.form == nullptr ? kPlain : kMachine;
        }
        next = c.next;
        lineCounter = c.lineCounter;
        nextLineStartPos = c.nextLineStartPos;
        byte = c.byte;
        k = c.k;
        if (!real || k <= kBinary) {
          stoppedByForm = true;
          return kDropped;
        }
        // Not read after all: the loop takes the byte from here.
        --next;
        if (k == kLineBreak)
          --lineCounter;
        return kDropped;
      };
      // A stop at which nothing opened: the next run takes it as a plain byte.
      const unsigned char* passed = nullptr;
      while (next != end) {
        const unsigned char* const s = next;
        uint64_t white = 0;
        uint64_t word = 0;
        bool masksWhole = false;
        const bool passFirst = s == passed;
        const long stop = passFirst ? plain.stopPast(window, s, end, white, word, masksWhole)
                          : p == kLineBreak && plain.opensAtLineStart(*s)
                              ? 0
                              : plain.stopAt(window, s, end, white, word, masksWhole);
        if (stop < 0)
          break;
        const bool lineBreak = s[stop] == '\n';
        long n = stop;
        if (!lineBreak && backUp) {
          while (n > (passFirst ? 1 : 0) && backOver[s[n - 1]])
            --n;
        }
        // An empty run: the stop, or the word before it, begins the next token right away. A
        // word that goes on is the machine's.
        const bool empty = n == 0 && !lineBreak;
        if (empty && (!generic || (p == kWord && classAt(*s) == kWord)))
          break;
        // A pending delimiter and the run's first byte may be a pair of the token rules.
        if (!generic && p == kDelimiter && tokLen == 1 &&
            plain.isPair(static_cast<unsigned char>(line[lineLen]), *s))
          break;
        if (empty) {
          // Nothing to take: at a line's start the pending line break waits for a byte.
        } else if (p == kLineBreak) {
          // The first byte of a line completes the pending one.
          sink.addLine(lineNo, linePos, lineLen, line);
          lineNo = followNo;
          linePos = followPos;
          lineLen = 0;
          tokLen = 0;
        } else if (lineLen + tokLen + n > PlainLines::kMaxLength) {
          break;
        }
        const bool wholeToBreak = lineBreak && n == stop;
        if (n != 0) {
          // Where the run's text goes: behind the pending token, which it completes, or, for
          // pending white space that is dropped, in its place.
          const bool dropWhite = p == kWhite && compress;
          const int out = dropWhite ? lineLen : lineLen + tokLen;
          int written;
          if (compress) {
            const unsigned spaced =
                (dropWhite && q == kWord) || (p == kWord && classAt(s[0]) == kWhite) ? 1u : 0u;
#if defined(FMAT_SHUFFLES)
            if (masksWhole && plain.shuffles()) {
              written = fold ? squeezedRunShuffled<true>(s, n, white, word, spaced, line + out)
                             : squeezedRunShuffled<false>(s, n, white, word, spaced, line + out);
            } else
#endif
            {
              written = fold ? squeezedRun<true>(s, n, white, spaced, line + out)
                             : squeezedRun<false>(s, n, white, spaced, line + out);
            }
          } else {
            written = fold ? copiedRun<true>(s, n, line + out) : copiedRun<false>(s, n, line + out);
          }
          const int total = out + written;
          const int c = classAt(s[n - 1]);
          if (wholeToBreak) {
            // The line break that follows completes the run's last token as well.
            lineLen = total;
            tokLen = 0;
          } else {
            // The run's last token becomes the pending one.
            long from = n - 1;
            if (c != kDelimiter) {
              while (from > 0 && classAt(s[from - 1]) == c)
                --from;
            }
            if (from == 0 && c == p && c != kDelimiter) {
              tokLen += static_cast<int>(n);  // the pending token goes on; lineLen and q stay
            } else {
              q = from > 0 ? classAt(s[from - 1]) : p;
              tokLen = static_cast<int>(n - from);
              lineLen = c == kWhite && compress ? total : total - tokLen;
            }
          }
          p = c;
          // Pending white space that is dropped is never written, but the pair openers look at
          // the pending token's first byte: it has to be white, not what a packing left there.
          if (p == kWhite && compress)
            line[lineLen] = ' ';
        }
        if (!wholeToBreak) {
          next = s + n;
          // A comment or string of the listed forms that opens here and is dropped is passed
          // over in the loop, as formStep() would: the pending token stays, and the byte after
          // it is looked at afresh.
          if (!generic)
            break;
          const int seen = dropInLoop(next);
          // After a backed-over word the machine looks at its stop: nothing opened at the word.
          if (seen == kMachine || (seen == kPlain && n != stop))
            break;
          if (seen == kPlain) {
            passed = next;
            continue;
          }
          if (stoppedByForm) {
            currentKept = true;
            break;
          }
          // A form that ends in a word byte (`...` in Perl) leaves a token beginning after it,
          // where the window's masks see the rest of a word: they are taken afresh from there.
          if (plain.hasWordStarts() && classAt(next[-1]) == kWord)
            window = PlainLines::Window();
          continue;
        }
        // The line break: the pending token joins the line (dropped white space aside), and the
        // break becomes the pending token.
        if (!(p == kWhite && compress))
          lineLen += tokLen;
        next = s + n + 1;
        ++lineCounter;
        nextLineStartPos = stream.positionAt(next);
        followNo = static_cast<int32_t>(lineCounter + 1u);
        followPos = nextLineStartPos;
        line[lineLen] = '\n';
        tokLen = 1;
        q = p;
        p = kLineBreak;
      }
      if (currentKept) {
        currentKept = false;
        resume = true;
      } else {
        read();
      }
    }
  }

  // The stream stays open, positioned after the last byte read. (An exception from the sink
  // leaves its position behind; the caller then only closes it.)
  stream.setNext(next);
  return result;
}

}  // namespace

int32_t normalizeFile(const Settings& settings, uint8_t language, BasicRingBuffer& sink,
                      SourceStream& stream) {
  return normalize(settings, language, sink, stream, PlainRuns::kBest);
}

int32_t normalizeFileWith(PlainRuns runs, const Settings& settings, uint8_t language,
                          BasicRingBuffer& sink, SourceStream& stream) {
  return normalize(settings, language, sink, stream, runs);
}
