#include "config/languages.h"

#include "config/language_words.h"

namespace {

constexpr uint16_t kB = kFormBackslash;
constexpr uint16_t kL = kFormLines;
constexpr uint16_t kN = kFormNests;

// The design's six: what their token rules recognise, written as forms.
constexpr LexForm kCFormsDesign[] = {
    {kFormComment, "//", "", 0, 0, 0},
    {kFormComment, "/*", "*/", kL, 0, 0},
    {kFormString, "\"", "\"", 0, 0, 0},
    {kFormEnd, nullptr, nullptr, 0, 0, 0},
};
constexpr LexForm kDelphiForms[] = {
    {kFormComment, "//", "", 0, 0, 0},     {kFormComment, "{", "}", kL, 0, 0},
    {kFormComment, "(*", "*)", kL, 0, 0},  {kFormString, "'", "'", 0, 0, 0},
    {kFormEnd, nullptr, nullptr, 0, 0, 0},
};
constexpr LexForm kVbForms[] = {
    {kFormComment, "'", "", 0, 0, 0},
    {kFormString, "\"", "\"", 0, 0, 0},
    {kFormEnd, nullptr, nullptr, 0, 0, 0},
};
constexpr LexForm kNoForms[] = {
    {kFormEnd, nullptr, nullptr, 0, 0, 0},
};

constexpr LexForm kPythonForms[] = {
    {kFormComment, "#", "", 0, 0, 0},
    {kFormString, "'''", "'''", kB | kL, 0, 0},
    {kFormString, "\"\"\"", "\"\"\"", kB | kL, 0, 0},
    {kFormString, "'", "'", kB, 0, 0},
    {kFormString, "\"", "\"", kB, 0, 0},
    {kFormEnd, nullptr, nullptr, 0, 0, 0},
};
// JavaScript and TypeScript. A template literal is one string, whatever its ${...} parts hold
// (their own templates included), and may follow a tag name. An unclosed one runs to the end.
constexpr LexForm kJsForms[] = {
    {kFormComment, "//", "", 0, 0, 0},        {kFormComment, "/*", "*/", kL, 0, 0},
    {kFormString, "/", "", kPartRegex, 0, 0}, {kFormString, "'", "'", kB, 0, 0},
    {kFormString, "\"", "\"", kB, 0, 0},      {kFormString, "`", "`", kPartTemplate, 0, 0},
    {kFormString, "`", "`", kB | kL, 0, 0},   {kFormEnd, nullptr, nullptr, 0, 0, 0},
};
constexpr LexForm kGoForms[] = {
    {kFormComment, "//", "", 0, 0, 0},   {kFormComment, "/*", "*/", kL, 0, 0},
    {kFormString, "\"", "\"", kB, 0, 0}, {kFormString, "'", "'", kB, 0, 0},
    {kFormString, "`", "`", kL, 0, 0},   {kFormEnd, nullptr, nullptr, 0, 0, 0},
};
// A lifetime or label ('a) is no character literal, so the quote is one only when a single
// character and the closing quote follow.
constexpr LexForm kRustForms[] = {
    {kFormComment, "//", "", 0, 0, 0},
    {kFormComment, "/*", "*/", kL | kN, 0, 0},
    {kFormString, "r#\"", "\"#", kL, '#', 0},
    {kFormString, "\"", "\"", kB | kL, 0, 0},
    {kFormString, "'", "'", kB | kFormCharLiteral, 0, 0},
    {kFormEnd, nullptr, nullptr, 0, 0, 0},
};
constexpr LexForm kKotlinForms[] = {
    {kFormComment, "//", "", 0, 0, 0},           {kFormComment, "/*", "*/", kL | kN, 0, 0},
    {kFormString, "\"\"\"", "\"\"\"", kL, 0, 0}, {kFormString, "\"", "\"", kB, 0, 0},
    {kFormString, "'", "'", kB, 0, 0},           {kFormEnd, nullptr, nullptr, 0, 0, 0},
};
constexpr LexForm kSwiftForms[] = {
    {kFormComment, "//", "", 0, 0, 0},
    {kFormComment, "/*", "*/", kL | kN, 0, 0},
    {kFormString, "#\"\"\"", "\"\"\"#", kL, '#', 1},
    {kFormString, "#\"", "\"#", 0, '#', 1},
    {kFormString, "\"\"\"", "\"\"\"", kB | kL, 0, 0},
    {kFormString, "\"", "\"", kB, 0, 0},
    {kFormEnd, nullptr, nullptr, 0, 0, 0},
};
constexpr LexForm kScalaForms[] = {
    {kFormComment, "//", "", 0, 0, 0},
    {kFormComment, "/*", "*/", kL | kN, 0, 0},
    {kFormString, "\"\"\"", "\"\"\"", kL, 0, 0},
    {kFormString, "\"", "\"", kB, 0, 0},
    {kFormString, "'", "'", kB | kFormCharLiteral, 0, 0},
    {kFormEnd, nullptr, nullptr, 0, 0, 0},
};
// #[...] is an attribute, code; the other # comments run to the line's end.
constexpr LexForm kPhpForms[] = {
    {kFormText, "#[", "", kPartEscape, 0, 0}, {kFormComment, "//", "", 0, 0, 0},
    {kFormComment, "#", "", 0, 0, 0},         {kFormComment, "/*", "*/", kL, 0, 0},
    {kFormString, "'", "'", kB | kL, 0, 0},   {kFormString, "\"", "\"", kB | kL, 0, 0},
    {kFormEnd, nullptr, nullptr, 0, 0, 0},
};
// Ruby: "..." holds #{...}, whose quotes nest; `...` is a command's string; %w[...] and the other
// percent literals, /.../ where a value may begin, and here-documents as in Perl; $', $" and $`
// are variables, and ?", ?' and ?` characters.
constexpr LexForm kRubyForms[] = {
    {kFormComment, "=begin", "=end", kL | kFormLineStart, 0, 0},
    {kFormComment, "#", "", 0, 0, 0},
    {kFormText, "<<", "", kPartHereDoc, 0, 0},
    {kFormText, "?", "", kPartQuoteChar, 0, 0},
    {kFormString, "'", "'", kB | kL | kFormNotAfterDollar, 0, 0},
    {kFormString, "\"", "\"", kPartNestingQuote | kFormNotAfterDollar, 0, 0},
    {kFormString, "\"", "\"", kB | kL | kFormNotAfterDollar, 0, 0},
    {kFormString, "`", "`", kB | kL | kFormNotAfterDollar, 0, 0},
    {kFormString, "%", "", kPartPercent, 0, 0},
    {kFormString, "/", "", kPartRegex, 0, 0},
    {kFormEnd, nullptr, nullptr, 0, 0, 0},
};
// Single quotes take every byte as it is, so a backslash ends nothing there. Outside quotes a
// backslash takes the byte after it as it is (can\'t). A here-document's lines are text: its
// quotes open nothing. Double quotes hold $(...) and ${...}, whose quotes nest.
constexpr LexForm kShellForms[] = {
    {kFormComment, "#", "", kFormWordStart, 0, 0},
    {kFormText, "<<", "", kPartHereDoc, 0, 0},
    {kFormText, "\\", "", kPartEscape, 0, 0},
    {kFormString, "'", "'", kL, 0, 0},
    {kFormString, "\"", "\"", kPartNestingQuote, 0, 0},
    {kFormString, "\"", "\"", kB | kL, 0, 0},
    {kFormEnd, nullptr, nullptr, 0, 0, 0},
};
// POD runs from any =word at a line start to the line of =cut, and what follows __END__ or
// __DATA__ is data, dropped as a comment. $' and $" are variables. A
// here-document's lines are text, as in the shell; `...` is a command's string. The
// quote-like operators take any delimiter, brackets nesting; a slash opens a pattern where a
// value may begin.
constexpr uint16_t kQuoteLike = kPartPerlQuote;
constexpr LexForm kPerlForms[] = {
    {kFormComment, "=", "=cut", kL | kFormLineStart | kPartPod, 0, 0},
    {kFormComment, "__END__", "", kL | kFormLineStart | kPartDataEnd, 0, 0},
    {kFormComment, "__DATA__", "", kL | kFormLineStart | kPartDataEnd, 0, 0},
    {kFormComment, "#", "", kFormNotAfterDollar, 0, 0},
    {kFormText, "<<", "", kPartHereDoc, 0, 0},
    {kFormString, "'", "'", kB | kL | kFormNotAfterDollar, 0, 0},
    {kFormString, "\"", "\"", kB | kL | kFormNotAfterDollar, 0, 0},
    {kFormString, "`", "`", kB | kL, 0, 0},
    {kFormString, "q", "", kQuoteLike, 0, 0},
    {kFormString, "m", "", kQuoteLike, 0, 0},
    {kFormString, "s", "", kQuoteLike, 0, 0},
    {kFormString, "t", "", kQuoteLike, 0, 0},
    {kFormString, "y", "", kQuoteLike, 0, 0},
    {kFormString, "/", "", kPartRegex, 0, 0},
    {kFormEnd, nullptr, nullptr, 0, 0, 0},
};
constexpr LexForm kLuaForms[] = {
    {kFormComment, "--[=[", "]=]", kL, '=', 0}, {kFormComment, "--", "", 0, 0, 0},
    {kFormString, "[=[", "]=]", kL, '=', 0},    {kFormString, "'", "'", kB, 0, 0},
    {kFormString, "\"", "\"", kB, 0, 0},        {kFormEnd, nullptr, nullptr, 0, 0, 0},
};
// A "quoted identifier" is a name, kept as it is; a quote inside it opens nothing.
constexpr LexForm kSqlForms[] = {
    {kFormComment, "--", "", 0, 0, 0},
    {kFormComment, "/*", "*/", kL, 0, 0},
    {kFormString, "'", "'", kFormDoubled | kL, 0, 0},
    {kFormText, "\"", "\"", kFormDoubled, 0, 0},
    {kFormEnd, nullptr, nullptr, 0, 0, 0},
};
constexpr LexForm kHaskellForms[] = {
    {kFormComment, "{-", "-}", kL | kN, 0, 0}, {kFormComment, "--", "", 0, 0, 0},
    {kFormString, "\"", "\"", kB, 0, 0},       {kFormString, "'", "'", kB | kFormCharLiteral, 0, 0},
    {kFormEnd, nullptr, nullptr, 0, 0, 0},
};
// Raw strings (r'...') take a backslash as it is.
constexpr LexForm kDartForms[] = {
    {kFormComment, "//", "", 0, 0, 0},          {kFormComment, "/*", "*/", kL | kN, 0, 0},
    {kFormString, "r'''", "'''", kL, 0, 0},     {kFormString, "r\"\"\"", "\"\"\"", kL, 0, 0},
    {kFormString, "r'", "'", 0, 0, 0},          {kFormString, "r\"", "\"", 0, 0, 0},
    {kFormString, "'''", "'''", kB | kL, 0, 0}, {kFormString, "\"\"\"", "\"\"\"", kB | kL, 0, 0},
    {kFormString, "'", "'", kB, 0, 0},          {kFormString, "\"", "\"", kB, 0, 0},
    {kFormEnd, nullptr, nullptr, 0, 0, 0},
};
constexpr LexForm kRForms[] = {
    {kFormComment, "#", "", 0, 0, 0},
    {kFormString, "'", "'", kB | kL, 0, 0},
    {kFormString, "\"", "\"", kB | kL, 0, 0},
    {kFormEnd, nullptr, nullptr, 0, 0, 0},
};
constexpr LexForm kCssForms[] = {
    {kFormComment, "/*", "*/", kL, 0, 0},
    {kFormString, "'", "'", kB, 0, 0},
    {kFormString, "\"", "\"", kB, 0, 0},
    {kFormEnd, nullptr, nullptr, 0, 0, 0},
};
// Plain CSS has no line comments: an unquoted url(http://...) would lose its address.
constexpr LexForm kCssLineCommentForms[] = {
    {kFormComment, "//", "", 0, 0, 0},     {kFormComment, "/*", "*/", kL, 0, 0},
    {kFormString, "'", "'", kB, 0, 0},     {kFormString, "\"", "\"", kB, 0, 0},
    {kFormEnd, nullptr, nullptr, 0, 0, 0},
};
// Markup has no strings: attribute values and text are content. What <style> and <script> hold
// is code: a <!-- there hides nothing.
constexpr LexForm kHtmlForms[] = {
    {kFormComment, "<!--", "-->", kL, 0, 0},
    {kFormText, "<", "", kPartMarkupCode, 0, 0},
    {kFormEnd, nullptr, nullptr, 0, 0, 0},
};
// C with its escapes and character constants, so that '"' opens nothing.
constexpr LexForm kObjCForms[] = {
    {kFormComment, "//", "", 0, 0, 0},    {kFormComment, "/*", "*/", kL, 0, 0},
    {kFormString, "@\"", "\"", kB, 0, 0}, {kFormString, "\"", "\"", kB, 0, 0},
    {kFormString, "'", "'", kB, 0, 0},    {kFormEnd, nullptr, nullptr, 0, 0, 0},
};

// The languages that follow are written with these.
constexpr uint16_t kD = kFormDoubled;
constexpr uint16_t kW = kFormWordStart;
constexpr uint16_t kAtLineStart = kFormLineStart;
constexpr uint16_t kNoDollar = kFormNotAfterDollar;

constexpr LexForm comment(const char* open, const char* close = "", uint16_t flags = 0,
                          char level = 0, uint8_t minLevel = 0) {
  return {kFormComment, open, close, flags, level, minLevel};
}
constexpr LexForm str(const char* open, const char* close, uint16_t flags = 0, char level = 0,
                      uint8_t minLevel = 0) {
  return {kFormString, open, close, flags, level, minLevel};
}
// A character literal in quotes, which a quote after a name ('a type variable, x') is not.
constexpr LexForm chr(uint16_t flags = kB) {
  return {kFormString, "'", "'", static_cast<uint16_t>(flags | kFormCharLiteral), 0, 0};
}
// A backslash and the byte after it, outside quotes: TeX's \%, Lisp's #\" and make's \#.
constexpr LexForm kEscape = {kFormText, "\\", "", kPartEscape, 0, 0};
constexpr LexForm kEnd = {kFormEnd, nullptr, nullptr, 0, 0, 0};

// Slash comments and C's strings with escapes.
constexpr LexForm kCLikeForms[] = {
    comment("//"), comment("/*", "*/", kL), str("\"", "\"", kB), str("'", "'", kB), kEnd,
};
constexpr LexForm kSlashDoubleQuoteForms[] = {
    comment("//"),
    comment("/*", "*/", kL),
    str("\"", "\"", kB),
    kEnd,
};
constexpr LexForm kSlashLineForms[] = {comment("//"), str("\"", "\"", kB), kEnd};
constexpr LexForm kSlashNestingForms[] = {comment("//"), comment("/*", "*/", kL | kN), kEnd};
constexpr LexForm kHashDoubleQuoteForms[] = {comment("#"), str("\"", "\"", kB), kEnd};
// Where # stands inside words and values (a#b, #fff) and only opens a comment before a word.
constexpr LexForm kHashWordForms[] = {
    comment("#", "", kW),
    str("\"", "\"", kB),
    str("'", "'"),
    kEnd,
};
constexpr LexForm kPythonLikeForms[] = {
    comment("#"),      str("'''", "'''", kB | kL), str("\"\"\"", "\"\"\"", kB | kL),
    str("'", "'", kB), str("\"", "\"", kB),        kEnd,
};
constexpr LexForm kLispForms[] = {
    comment(";"), comment("#|", "|#", kL | kN), str("\"", "\"", kB | kL), kEscape, kEnd,
};
constexpr LexForm kSemicolonForms[] = {comment(";"), str("\"", "\"", kB | kL), kEnd};
constexpr LexForm kHaskellLikeForms[] = {
    comment("{-", "-}", kL | kN), comment("--"), str("\"\"\"", "\"\"\"", kL),
    str("\"", "\"", kB),          chr(),         kEnd,
};
constexpr LexForm kHiveForms[] = {
    comment("--"), comment("/*", "*/", kL), str("'", "'", kB | kL), str("\"", "\"", kB | kL), kEnd,
};
// Templates: the markup's own comments and the template's.
constexpr LexForm kHashBraceForms[] = {
    comment("{#", "#}", kL),
    comment("<!--", "-->", kL),
    kEnd,
};
constexpr LexForm kPercentHashForms[] = {
    comment("<%#", "%>", kL),
    comment("<!--", "-->", kL),
    kEnd,
};
constexpr LexForm kLuaLikeForms[] = {
    comment("--[=[", "]=]", kL, '='),
    comment("--"),
    str("[=[", "]=]", kL, '='),
    str("'", "'", kB),
    str("\"", "\"", kB),
    str("`", "`", kB),
    kEnd,
};

constexpr LexForm kMakeForms[] = {comment("#"), kEscape, kEnd};
constexpr LexForm kDockerfileForms[] = {
    comment("#", "", kW),
    str("\"", "\"", kB),
    str("'", "'"),
    kEnd,
};
constexpr LexForm kCmakeForms[] = {
    comment("#[=[", "]=]", kL, '='), comment("#"), str("[=[", "]=]", kL, '='),
    str("\"", "\"", kB | kL),        kEnd,
};
constexpr LexForm kMesonForms[] = {
    comment("#"),
    str("'''", "'''", kL),
    str("'", "'", kB),
    kEnd,
};
constexpr LexForm kNixForms[] = {
    comment("#"), comment("/*", "*/", kL), str("''", "''", kL), str("\"", "\"", kB | kL), kEnd,
};
// A plain scalar may hold quotes (it's): only a quote before a value opens a string.
constexpr LexForm kYamlForms[] = {
    comment("#", "", kW),
    str("\"", "\"", kB | kW),
    str("'", "'", kD | kW),
    kEnd,
};
constexpr LexForm kTomlForms[] = {
    comment("#"),          str("\"\"\"", "\"\"\"", kB | kL),
    str("'''", "'''", kL), str("\"", "\"", kB),
    str("'", "'"),         kEnd,
};
constexpr LexForm kIniForms[] = {comment(";", "", kW), comment("#", "", kW), kEnd};
constexpr LexForm kPropertiesForms[] = {comment("#", "", kW), comment("!", "", kW), kEnd};
constexpr LexForm kJsonForms[] = {str("\"", "\"", kB), kEnd};
constexpr LexForm kHclForms[] = {
    comment("#"),
    comment("//"),
    comment("/*", "*/", kL),
    {kFormText, "<<", "", kPartHereDoc, 0, 0},
    str("\"", "\"", kB),
    kEnd,
};
constexpr LexForm kPuppetForms[] = {
    comment("#"), comment("/*", "*/", kL), str("\"", "\"", kB | kL), str("'", "'", kB | kL), kEnd,
};
constexpr LexForm kCueForms[] = {
    comment("//"), str("\"\"\"", "\"\"\"", kB | kL), str("\"", "\"", kB), str("'", "'", kB), kEnd,
};
constexpr LexForm kBicepForms[] = {
    comment("//"), comment("/*", "*/", kL), str("'''", "'''", kL), str("'", "'", kB), kEnd,
};
constexpr LexForm kJsonnetForms[] = {
    comment("//"),
    comment("#"),
    comment("/*", "*/", kL),
    str("|||", "|||", kL),
    str("\"", "\"", kB),
    str("'", "'", kB),
    kEnd,
};
constexpr LexForm kDhallForms[] = {
    comment("{-", "-}", kL | kN), comment("--"), str("''", "''", kL), str("\"", "\"", kB), kEnd,
};
constexpr LexForm kThriftForms[] = {
    comment("//"),       comment("#"),      comment("/*", "*/", kL),
    str("\"", "\"", kB), str("'", "'", kB), kEnd,
};
constexpr LexForm kGraphqlForms[] = {
    comment("#"),
    str("\"\"\"", "\"\"\"", kB | kL),
    str("\"", "\"", kB),
    kEnd,
};
constexpr LexForm kSmithyForms[] = {
    comment("//"),
    str("\"\"\"", "\"\"\"", kB | kL),
    str("\"", "\"", kB),
    kEnd,
};
constexpr LexForm kPowerQueryForms[] = {
    comment("//"),
    comment("/*", "*/", kL),
    str("\"", "\"", kD),
    kEnd,
};
// \\ starts a line of a multi-line string.
constexpr LexForm kZigForms[] = {comment("//"), str("\\\\", ""), str("\"", "\"", kB), chr(), kEnd};
constexpr LexForm kOdinForms[] = {
    comment("//"), comment("/*", "*/", kL | kN), str("\"", "\"", kB), str("`", "`", kL), chr(),
    kEnd,
};
constexpr LexForm kVForms[] = {
    comment("//"),     comment("/*", "*/", kL | kN),
    str("'", "'", kB), str("\"", "\"", kB),
    str("`", "`", kB), kEnd,
};
constexpr LexForm kNimForms[] = {
    comment("#[", "]#", kL | kN), comment("#"), str("\"\"\"", "\"\"\"", kL),
    str("\"", "\"", kB),          chr(),        kEnd,
};
constexpr LexForm kCrystalForms[] = {comment("#"), str("\"", "\"", kB | kL), chr(), kEnd};
constexpr LexForm kDForms[] = {
    comment("//"),
    comment("/*", "*/", kL),
    comment("/+", "+/", kL | kN),
    str("\"", "\"", kB | kL),
    str("`", "`", kL),
    chr(),
    kEnd,
};
constexpr LexForm kHareForms[] = {
    comment("//"), str("\"", "\"", kB), str("`", "`", kL), chr(), kEnd,
};
constexpr LexForm kCarbonForms[] = {
    comment("//"), str("'''", "'''", kL), str("\"", "\"", kB), chr(), kEnd,
};
constexpr LexForm kGleamForms[] = {comment("//"), str("\"", "\"", kB | kL), kEnd};
constexpr LexForm kRocForms[] = {
    comment("#"), str("\"\"\"", "\"\"\"", kB | kL), str("\"", "\"", kB), chr(), kEnd,
};
constexpr LexForm kPonyForms[] = {
    comment("//"),
    comment("/*", "*/", kL | kN),
    str("\"\"\"", "\"\"\"", kL),
    str("\"", "\"", kB),
    chr(),
    kEnd,
};
constexpr LexForm kChapelForms[] = {
    comment("//"),
    comment("/*", "*/", kL | kN),
    str("\"\"\"", "\"\"\"", kL),
    str("'''", "'''", kL),
    str("\"", "\"", kB),
    str("'", "'", kB),
    kEnd,
};
constexpr LexForm kHaxeForms[] = {
    comment("//"), comment("/*", "*/", kL), str("\"", "\"", kB | kL), str("'", "'", kB | kL), kEnd,
};
constexpr LexForm kValaForms[] = {
    comment("//"),       comment("/*", "*/", kL), str("\"\"\"", "\"\"\"", kL),
    str("\"", "\"", kB), str("'", "'", kB),       kEnd,
};
constexpr LexForm kBallerinaForms[] = {
    comment("//"),
    str("\"", "\"", kB),
    str("`", "`", kL),
    kEnd,
};
constexpr LexForm kGroovyForms[] = {
    comment("//"),
    comment("/*", "*/", kL),
    str("\"\"\"", "\"\"\"", kB | kL),
    str("'''", "'''", kB | kL),
    str("\"", "\"", kB),
    str("'", "'", kB),
    kEnd,
};
constexpr LexForm kCeylonForms[] = {
    comment("//"),
    comment("/*", "*/", kL | kN),
    str("\"\"\"", "\"\"\"", kL),
    str("\"", "\"", kB | kL),
    chr(),
    kEnd,
};
constexpr LexForm kXtendForms[] = {
    comment("//"),          comment("/*", "*/", kL),
    str("'''", "'''", kL),  str("\"", "\"", kB | kL),
    str("'", "'", kB | kL), kEnd,
};
constexpr LexForm kSquirrelForms[] = {
    comment("//"),
    comment("#"),
    comment("/*", "*/", kL),
    str("@\"", "\"", kD | kL),
    str("\"", "\"", kB),
    str("'", "'", kB),
    kEnd,
};
constexpr LexForm kIoForms[] = {
    comment("//"),       comment("#"), comment("/*", "*/", kL), str("\"\"\"", "\"\"\"", kL),
    str("\"", "\"", kB), kEnd,
};
// Fortran, Ada, VHDL, Rexx and the SQL dialects ignore case, as Delphi and VB do.
constexpr LexForm kAdaForms[] = {comment("--"), str("\"", "\"", kD), chr(0), kEnd};
constexpr LexForm kFortranForms[] = {
    comment("!"),
    str("\"", "\"", kD),
    str("'", "'", kD),
    kEnd,
};
constexpr LexForm kJuliaForms[] = {
    comment("#=", "=#", kL | kN),
    comment("#"),
    str("\"\"\"", "\"\"\"", kB | kL),
    str("\"", "\"", kB | kL),
    str("`", "`", kB | kL),
    chr(),
    kEnd,
};
constexpr LexForm kOcamlForms[] = {
    comment("(*", "*)", kL | kN), str("{|", "|}", kL), str("\"", "\"", kB | kL), chr(), kEnd,
};
constexpr LexForm kFsharpForms[] = {
    comment("//"),
    comment("(*", "*)", kL | kN),
    str("\"\"\"", "\"\"\"", kL),
    str("@\"", "\"", kD | kL),
    str("\"", "\"", kB | kL),
    chr(),
    kEnd,
};
constexpr LexForm kSmlForms[] = {comment("(*", "*)", kL | kN), str("\"", "\"", kB | kL), kEnd};
constexpr LexForm kReasonForms[] = {
    comment("//"), comment("/*", "*/", kL), str("\"", "\"", kB | kL), str("`", "`", kL), chr(),
    kEnd,
};
constexpr LexForm kElmForms[] = {
    comment("{-", "-}", kL | kN), comment("--"), str("\"\"\"", "\"\"\"", kB | kL),
    str("\"", "\"", kB),          chr(),         kEnd,
};
constexpr LexForm kLeanForms[] = {
    comment("/-", "-/", kL | kN), comment("--"), str("\"", "\"", kB), chr(), kEnd,
};
constexpr LexForm kFutharkForms[] = {comment("--"), str("\"", "\"", kB), chr(), kEnd};
constexpr LexForm kLfeForms[] = {
    comment(";"), comment("#|", "|#", kL), str("\"", "\"", kB | kL), kEscape, kEnd,
};
// `...` and ``...``: a long string closes with as many backquotes as opened it.
constexpr LexForm kJanetForms[] = {
    comment("#"),
    str("\"", "\"", kB | kL),
    str("`", "`", kL, '`', 1),
    kEnd,
};
// $% and $" are characters.
constexpr LexForm kErlangForms[] = {
    comment("%", "", kNoDollar),
    str("\"", "\"", kB | kL | kNoDollar),
    str("'", "'", kB | kNoDollar),
    kEnd,
};
constexpr LexForm kElixirForms[] = {
    comment("#"),
    str("\"\"\"", "\"\"\"", kB | kL),
    str("'''", "'''", kB | kL),
    str("\"", "\"", kB | kL),
    str("'", "'", kB | kL),
    kEnd,
};
// "..." is a comment, '...' a string; $' and $" are characters.
constexpr LexForm kSmalltalkForms[] = {
    comment("\"", "\"", kL | kNoDollar),
    str("'", "'", kD | kL | kNoDollar),
    kEnd,
};
constexpr LexForm kApplescriptForms[] = {
    comment("(*", "*)", kL | kN), comment("--"), comment("#"), str("\"", "\"", kB), kEnd,
};
constexpr LexForm kRexxForms[] = {
    comment("/*", "*/", kL | kN), comment("--"), str("\"", "\"", kD), str("'", "'", kD), kEnd,
};
constexpr LexForm kAssemblyForms[] = {
    comment(";"), str("\"", "\""), str("'", "'"), str("`", "`", kB), kEnd,
};
constexpr LexForm kLlvmForms[] = {comment(";"), str("\"", "\""), kEnd};
constexpr LexForm kWatForms[] = {
    comment(";;"),
    comment("(;", ";)", kL | kN),
    str("\"", "\"", kB),
    kEnd,
};
constexpr LexForm kVhdlForms[] = {
    comment("--"), comment("/*", "*/", kL), str("\"", "\"", kD), chr(0), kEnd,
};
constexpr LexForm kTexForms[] = {kEscape, comment("%"), kEnd};
constexpr LexForm kAsciidocForms[] = {
    comment("////", "////", kL | kAtLineStart),
    comment("//", "", kAtLineStart),
    kEnd,
};
// # and a blank at a line start; #+KEYWORD lines are no comments.
constexpr LexForm kLineStartHashForms[] = {comment("#", "", kAtLineStart), kEnd};
constexpr LexForm kPoForms[] = {comment("#"), str("\"", "\"", kB), kEnd};
constexpr LexForm kHandlebarsForms[] = {
    comment("{{!--", "--}}", kL),
    comment("{{!", "}}", kL),
    comment("<!--", "-->", kL),
    kEnd,
};
constexpr LexForm kMustacheForms[] = {comment("{{!", "}}", kL), comment("<!--", "-->", kL), kEnd};
constexpr LexForm kRazorForms[] = {comment("@*", "*@", kL), comment("<!--", "-->", kL), kEnd};
constexpr LexForm kFreemarkerForms[] = {
    comment("<#--", "-->", kL),
    comment("<!--", "-->", kL),
    kEnd,
};
constexpr LexForm kMoonscriptForms[] = {
    comment("--"),
    str("\"", "\"", kB | kL),
    str("'", "'", kB | kL),
    kEnd,
};
constexpr LexForm kShellLikeForms[] = {
    comment("#", "", kW), kEscape, str("'", "'", kL), str("\"", "\"", kB | kL), kEnd,
};
constexpr LexForm kNushellForms[] = {
    comment("#", "", kW), str("\"", "\"", kB), str("'", "'"), str("`", "`"), kEnd,
};
// A here-string runs from @" or @' to the same quote and @; a # inside a word is part of it.
constexpr LexForm kPowershellForms[] = {
    comment("<#", "#>", kL),
    comment("#", "", kW),
    str("@\"", "\"@", kL),
    str("@'", "'@", kL),
    str("\"", "\"", kD | kL),
    str("'", "'", kD | kL),
    kEnd,
};
constexpr LexForm kGnuplotForms[] = {
    comment("#"),
    str("\"", "\"", kB),
    str("'", "'", kD),
    kEnd,
};
constexpr LexForm kAplForms[] = {comment("\xE2\x8D\x9D"), str("'", "'", kD), kEnd};
constexpr LexForm kStanForms[] = {
    comment("//"), comment("#"), comment("/*", "*/", kL), str("\"", "\"", kB), kEnd,
};
constexpr LexForm kRonForms[] = {
    comment("//"),
    comment("/*", "*/", kL | kN),
    str("r#\"", "\"#", kL, '#'),
    str("\"", "\"", kB | kL),
    chr(),
    kEnd,
};
constexpr LexForm kWolframForms[] = {comment("(*", "*)", kL | kN), str("\"", "\"", kB | kL), kEnd};
// Vim script: a double quote that begins a line's command opens a comment; elsewhere a string.
constexpr LexForm kVimForms[] = {
    comment("\"", "", kFormFirstOnLine),
    str("\"", "\"", kB),
    str("'", "'", kD),
    kEnd,
};
constexpr LexForm kCoffeeForms[] = {
    comment("###", "###", kL),
    comment("#"),
    str("\"\"\"", "\"\"\"", kB | kL),
    str("'''", "'''", kB | kL),
    str("\"", "\"", kB | kL),
    str("'", "'", kB | kL),
    kEnd,
};
constexpr LexForm kAwkForms[] = {comment("#"), str("\"", "\"", kB), kEnd};

// A language beyond the six that counts as itself, read by its forms.
constexpr LanguageRow lang(uint8_t id, const char* name, const char* optionName,
                           const char* extensions, const char* fileNames, const LexForm* forms,
                           bool foldCase = false, const char* stringPrefixes = nullptr) {
  return {id,       name,        extensions,     fileNames, optionName, nullptr, id,
          foldCase, kRulesForms, stringPrefixes, forms,     nullptr,    nullptr};
}

// A row with the keyword and import lists of config/language_words.h.
constexpr LanguageRow withWords(LanguageRow row, const char* keywords, const char* imports) {
  row.keywords = keywords;
  row.imports = imports;
  return row;
}

}  // namespace

