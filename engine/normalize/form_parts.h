// The parts of the forms machine: forms whose extent no opener and closer can say (a regular
// expression, a template literal with code inside, a here-document, a quote-like operator with any
// delimiter...), each measured whole from its opener by looking ahead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/languages.h"
#include "engine/normalize/lex_cursor.h"

namespace lex {

// Where in the line the byte last read stands, as far as openers care.
struct Place {
  bool wordStart;    // after white space, a line start or one of ; & | ( ) < >
  bool afterWhite;   // after white space or a line start
  bool afterName;    // right after a word
  bool afterDollar;  // right after a word that ends in $
  bool lineStart;    // first byte of a line
  bool firstOnLine;  // first token of a line, after white space or none
  // The text before the byte: the line so far with the pending token (unless it is white space),
  // or, while a line break is pending, the line it ends.
  const char* before;
  int beforeLength;
};

// The word that ends a here-document whose end lies beyond a part's reach: its lines are then
// followed as they are read, up to the one that holds the word.
struct HereWord {
  static constexpr int kMax = 64;
  char text[kMax];
  uint8_t length = 0;     // 0: none
  bool indented = false;  // white space may stand before the word
};

struct Measured {
  size_t length = 0;
  long bodyFrom = 0;  // a here-document's lines, from the opener
  long bodyTo = 0;
  HereWord goesOn;  // a here-document too long to measure: its opener only is measured
};

// The names of Perl's quote-like operators, none longer than two letters.
inline constexpr std::string_view kPerlQuoteNames[] = {"q", "qq", "qw", "qr", "qx",
                                                       "m", "s",  "tr", "y"};

// A slash begins a regular expression where a value may begin: at the start of the text, after
// an operator or an opening bracket, or after a keyword that takes a value; after a name, a number
// or a closing bracket it divides. `after` is the byte after the opener (-1: none).
bool valueMayBegin(const Place& place, uint8_t language, int after);

// The form `f`, a part, measured from its opener at next + from; a length of 0 when it does not
// open there. None passes a binary byte, which stays the main loop's to meet.
Measured measurePart(Cursor& c, long from, const LexForm& f, const Place& place,
                     const LanguageRow& row);

}  // namespace lex
