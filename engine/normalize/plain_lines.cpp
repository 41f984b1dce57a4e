#include "engine/normalize/plain_lines.h"

#include "engine/normalize/form_parts.h"

namespace lex {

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
    if ((f->flags & kFormPart) == kPartMarkupCode) {
      // Only <style and <script hold code: a run stops where a tag begins with an s.
      plain.add(open[0], 's');
      plain.add(open[0], 'S');
      continue;
    }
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

}  // namespace lex
