#include "engine/normalize/form_parts.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace lex {

namespace {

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

}  // namespace

// A slash begins a regular expression where a value may begin: at the start of the text, after
// an operator or an opening bracket, or after a keyword that takes a value; after a name, a number
// or a closing bracket it divides.
bool valueMayBegin(const Place& place, uint8_t language, int after) {
  std::string_view word;
  const int b = byteBefore(place, word);
  if (b < 0)
    return true;
  if (classOf(b) == kWord) {
    // Ruby reads a method's argument there too: a name, white space, and the opener right before
    // what it holds (split /,/, system %(ls)); with white space after it, it divides.
    if (language == kLangRuby)
      return (place.wordStart && after > 0x20 && after != '=') ||
             oneOf(word, {"if", "unless", "when", "and", "or", "not", "return", "elsif", "while",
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

namespace {

// /.../flags; [/] and \/ do not end it.
size_t measureRegex(Cursor& c, long from, const Place& place, uint8_t language) {
  const int first = c.at(from + 1);
  // Perl's split // and Ruby's take an empty pattern; elsewhere // is a comment or no pattern.
  const bool empty = language == kLangPerl || language == kLangRuby;
  if (first == '*' || (first == '/' && !empty) || !valueMayBegin(place, language, first))
    return 0;
  // Ruby's ?/ is a character.
  if (language == kLangRuby && !place.wordStart && place.beforeLength > 0 &&
      place.before[place.beforeLength - 1] == '?')
    return 0;
  // At a line start, a slash and a blank more likely go on a division from the line before.
  std::string_view word;
  if (first == ' ' && byteBefore(place, word) < 0)
    return 0;
  // The second slash of Perl's // (defined-or) after a value, which the first did not open.
  if (!place.wordStart && place.beforeLength > 0 && place.before[place.beforeLength - 1] == '/')
    return 0;
  // Ruby's and Perl's may span lines (with /x); the others end at their line, and so does Ruby's
  // that only white space after a name lets begin (a division misread would run on far).
  const bool lines =
      (language == kLangRuby && valueMayBegin(place, language, -1)) || language == kLangPerl;
  bool inClass = false;
  for (long i = 1; i < kFormPartReach; ++i) {
    const int b = c.at(from + i);
    if (b < 0 || (b == '\n' && !lines) || b <= 0x08)
      return 0;
    if (b == '\\') {
      const int e = c.at(from + i + 1);
      if (e < 0 || (e == '\n' && !lines) || e <= 0x08)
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
// up to the one that holds WORD alone (after tabs, for <<-). Without that line, no here-document;
// when the lines go on past the reach, the opener and the word (`goesOn`), and the forms machine
// follows the lines as they are read.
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
  // Lines that go on past the reach: the opener alone, and the word that its lines end with.
  const auto goesOn = [&]() {
    if (wordLength >= HereWord::kMax)
      return m;
    Measured on;
    on.length = static_cast<size_t>(opener - from);
    for (long n = 0; n < wordLength; ++n)
      on.goesOn.text[n] = static_cast<char>(c.at(wordAt + n));
    on.goesOn.length = static_cast<uint8_t>(wordLength);
    on.goesOn.indented = tabs || indented;
    return on;
  };
  for (long line = body;;) {
    if (line >= kFormPartReach)
      return goesOn();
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
      return c.at(lineEnd) == '\n' ? goesOn() : m;
    line = lineEnd + 1;
  }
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

// q qq qw qr qx m s tr y with the delimiter after the word (a bracket may stand after white space,
// qw (a b); a dollar sign right after it, qw$Revision$), and the modifiers after it.
size_t measurePerlQuote(Cursor& c, long from, const Place& place) {
  long i = from;
  while (isAsciiLetter(c.at(i)))
    ++i;
  if (isWordByte(c.at(i)) && c.at(i) != '$')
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
  long gap = i;
  while (c.at(gap) == ' ' || c.at(gap) == '\t')
    ++gap;
  if (gap != i && (c.at(gap) == '(' || c.at(gap) == '[' || c.at(gap) == '{'))
    i = gap;
  const int d = c.at(i);
  if (d < 0 || (classOf(d) != kDelimiter && d != '$') || std::strchr("=;)}]>", d) != nullptr)
    return 0;
  // -s is a file test, ->s a method, x::s a name; after => (a hash's value) they quote.
  const int b = byteBefore(place, word);
  int i2 = place.beforeLength;
  while (i2 > 0 && static_cast<unsigned char>(place.before[i2 - 1]) <= 0x20)
    --i2;
  const int beforeB = i2 >= 2 ? static_cast<unsigned char>(place.before[i2 - 2]) : -1;
  if (b == '-' || (b == '>' && beforeB == '-') || (b == ':' && beforeB == ':'))
    return 0;
  // A sigil right before it makes a variable (@s, %m, &y; && s/// still substitutes), and a name
  // after sub is a function's (sub m { ... }).
  const int sigil = place.beforeLength > 0 && !place.afterWhite
                        ? static_cast<unsigned char>(place.before[place.beforeLength - 1])
                        : -1;
  if (sigil == '@' || sigil == '%' || sigil == '*' || (sigil == '&' && beforeB != '&') ||
      word == "sub")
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
  if (d < 0 || classOf(d) != kDelimiter || d == '=' || !valueMayBegin(place, kLangRuby, d))
    return 0;
  long after = afterDelimited(c, i);
  if (after < 0)
    return 0;
  // One that only white space after a name lets begin ends on its line, like such a pattern.
  if (!valueMayBegin(place, kLangRuby, -1)) {
    for (long j = i; j < after; ++j) {
      if (c.at(j) == '\n')
        return 0;
    }
  }
  while (isAsciiLetter(c.at(after)))
    ++after;
  return static_cast<size_t>(after - from);
}

// Ruby's ?", ?' and ?`: the character, where a value may begin and no word goes on after the
// quote (x ?"a" : b is a condition).
size_t measureQuoteChar(Cursor& c, long from, const Place& place) {
  const int quote = c.at(from + 1);
  if (quote != '"' && quote != '\'' && quote != '`')
    return 0;
  const int after = c.at(from + 2);
  if (place.afterName || (after >= 0 && isWordByte(after)) ||
      !valueMayBegin(place, kLangRuby, quote))
    return 0;
  return 2;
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

}  // namespace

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
    case kPartQuoteChar:
      m.length = measureQuoteChar(c, from, place);
      break;
    default:
      break;
  }
  return m;
}

}  // namespace lex
