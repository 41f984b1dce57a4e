#include "engine/normalize/form_machine.h"

#include <cstring>

namespace lex {

namespace {

// The longest run of a level byte an opener may hold (r###"...), far beyond any real source.
constexpr int kMaxLevel = 255;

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
  // The bytes a lead byte promises stay on the line: a literal that took a line break would pass it
  // uncounted, and one that took a binary byte would hide it.
  for (long j = 2; j <= width; ++j) {
    const int b = c.at(from + j);
    if (b == '\n' || (b >= 0 && b <= 0x08))
      return 0;
  }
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

}  // namespace

// The form that opens at the byte last read, if any: directly, or after one of the row's string
// prefixes that begins there.
Opened findOpener(Cursor& c, const LanguageRow& row, const Place& place) {
  Opened o;
  const int first = c.at(-1);
  if ((first | 0x20) >= 'a' && (first | 0x20) <= 'z') {
    // A form that begins with letters (r"...", rb'...') has at most two before its quote: a
    // longer word, or one that no delimiter ends, opens nothing. Most words end here. Perl's
    // quote-like operators may take a dollar sign as their delimiter, or a bracket after white
    // space.
    const bool perl = row.id == kLangPerl;
    long n = 0;
    while (n < 4 && c.at(n) >= 0 && classOf(c.at(n)) == kWord && !(perl && c.at(n) == '$'))
      ++n;
    if (n >= 2 || c.at(n) < 0)
      return o;
    const int k = classOf(c.at(n));
    if (k != kDelimiter && !(perl && (k == kWhite || c.at(n) == '$')))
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
          ((f->flags & kFormLineStart) != 0 && !place.lineStart) ||
          ((f->flags & kFormFirstOnLine) != 0 && !place.firstOnLine))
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
        o.goesOn = m.goesOn;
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

RunForms runFormsOf(const LanguageRow& row, bool comments, bool strings) {
  std::array<int, 256> forms{};
  RunForms run;
  for (const LexForm* f = row.forms; f->kind != kFormEnd; ++f) {
    const auto b = static_cast<unsigned char>(f->open[0]);
    ++forms[b];
    const auto index = static_cast<size_t>(f - row.forms);
    run.kind[b] = kNoRunForm;
    if (f->open[1] != '\0' || f->level != 0 || classOf(b) != kDelimiter || index > 0xFF)
      continue;
    run.index[b] = static_cast<uint8_t>(index);
    const bool lineComment = f->kind == kFormComment && f->close[0] == '\0' && comments;
    if (lineComment && f->flags == 0)
      run.kind[b] = kLineCommentAnywhere;
    else if (lineComment && f->flags == kFormWordStart)
      run.kind[b] = kLineCommentAtWordStart;
    else if (!dropsKind(f->kind, comments, strings) &&
             (f->flags & ~(kFormBackslash | kFormDoubled)) == 0)
      run.kind[b] = kKeptOnLine;
  }
  for (int b = 0; b < 256; ++b) {
    if (forms[b] != 1)
      run.kind[b] = kNoRunForm;
  }
  return run;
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
// Where a byte that begins a token stands, from the pending token (its class p).
[[gnu::noinline]] Place placeOf(int p, const char* pending, int lineLen, int tokLen,
                                bool lineStart) {
  Place place;
  place.before = pending - lineLen;
  // Pending white space is left out: where whole runs are taken, its bytes are not in the line.
  place.beforeLength = p == kWhite ? lineLen : lineLen + tokLen;
  place.wordStart = wordMayStart(p, pending, tokLen);
  place.afterWhite = p == kWhite || p == kLineBreak;
  place.afterName = p == kWord && tokLen != 0;
  place.afterDollar = afterDollar(p, pending, tokLen);
  place.lineStart = lineStart;
  place.firstOnLine = firstOnLine(p, lineLen, lineStart);
  return place;
}

// Looks at the current byte, one that may begin a token, for the listed forms: an opener, or
// inside a kept form its closer. `pending` is the pending token. True when a form was dropped
// and another byte is current.
[[gnu::noinline]] bool formStep(Cursor& c, FormState& s, int p, const char* pending, int lineLen,
                                int tokLen) {
  Kept& kept = s.kept;
  const int64_t at = c.stream.positionAt(c.next) - 1;
  const bool hereDoc = kept.form != nullptr && (kept.form->flags & kFormPart) == kPartHereDoc;
  if (kept.form != nullptr && (kept.form->flags & kFormLines) == 0 && !hereDoc &&
      c.lineCounter != kept.line)
    kept.form = nullptr;  // it ended at its line break
  if (s.quietAt(at))
    return false;
  const bool lineStart = p == kLineBreak || at == s.startPos;
  if (hereDoc && c.lineCounter != kept.line) {
    // A line of a here-document too long to measure: only its word, alone on a line, ends it.
    if (lineStart || (s.hereWord.indented && p == kWhite && lineLen == 0)) {
      const HereWord& w = s.hereWord;
      long n = 0;
      while (n < w.length && c.at(n - 1) == static_cast<unsigned char>(w.text[n]))
        ++n;
      const int after = c.at(n - 1);
      if (n == w.length && (after < 0 || after == '\n' || after == '\r')) {
        kept.form = nullptr;
        kept.quietUntil = at + n;
      }
    }
    return false;
  }
  if (kept.form != nullptr && !hereDoc) {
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
  if (o.goesOn.length != 0) {
    // Its line goes on as code; its lines are followed from the next one on. (A form kept later
    // on this line takes its place, and the lines are code again, as before its end was sought.)
    s.hereWord = o.goesOn;
    kept.form = o.form;
    kept.depth = 1;
    kept.line = c.lineCounter;
    return false;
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

}  // namespace lex