// Every list of languages the programs show follows this order: the design's six first. A new
// language takes the next free identifier and goes above the last row, so that the lists keep
// ending as they did.
const LanguageRow languageTable[] = {
    {kLangCpp, "C++", "?C?CPP?CXX?CC?HPP?H?", nullptr, "c++", "?HH?HXX?H++?INL?IPP?TCC?", kLangCpp,
     false, kRulesDesign, nullptr, kCFormsDesign, words::kCpp, words::kCImports},
    {kLangCSharp, "C#", "?CS?", nullptr, "c#", nullptr, kLangCSharp, false, kRulesDesign, nullptr,
     kCFormsDesign, words::kCSharp, words::kCSharpImports},
    {kLangDelphi, "Delphi", "?PAS?DPR?DPK?INC?", nullptr, "delphi", nullptr, kLangDelphi, true,
     kRulesDesign, nullptr, kDelphiForms, words::kDelphi, words::kDelphiImports},
    {kLangJava, "Java", "?JAVA?JAD?JSL?", nullptr, "java", nullptr, kLangJava, false, kRulesDesign,
     nullptr, kCFormsDesign, words::kJava, words::kJavaImports},
    {kLangText, "Plain Text", "?TXT?", nullptr, "text", "?MD?RST?", kLangText, false, kRulesDesign,
     nullptr, kNoForms, nullptr, nullptr},
    {kLangVb, "VB", "?BAS?VBS?VB?CLS?FRM?", nullptr, "vb", nullptr, kLangVb, true, kRulesDesign,
     nullptr, kVbForms, words::kVb, words::kVbImports},
    {kLangPython, "Python", "?PY?PYI?", nullptr, "python", nullptr, kLangPython, false, kRulesForms,
     "?R?U?B?F?BR?RB?FR?RF?", kPythonForms, words::kPython, words::kPythonImports},
    {kLangJavaScript, "JavaScript", "?JS?MJS?CJS?JSX?", nullptr, "javascript", nullptr,
     kLangJavaScript, false, kRulesForms, nullptr, kJsForms, words::kJs, words::kJsImports},
    {kLangTypeScript, "TypeScript", "?TS?TSX?MTS?CTS?", nullptr, "typescript", nullptr,
     kLangTypeScript, false, kRulesForms, nullptr, kJsForms, words::kTs, words::kJsImports},
    {kLangGo, "Go", "?GO?", nullptr, "go", nullptr, kLangGo, false, kRulesForms, nullptr, kGoForms,
     words::kGo, words::kGoImports},
    {kLangRust, "Rust", "?RS?", nullptr, "rust", nullptr, kLangRust, false, kRulesForms, "?B?",
     kRustForms, words::kRust, words::kRustImports},
    {kLangKotlin, "Kotlin", "?KT?KTS?", nullptr, "kotlin", nullptr, kLangKotlin, false, kRulesForms,
     nullptr, kKotlinForms, words::kKotlin, words::kJavaImports},
    {kLangSwift, "Swift", "?SWIFT?", nullptr, "swift", nullptr, kLangSwift, false, kRulesForms,
     nullptr, kSwiftForms, words::kSwift, words::kSwiftImports},
    {kLangScala, "Scala", "?SCALA?SC?", nullptr, "scala", nullptr, kLangScala, false, kRulesForms,
     nullptr, kScalaForms, words::kScala, words::kScalaImports},
    {kLangPhp, "PHP", "?PHP?", nullptr, "php", nullptr, kLangPhp, false, kRulesForms, nullptr,
     kPhpForms, words::kPhp, words::kPhpImports},
    {kLangRuby, "Ruby", "?RB?RAKE?GEMSPEC?",
     "?Rakefile?Gemfile?Guardfile?Capfile?Vagrantfile?Podfile?Brewfile?", "ruby", nullptr,
     kLangRuby, false, kRulesForms, nullptr, kRubyForms, words::kRuby, words::kRubyImports},
    {kLangShell, "Shell", "?SH?BASH?ZSH?", nullptr, "shell", nullptr, kLangShell, false,
     kRulesForms, nullptr, kShellForms, words::kShell, words::kShellImports},
    {kLangPerl, "Perl", "?PL?PM?T?", nullptr, "perl", nullptr, kLangPerl, false, kRulesForms,
     nullptr, kPerlForms, words::kPerl, words::kPerlImports},
    {kLangLua, "Lua", "?LUA?", nullptr, "lua", nullptr, kLangLua, false, kRulesForms, nullptr,
     kLuaForms, words::kLua, words::kLuaImports},
    {kLangSql, "SQL", "?SQL?", nullptr, "sql", nullptr, kLangSql, true, kRulesForms, nullptr,
     kSqlForms, words::kSql, words::kNone},
    {kLangHaskell, "Haskell", "?HS?", nullptr, "haskell", nullptr, kLangHaskell, false, kRulesForms,
     nullptr, kHaskellForms, words::kHaskell, words::kHaskellImports},
    {kLangDart, "Dart", "?DART?", nullptr, "dart", nullptr, kLangDart, false, kRulesForms, nullptr,
     kDartForms, words::kDart, words::kDartImports},
    {kLangR, "R", "?R?", nullptr, "r", nullptr, kLangR, false, kRulesForms, nullptr, kRForms,
     words::kR, words::kRImports},
    {kLangCss, "CSS", "?CSS?", nullptr, "css", nullptr, kLangCss, false, kRulesForms, nullptr,
     kCssForms, words::kCss, words::kCssImports},
    {kLangCssLineComments, "CSS", "?SCSS?LESS?", nullptr, nullptr, nullptr, kLangCss, false,
     kRulesForms, nullptr, kCssLineCommentForms, words::kCss, words::kCssImports},
    {kLangHtml, "HTML", "?HTML?HTM?XHTML?XML?SVG?VUE?", nullptr, "html", nullptr, kLangHtml, false,
     kRulesForms, nullptr, kHtmlForms, words::kHtml, words::kNone},
    lang(37, "Makefile", "make", "?MK?MAK?MAKE?", "?Makefile?GNUmakefile?", kMakeForms),
    lang(38, "Dockerfile", "dockerfile", "?DOCKERFILE?", "?Dockerfile?Containerfile?",
         kDockerfileForms),
    lang(39, "CMake", "cmake", "?CMAKE?", "?CMakeLists.txt?", kCmakeForms),
    lang(40, "Meson", "meson", "", "?meson.build?meson_options.txt?meson.options?", kMesonForms),
    lang(41, "Just", "just", "?JUST?JUSTFILE?", "?justfile?", kHashWordForms),
    lang(42, "Starlark", "starlark", "?BZL?STAR?BAZEL?", "?Tiltfile?", kPythonLikeForms, false,
         "?R?B?BR?RB?"),
    lang(43, "Nix", "nix", "?NIX?", nullptr, kNixForms),
    lang(44, "YAML", "yaml", "?YAML?YML?", nullptr, kYamlForms),
    lang(45, "TOML", "toml", "?TOML?", "?Cargo.lock?Pipfile?", kTomlForms),
    lang(46, "INI", "ini", "?INI?CFG?EDITORCONFIG?GITCONFIG?GITMODULES?", nullptr, kIniForms),
    lang(47, "Properties", "properties", "?PROPERTIES?", nullptr, kPropertiesForms),
    lang(48, "JSON", "json", "?JSON?BABELRC?", nullptr, kJsonForms),
    lang(49, "JSON5", "json5", "?JSON5?JSONC?", nullptr, kCLikeForms),
    lang(50, "HCL", "hcl", "?TF?TFVARS?HCL?", nullptr, kHclForms),
    lang(51, "Puppet", "puppet", "?PP?", nullptr, kPuppetForms),
    lang(52, "CUE", "cue", "?CUE?", nullptr, kCueForms),
    lang(53, "Bicep", "bicep", "?BICEP?", nullptr, kBicepForms),
    lang(54, "Jsonnet", "jsonnet", "?JSONNET?LIBSONNET?", nullptr, kJsonnetForms),
    lang(55, "Dhall", "dhall", "?DHALL?", nullptr, kDhallForms),
    lang(56, "Protocol Buffers", "protobuf", "?PROTO?", nullptr, kCLikeForms),
    lang(57, "Thrift", "thrift", "?THRIFT?", nullptr, kThriftForms),
    lang(58, "Cap'n Proto", "capnp", "?CAPNP?", nullptr, kHashDoubleQuoteForms),
    lang(59, "FlatBuffers", "flatbuffers", "?FBS?", nullptr, kSlashDoubleQuoteForms),
    lang(60, "Avro IDL", "avro", "?AVDL?", nullptr, kSlashDoubleQuoteForms),
    lang(61, "GraphQL", "graphql", "?GRAPHQL?GQL?", nullptr, kGraphqlForms),
    lang(62, "Smithy", "smithy", "?SMITHY?", nullptr, kSmithyForms),
    lang(63, "Prisma", "prisma", "?PRISMA?", nullptr, kSlashLineForms),
    lang(64, "IDL", "idl", "?IDL?", nullptr, kCLikeForms),
    lang(65, "PL/SQL", "plsql", "?PLS?PLB?PKS?PKB?", nullptr, kSqlForms, true),
    lang(66, "HiveQL", "hiveql", "?HQL?", nullptr, kHiveForms, true),
    lang(67, "Cypher", "cypher", "?CYPHER?CYP?", nullptr, kCLikeForms),
    lang(68, "Power Query M", "powerquery", "?PQ?", nullptr, kPowerQueryForms),
    withWords(lang(69, "Zig", "zig", "?ZIG?ZON?", nullptr, kZigForms), words::kZig,
              words::kZigImports),
    lang(70, "Odin", "odin", "?ODIN?", nullptr, kOdinForms),
    lang(71, "V", "v", "?VSH?VV?", nullptr, kVForms),
    lang(72, "Nim", "nim", "?NIM?NIMS?NIMBLE?", nullptr, kNimForms),
    withWords(lang(73, "Crystal", "crystal", "?CR?", nullptr, kCrystalForms), words::kRuby,
              words::kRubyImports),
    withWords(lang(74, "D", "d", "?D?DI?", nullptr, kDForms), words::kD, words::kDImports),
    lang(75, "Hare", "hare", "?HA?", nullptr, kHareForms),
    lang(76, "Carbon", "carbon", "?CARBON?", nullptr, kCarbonForms),
    lang(77, "Mojo", "mojo", "?MOJO?", nullptr, kPythonLikeForms, false, "?R?B?F?BR?RB?FR?RF?"),
    lang(78, "Gleam", "gleam", "?GLEAM?", nullptr, kGleamForms),
    lang(79, "Roc", "roc", "?ROC?", nullptr, kRocForms),
    lang(80, "Pony", "pony", "?PONY?", nullptr, kPonyForms),
    lang(81, "Chapel", "chapel", "?CHPL?", nullptr, kChapelForms),
    lang(82, "Haxe", "haxe", "?HX?", nullptr, kHaxeForms),
    lang(83, "Vala", "vala", "?VALA?VAPI?", nullptr, kValaForms),
    withWords(lang(84, "Solidity", "solidity", "?SOL?", nullptr, kCLikeForms), words::kSolidity,
              words::kSolidityImports),
    lang(85, "Vyper", "vyper", "?VY?", nullptr, kPythonLikeForms, false, "?B?X?"),
    lang(86, "Move", "move", "?MOVE?", nullptr, kSlashDoubleQuoteForms, false, "?B?X?"),
    lang(87, "Cairo", "cairo", "?CAIRO?", nullptr, kCLikeForms),
    lang(88, "Ballerina", "ballerina", "?BAL?", nullptr, kBallerinaForms),
    withWords(
        lang(89, "Groovy", "groovy", "?GROOVY?GVY?GY?GSH?GRADLE?", "?Jenkinsfile?", kGroovyForms),
        words::kGroovy, words::kJavaImports),
    lang(90, "ActionScript", "actionscript", "?AS?", nullptr, kCLikeForms),
    lang(91, "Ceylon", "ceylon", "?CEYLON?", nullptr, kCeylonForms),
    lang(92, "Xtend", "xtend", "?XTEND?", nullptr, kXtendForms),
    lang(93, "Processing", "processing", "?PDE?", nullptr, kCLikeForms),
    withWords(lang(94, "Arduino", "arduino", "?INO?", nullptr, kCLikeForms), words::kCpp,
              words::kCImports),
    lang(95, "Pike", "pike", "?PIKE?PMOD?", nullptr, kCLikeForms),
    lang(96, "Squirrel", "squirrel", "?NUT?", nullptr, kSquirrelForms),
    lang(97, "Io", "io", "?IO?", nullptr, kIoForms),
    lang(98, "GDScript", "gdscript", "?GD?", nullptr, kPythonLikeForms),
    lang(99, "Q#", "qsharp", "?QS?", nullptr, kSlashLineForms),
    lang(100, "OpenQASM", "qasm", "?QASM?", nullptr, kSlashDoubleQuoteForms),
    lang(101, "Cython", "cython", "?PYX?PXD?PXI?", nullptr, kPythonLikeForms, false,
         "?R?U?B?F?BR?RB?FR?RF?"),
    lang(102, "Snakemake", "snakemake", "?SMK?", "?Snakefile?", kPythonLikeForms, false,
         "?R?U?B?F?BR?RB?FR?RF?"),
    lang(103, "Ada", "ada", "?ADA?ADB?ADS?", nullptr, kAdaForms, true),
    lang(104, "Fortran", "fortran", "?F90?F95?F03?F08?", nullptr, kFortranForms, true),
    withWords(lang(105, "Julia", "julia", "?JL?", nullptr, kJuliaForms), words::kJulia,
              words::kJuliaImports),
    lang(106, "OCaml", "ocaml", "?ML?MLI?", nullptr, kOcamlForms),
    lang(107, "F#", "fsharp", "?FS?FSI?FSX?", nullptr, kFsharpForms),
    lang(108, "Standard ML", "sml", "?SML?SIG?FUN?", nullptr, kSmlForms),
    lang(109, "Reason", "reason", "?RE?REI?", nullptr, kReasonForms),
    lang(110, "ReScript", "rescript", "?RES?RESI?", nullptr, kReasonForms),
    lang(111, "Elm", "elm", "?ELM?", nullptr, kElmForms),
    lang(112, "PureScript", "purescript", "?PURS?", nullptr, kHaskellLikeForms),
    lang(113, "Idris", "idris", "?IDR?", nullptr, kHaskellLikeForms),
    lang(114, "Agda", "agda", "?AGDA?", nullptr, kHaskellLikeForms),
    lang(115, "Lean", "lean", "?LEAN?", nullptr, kLeanForms),
    lang(116, "Futhark", "futhark", "?FUT?", nullptr, kFutharkForms),
    lang(117, "Common Lisp", "lisp", "?LISP?LSP?", nullptr, kLispForms),
    lang(118, "Scheme", "scheme", "?SCM?SS?SLS?SLD?", nullptr, kLispForms),
    lang(119, "Racket", "racket", "?RKT?RKTL?", nullptr, kLispForms),
    lang(120, "Emacs Lisp", "elisp", "?EL?EMACS?", nullptr, kLispForms),
    lang(121, "Clojure", "clojure", "?CLJ?CLJS?CLJC?EDN?", nullptr, kLispForms),
    lang(122, "Fennel", "fennel", "?FNL?", nullptr, kSemicolonForms),
    lang(123, "Janet", "janet", "?JANET?", nullptr, kJanetForms),
    lang(124, "Hy", "hy", "?HY?", nullptr, kSemicolonForms),
    lang(125, "LFE", "lfe", "?LFE?", nullptr, kLfeForms),
    lang(126, "Erlang", "erlang", "?ERL?HRL?", "?rebar.config?", kErlangForms),
    withWords(lang(127, "Elixir", "elixir", "?EX?EXS?", nullptr, kElixirForms), words::kElixir,
              words::kElixirImports),
    lang(128, "Smalltalk", "smalltalk", "?ST?", nullptr, kSmalltalkForms),
    lang(129, "AppleScript", "applescript", "?APPLESCRIPT?", nullptr, kApplescriptForms),
    lang(130, "Rexx", "rexx", "?REXX?REX?", nullptr, kRexxForms, true),
    lang(131, "Assembly", "assembly", "?ASM?NASM?", nullptr, kAssemblyForms),
    lang(132, "LLVM IR", "llvm", "?LL?", nullptr, kLlvmForms),
    lang(133, "WebAssembly Text", "wat", "?WAT?WAST?", nullptr, kWatForms),
    lang(134, "Verilog", "verilog", "?V?VH?", nullptr, kSlashDoubleQuoteForms),
    lang(135, "SystemVerilog", "systemverilog", "?SV?SVH?", nullptr, kSlashDoubleQuoteForms),
    lang(136, "VHDL", "vhdl", "?VHD?VHDL?", nullptr, kVhdlForms, true),
    lang(137, "GLSL", "glsl", "?GLSL?VERT?FRAG?GEOM?COMP?TESC?TESE?", nullptr,
         kSlashDoubleQuoteForms),
    lang(138, "HLSL", "hlsl", "?HLSL?HLSLI?FX?FXH?", nullptr, kSlashDoubleQuoteForms),
    lang(139, "WGSL", "wgsl", "?WGSL?", nullptr, kSlashNestingForms),
    lang(140, "Metal", "metal", "?METAL?", nullptr, kCLikeForms),
    withWords(lang(141, "CUDA", "cuda", "?CU?CUH?", nullptr, kCLikeForms), words::kCpp,
              words::kCImports),
    lang(142, "ShaderLab", "shaderlab", "?SHADER?", nullptr, kSlashDoubleQuoteForms),
    lang(143, "TeX", "tex", "?TEX?STY?LTX?", nullptr, kTexForms),
    lang(144, "AsciiDoc", "asciidoc", "?ADOC?ASCIIDOC?", nullptr, kAsciidocForms),
    lang(145, "Org", "org", "?ORG?", nullptr, kLineStartHashForms),
    lang(146, "Gettext PO", "po", "?PO?POT?", nullptr, kPoForms),
    lang(147, "Gherkin", "gherkin", "?FEATURE?", nullptr, kLineStartHashForms),
    lang(148, "Handlebars", "handlebars", "?HBS?HANDLEBARS?", nullptr, kHandlebarsForms),
    lang(149, "Mustache", "mustache", "?MUSTACHE?", nullptr, kMustacheForms),
    lang(150, "Jinja", "jinja", "?J2?JINJA?JINJA2?NJK?", nullptr, kHashBraceForms),
    lang(151, "Twig", "twig", "?TWIG?", nullptr, kHashBraceForms),
    lang(152, "Razor", "razor", "?CSHTML?RAZOR?", nullptr, kRazorForms),
    lang(153, "Svelte", "svelte", "?SVELTE?", nullptr, kHtmlForms),
    lang(154, "EJS", "ejs", "?EJS?", nullptr, kPercentHashForms),
    lang(155, "ERB", "erb", "?ERB?RHTML?", nullptr, kPercentHashForms),
    lang(156, "FreeMarker", "freemarker", "?FTL?FTLH?", nullptr, kFreemarkerForms),
    lang(157, "MoonScript", "moonscript", "?MOON?", nullptr, kMoonscriptForms),
    lang(158, "Teal", "teal", "?TL?", nullptr, kLuaLikeForms),
    lang(159, "Luau", "luau", "?LUAU?", nullptr, kLuaLikeForms),
    lang(160, "Awk", "awk", "?AWK?", nullptr, kAwkForms),
    lang(161, "Fish", "fish", "?FISH?", nullptr, kHashWordForms),
    lang(162, "C Shell", "csh", "?CSH?TCSH?", nullptr, kShellLikeForms),
    lang(163, "Nushell", "nushell", "?NU?", nullptr, kNushellForms),
    lang(164, "PowerShell", "powershell", "?PS1?PSM1?PSD1?", nullptr, kPowershellForms),
    lang(165, "Gnuplot", "gnuplot", "?GP?GNUPLOT?", nullptr, kGnuplotForms),
    lang(166, "APL", "apl", "?APL?APLF?DYALOG?", nullptr, kAplForms),
    lang(167, "Stan", "stan", "?STAN?", nullptr, kStanForms),
    lang(168, "RON", "ron", "?RON?", nullptr, kRonForms),
    lang(169, "Wolfram Language", "wolfram", "?WL?WLS?", nullptr, kWolframForms),
    withWords(lang(170, "CoffeeScript", "coffeescript", "?COFFEE?", nullptr, kCoffeeForms),
              words::kCoffee, words::kJsImports),
    lang(171, "Vim script", "vim", "?VIM?", "?.vimrc?_vimrc?.gvimrc?_gvimrc?", kVimForms),
    {kLangObjC, "Objective-C", "?M?MM?", nullptr, "objc", nullptr, kLangObjC, false, kRulesForms,
     nullptr, kObjCForms, words::kObjC, words::kCImports},
    {kLangNone, "Unknown", "", nullptr, nullptr, nullptr, kLangNone, false, kRulesDesign, nullptr,
     kNoForms, nullptr, nullptr},
};

