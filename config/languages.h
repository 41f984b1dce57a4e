// The language table: every language the programs know, with its names, its extensions and the
// lexical forms the lexer reads for it. A language is one row; nothing else in the programs lists
// languages.
#pragma once

#include <cstdint>
#include <string>

#include "config/settings.h"

// Identifiers beyond the six of the stored record (config/settings.h). They start at 16 and never
// reach the stored record: a filter or forced language of theirs is kept beside it. Identifiers 7
// to 15 name no language. The languages that code names are listed here; every other row carries
// its identifier as a number (37 on). An identifier, once given, stays with its language: the
// window keeps the chosen one in its store.
enum : uint8_t {
  kLangPython = 16,
  kLangJavaScript,
  kLangTypeScript,
  kLangGo,
  kLangRust,
  kLangKotlin,
  kLangSwift,
  kLangScala,
  kLangPhp,
  kLangRuby,
  kLangShell,
  kLangPerl,
  kLangLua,
  kLangSql,
  kLangHaskell,
  kLangDart,
  kLangR,
  kLangCss,
  kLangHtml,
  kLangObjC,
  // CSS as written in .scss and .less files, where // also opens a comment. It counts as CSS
  // everywhere else (filter, names, lists).
  kLangCssLineComments,
};

// What a lexical form is.
enum : uint8_t {
  kFormEnd = 0,  // ends a row's list of forms
  kFormComment,
  kFormString,
  kFormText,  // stays in the line as code, whatever the switches; only its bytes open nothing
};

// Properties of a lexical form, combined.
enum : uint16_t {
  kFormBackslash = 1 << 0,       // a backslash escapes the byte after it
  kFormDoubled = 1 << 1,         // the closer written twice stands for itself
  kFormLines = 1 << 2,           // may span lines (else it ends at its line break)
  kFormNests = 1 << 3,           // the opener inside it opens a nested one
  kFormWordStart = 1 << 4,       // opens only where a word may begin (after white space, a line
                                 // start or one of ; & | ( ) < >)
  kFormNotAfterDollar = 1 << 5,  // does not open right after a $ ($# is a variable)
  kFormLineStart = 1 << 6,       // opener and closer count only at the start of a line, followed by
                                 // white space or the line's end; the closer's line belongs to it
  kFormCharLiteral = 1 << 7,     // a single character (or one escape) and the closer, else no form;
                                 // never right after a name (x', foldl')
  kFormFirstOnLine = 1 << 12,    // opens only as the first token of its line, white space before
  // A form whose extent no opener and closer can say is measured whole by a part of the lexer
  // named here, from its opener on (at most kFormPartReach bytes ahead; else it opens nothing).
  kFormPart = 0xF << 8,
  kPartRegex = 1 << 8,         // /.../flags where a value may begin: after an operator, an opening
                               // bracket, a keyword or at a line start; [/] and \/ inside; over
                               // lines in Ruby only
  kPartTemplate = 2 << 8,      // `...` whose ${...} holds code: its strings, comments, templates
  kPartNestingQuote = 3 << 8,  // "..." whose $(...), ${...} and `...` (shell) or #{...} (Ruby)
                               // hold quotes of their own
  kPartEscape = 4 << 8,        // a backslash and the byte after it, outside quotes
  kPartHereDoc = 5 << 8,       // <<WORD, <<-WORD, <<~WORD, <<'WORD': the lines up to WORD open
                               // nothing
  kPartPod = 6 << 8,           // not measured: the line-start opener = takes a word after it
  kPartPerlQuote = 7 << 8,     // q qq qw qr qx m s tr y with any delimiter, brackets nesting
  kPartMarkupCode = 8 << 8,    // <style>, <script>: up to its end tag, no comment opens
  kPartPercent = 9 << 8,       // Ruby's %w[...], %q(...), %r{...} where a value may begin
  kPartDataEnd = 10 << 8,      // not measured: a line-start comment that runs to the end of
                               // the input (__END__)
  kPartQuoteChar = 11 << 8,    // Ruby's ?", ?' and ?`: a character where a value may begin, no
                               // word byte after it; its quote opens nothing
};

// How far ahead a part looks for the end of its form.
constexpr int kFormPartReach = 60000;

// One comment or string form. The opener and closer are matched byte for byte. A `level` byte
// stands, in the opener, for a run of at least `minLevel` of that byte, and in the closer for a run
// of the same length (r#"..."#, [==[...]==]). An empty closer ends the form at its line break.
struct LexForm {
  uint8_t kind;
  const char* open;
  const char* close;
  uint16_t flags;
  char level;
  uint8_t minLevel;
};

// Lexical rules as the design's six languages have them: a two-byte opener is found when its second
// byte meets the first as the pending token; a string has no escapes and ends at its line break;
// the byte after a skipped comment or string is not examined again; strings and comments are
// recognised only while they are dropped.
enum : uint8_t {
  kRulesForms = 0,   // the forms as listed, always recognised
  kRulesDesign = 1,  // the design's token rules (see above)
};

struct LanguageRow {
  uint8_t id;
  const char* name;        // display name
  const char* extensions;  // upper case, each between '?': "?C?CPP?CXX?CC?HPP?H?"; may be ""
  // Whole file names that mean this language whatever their extension, each between '?', as
  // usually spelt ("?Makefile?GNUmakefile?"); matched without regard to case, like extensions.
  const char* fileNames;
  const char* optionName;     // for -e, -l and --languages, lower case; nullptr for a dialect row
  const char* allExtensions;  // taken as well when the languages are not the design's: "?HH?"
  uint8_t family;             // the language this row counts as: its own id, except a dialect's
  bool foldCase;              // upper-case a to z
  uint8_t rules;              // kRules...
  // String prefixes, any case, each between '?': "?R?B?F?U?BR?"; a prefix right before a string's
  // opener belongs to the string.
  const char* stringPrefixes;
  const LexForm* forms;  // ended by a form of kind kFormEnd; the first that matches opens
  // The words --ignore-identifiers keeps (config/language_words.h says how they are written);
  // nullptr: the row knows none, and every word stays as it is.
  const char* keywords;
  // The import-like statements --ignore-imports leaves out; nullptr: none.
  const char* imports;
};

// The languages in table order (the design's six first, in their order), ended by the row of id 0
// ("Unknown").
extern const LanguageRow languageTable[];

// The row of a language identifier; nullptr when no row holds it.
const LanguageRow* languageRow(int id);

// The identifier of a language name as given after -e, -l or in --languages (any case); 0 if none.
uint8_t languageByName(const std::string& name);

// True for the six languages of the stored record.
inline bool isDesignLanguage(int id) {
  return id >= 1 && id <= 6;
}

// A row's file names as the lists show them, "Makefile GNUmakefile"; "" when it has none.
std::string fileNamesText(const char* fileNames);

// The "Languages:" list of --help: one line per language, "  name  .ext .ext", each ended by CR LF.
std::string languagesHelp();
