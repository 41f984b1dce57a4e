// The forms machine: the comments and strings of a language whose row lists its forms
// (kRulesForms), found by their openers wherever a token may begin, and recognised whether they
// are dropped or kept, so that a comment marker inside a string or a quote inside a comment opens
// nothing. It sits outside the driver's loop, which hands it the read position and the line
// counters (a Cursor) and takes them back: the loop's own state stays in registers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "config/languages.h"
#include "engine/normalize/form_parts.h"
#include "engine/normalize/lex_cursor.h"

namespace lex {

struct Opened {
  const LexForm* form = nullptr;  // nullptr: nothing opens here
  int level = -1;
  size_t length = 0;   // of the opener from the byte last read, with its prefix
  bool whole = false;  // a part measured the whole form: `length` holds it all
  // A here-document's lines, as offsets from the byte last read; empty when none.
  long bodyFrom = 0;
  long bodyTo = 0;
  HereWord goesOn;  // a here-document whose lines are followed as they are read
};

// A form kept in the line (comments with -m, strings with -g): its bytes are read as text, but
// only its closer, an escape or a nested opener counts inside it.
struct Kept {
  const LexForm* form = nullptr;
  int level = -1;
  int depth = 0;
  uint32_t line = 0;        // the line break count where it opened
  int64_t quietUntil = -1;  // bytes before this offset open and close nothing
};

// A form that quickDrop() may drop: one without level bytes that opens anywhere on a line.
inline bool isQuick(const LexForm& f) {
  return f.level == 0 && (f.flags & (kFormLineStart | kFormPart)) == 0 && f.kind != kFormText;
}

// What a delimiter byte opens where it is the only form of the row whose opener begins with it,
// and one the plain runs pass on their own: a dropped comment of that one byte to the line's end
// (anywhere, or only where a word may begin), or a form of that one byte the switches keep, one
// that ends on its line (SQL's "quoted identifier", a string under -g).
enum RunForm : uint8_t {
  kNoRunForm,
  kLineCommentAnywhere,
  kLineCommentAtWordStart,
  kKeptOnLine,
};
struct RunForms {
  std::array<uint8_t, 256> kind{};
  std::array<uint8_t, 256> index{};  // the form's index in the row
};
RunForms runFormsOf(const LanguageRow& row, bool comments, bool strings);

// Whether the byte is the first token of its line: at its start, or after white space alone.
inline bool firstOnLine(int p, int lineLen, bool lineStart) {
  return lineStart || (p == kWhite && lineLen == 0);
}

// Whether the byte follows a word that ends in $ ($# is a variable).
inline bool afterDollar(int p, const char* pending, int tokLen) {
  return p == kWord && tokLen != 0 && pending[tokLen - 1] == '$';
}

// Whether a word may begin after the pending token (its class p, its text at `pending`): after
// white space, a line start or one of ; & | ( ) < >.
inline bool wordMayStart(int p, const char* pending, int tokLen) {
  if (p == kWhite || p == kLineBreak)
    return true;
  if (p != kDelimiter || tokLen == 0)
    return false;
  const char first = pending[0];
  return first == ';' || first == '&' || first == '|' || first == '(' || first == ')' ||
         first == '<' || first == '>';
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
    const RunForms run = runFormsOf(*row, comments, strings);
    runForms = run.kind;
    runFormIndex = run.index;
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
  // Per delimiter byte, the form of RunForm it alone opens, and that form's index: the plain runs
  // pass it without looking at the forms (the ; of assembly, Lisp and INI files and the " of SQL,
  // which C code holds on most lines).
  std::array<uint8_t, 256> runForms{};
  std::array<uint8_t, 256> runFormIndex{};
  uint32_t quickForms = 0;
  bool quickPrefixes = false;  // the row has string prefixes and no opener that begins a word
  Kept kept;
  int64_t startPos = 0;  // where the file's first line begins
  // The lines of a here-document opened on a line before: they open nothing.
  int64_t hereFrom = 0;
  int64_t hereTo = 0;
  // The word that ends the here-document kept in the line (kept.form), one too long to measure.
  HereWord hereWord;

  // True when the byte at `at` lies where nothing opens or closes.
  bool quietAt(int64_t at) const { return at < kept.quietUntil || (at >= hereFrom && at < hereTo); }
};

// Where a byte that begins a token stands, from the pending token (its class p).
Place placeOf(int p, const char* pending, int lineLen, int tokLen, bool lineStart);

// The form that opens at the byte last read, if any: directly, or after one of the row's string
// prefixes that begins there.
Opened findOpener(Cursor& c, const LanguageRow& row, const Place& place);

// Drops the form that opened at the byte last read (its opener `length` bytes long) and leaves
// current the byte that stands for it: a line break when it spanned lines, a space for a comment,
// else the byte after it; or the byte that stopped it (a line break, a binary byte, the end).
// True when the current byte is one read from the input, not one standing for the form.
bool dropForm(Cursor& c, const Opened& o);

// Looks at the current byte, one that may begin a token, for the listed forms: an opener, or
// inside a kept form its closer. `pending` is the pending token. True when a form was dropped
// and another byte is current.
bool formStep(Cursor& c, FormState& s, int p, const char* pending, int lineLen, int tokLen);

}  // namespace lex