const LanguageRow* languageRow(int id) {
  for (const LanguageRow* row = languageTable; row->id != kLangNone; ++row) {
    if (row->id == id)
      return row;
  }
  return nullptr;
}

uint8_t languageByName(const std::string& name) {
  for (const LanguageRow* row = languageTable; row->id != kLangNone; ++row) {
    if (row->optionName == nullptr ||
        name.size() != std::char_traits<char>::length(row->optionName))
      continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i) {
      char c = name[i];
      if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c - 'A' + 'a');
      same = c == row->optionName[i];
    }
    if (same)
      return row->id;
  }
  return kLangNone;
}

namespace {

// ".c .cpp" from "?C?CPP?", lower case.
void appendExtensions(std::string& out, const char* list) {
  for (const char* p = list; p != nullptr && *p != '\0'; ++p) {
    if (*p == '?') {
      if (p[1] != '\0')
        out += " .";
    } else {
      out += static_cast<char>(*p >= 'A' && *p <= 'Z' ? *p - 'A' + 'a' : *p);
    }
  }
}

}  // namespace

std::string fileNamesText(const char* fileNames) {
  std::string out;
  for (const char* p = fileNames; p != nullptr && *p != '\0'; ++p) {
    if (*p != '?')
      out += *p;
    else if (!out.empty() && p[1] != '\0')
      out += ' ';
  }
  return out;
}

std::string languagesHelp() {
  std::string text = "Languages:\r\n";
  for (const LanguageRow* row = languageTable; row->id != kLangNone; ++row) {
    if (row->optionName == nullptr)
      continue;
    text += "  ";
    text += row->optionName;
    text += " ";
    // A dialect row's extensions are its language's.
    for (const LanguageRow* r = languageTable; r->id != kLangNone; ++r) {
      if (r->family != row->id)
        continue;
      appendExtensions(text, r->extensions);
      if (r->fileNames != nullptr)
        text += " " + fileNamesText(r->fileNames);
    }
    text += "\r\n";
  }
  return text;
}
