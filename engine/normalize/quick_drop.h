// The quick pass of the forms machine: a comment or string that opens where a plain run stops and
// ends on its line within the buffer, dropped without the Cursor. It is inlined into the plain-run
// loop; the forms machine stays for everything else.
#pragma once

#include <cstdint>

#include "config/languages.h"
#include "engine/normalize/byte_classes.h"
#include "engine/normalize/form_machine.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lex {

// Whether the `n` letters at `at`, in any case, are one of the string prefixes listed.
inline bool isPrefix(const char* prefixes, const unsigned char* at, long n) {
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

// Whether the tag whose < is at `at` may be <style or <script, the only ones whose content is
// code; -1 when the buffer ends first.
inline int mayBeCodeTag(const unsigned char* at, const unsigned char* end) {
  if (end - at < 8)
    return -1;
  const unsigned s = at[1] | 0x20u;
  const unsigned t = at[2] | 0x20u;
  return s == 's' && (t == 't' || t == 'c') ? 1 : 0;
}

// False when the opener of `f`, one with a level byte, cannot begin at `at`: a byte before its run
// of level bytes differs (the -- of a line comment where --[[ opens a long one).
inline bool levelOpenerMayBeAt(const LexForm& f, const unsigned char* at,
                               const unsigned char* end) {
  for (const char* o = f.open; *o != '\0' && *o != f.level; ++o, ++at) {
    if (at == end)
      return true;
    if (*at != static_cast<unsigned char>(*o))
      return false;
  }
  return true;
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
[[gnu::noinline]] inline long charLiteralIn(const unsigned char* q, const unsigned char* end) {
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
  for (long j = 2; j <= width; ++j) {
    if (q[j] == '\n' || q[j] <= 0x08)
      return 0;
  }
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

// The line break that ends the comment whose text begins at `i`: nullptr when a binary byte or
// the buffer's end comes first, which the general path looks at.
inline const unsigned char* lineEndOf(const unsigned char* i, const unsigned char* end) {
#if defined(__SSE2__)
  while (end - i >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(i));
    const int bits = maskOf(lineEndBytes(v));
    if (bits != 0) {
      i += __builtin_ctz(static_cast<unsigned>(bits));
      return *i == '\n' ? i : nullptr;
    }
    i += 16;
  }
#endif
  for (; i != end; ++i) {
    if (*i == '\n')
      return i;
    if (*i <= 0x08)
      return nullptr;
  }
  return nullptr;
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
[[gnu::noinline]] inline Quick passNested(const LexForm& f, const unsigned char* i,
                                          const unsigned char* end) {
  return passQuick<true>(f, i, end);
}

// passQuick() for a double-quoted string whose $(...), ${...} and `...` (shell) or #{...} (Ruby)
// hold code: most strings hold none and end on their line. Where one may begin, the general path
// measures the string.
[[gnu::noinline]] inline Quick passNestingQuote(const unsigned char* i, const unsigned char* end,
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
    // A $ or # that no bracket follows ("$x", "#1") is a byte of the string like any other.
    if (c == code && end - i >= 2 && i[1] != '{' && (ruby || i[1] != '(')) {
      ++i;
      continue;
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
    if (static_cast<unsigned char>(f->open[0]) != b || (prefixed && f->kind != kFormString) ||
        (f->level != 0 && !levelOpenerMayBeAt(*f, at, end)))
      continue;
    if ((f->flags & kFormPart) == kPartMarkupCode) {
      const int code = mayBeCodeTag(at, end);
      if (code == 0)
        continue;  // a tag like any other: markup
      return {};
    }
    const auto index = static_cast<unsigned>(f - forms);
    if (index >= 32 || (s.quickForms >> index & 1u) == 0)
      return {};
    if (((f->flags & kFormWordStart) != 0 && !wordMayStart(p, pending, tokLen)) ||
        ((f->flags & kFormNotAfterDollar) != 0 && afterDollar(p, pending, tokLen)) ||
        ((f->flags & kFormFirstOnLine) != 0 && !firstOnLine(p, lineLen, lineStart)))
      continue;
    if ((f->flags & kFormPart) == kPartRegex) {
      // What measureRegex() looks at first: where no value may begin, the slash divides.
      if (prefixed || at + 1 == end)
        return {};
      const unsigned second = at[1];
      const uint8_t id = s.row->id;
      if (second == '*' || (second == '/' && id != kLangPerl && id != kLangRuby) ||
          !valueMayBegin(placeOf(p, pending, lineLen, tokLen, lineStart), id,
                         static_cast<int>(second)))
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

}  // namespace lex
