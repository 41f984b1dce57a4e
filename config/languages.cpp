#include "config/languages.h"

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
constexpr LexForm kPhpForms[] = {
    {kFormComment, "//", "", 0, 0, 0},        {kFormComment, "#", "", 0, 0, 0},
    {kFormComment, "/*", "*/", kL, 0, 0},     {kFormString, "'", "'", kB | kL, 0, 0},
    {kFormString, "\"", "\"", kB | kL, 0, 0}, {kFormEnd, nullptr, nullptr, 0, 0, 0},
};
// Ruby: "..." holds #{...}, whose quotes nest; %w[...] and the other percent literals, /.../
// where a value may begin, and here-documents as in Perl; $' and $" are variables.
constexpr LexForm kRubyForms[] = {
    {kFormComment, "=begin", "=end", kL | kFormLineStart, 0, 0},
    {kFormComment, "#", "", 0, 0, 0},
    {kFormText, "<<", "", kPartHereDoc, 0, 0},
    {kFormString, "'", "'", kB | kL | kFormNotAfterDollar, 0, 0},
    {kFormString, "\"", "\"", kPartNestingQuote | kFormNotAfterDollar, 0, 0},
    {kFormString, "\"", "\"", kB | kL | kFormNotAfterDollar, 0, 0},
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

}  // namespace

// Every list of languages the programs show follows this order: the design's six first.
const LanguageRow languageTable[] = {
    {kLangCpp, "C++", "?C?CPP?CXX?CC?HPP?H?", "c++", "?HH?HXX?H++?INL?IPP?TCC?", kLangCpp, false,
     kRulesDesign, nullptr, kCFormsDesign},
    {kLangCSharp, "C#", "?CS?", "c#", nullptr, kLangCSharp, false, kRulesDesign, nullptr,
     kCFormsDesign},
    {kLangDelphi, "Delphi", "?PAS?DPR?DPK?INC?", "delphi", nullptr, kLangDelphi, true, kRulesDesign,
     nullptr, kDelphiForms},
    {kLangJava, "Java", "?JAVA?JAD?JSL?", "java", nullptr, kLangJava, false, kRulesDesign, nullptr,
     kCFormsDesign},
    {kLangText, "Plain Text", "?TXT?", "text", "?MD?RST?", kLangText, false, kRulesDesign, nullptr,
     kNoForms},
    {kLangVb, "VB", "?BAS?VBS?VB?CLS?FRM?", "vb", nullptr, kLangVb, true, kRulesDesign, nullptr,
     kVbForms},
    {kLangPython, "Python", "?PY?PYI?", "python", nullptr, kLangPython, false, kRulesForms,
     "?R?U?B?F?BR?RB?FR?RF?", kPythonForms},
    {kLangJavaScript, "JavaScript", "?JS?MJS?CJS?JSX?", "javascript", nullptr, kLangJavaScript,
     false, kRulesForms, nullptr, kJsForms},
    {kLangTypeScript, "TypeScript", "?TS?TSX?MTS?CTS?", "typescript", nullptr, kLangTypeScript,
     false, kRulesForms, nullptr, kJsForms},
    {kLangGo, "Go", "?GO?", "go", nullptr, kLangGo, false, kRulesForms, nullptr, kGoForms},
    {kLangRust, "Rust", "?RS?", "rust", nullptr, kLangRust, false, kRulesForms, "?B?", kRustForms},
    {kLangKotlin, "Kotlin", "?KT?KTS?", "kotlin", nullptr, kLangKotlin, false, kRulesForms, nullptr,
     kKotlinForms},
    {kLangSwift, "Swift", "?SWIFT?", "swift", nullptr, kLangSwift, false, kRulesForms, nullptr,
     kSwiftForms},
    {kLangScala, "Scala", "?SCALA?SC?", "scala", nullptr, kLangScala, false, kRulesForms, nullptr,
     kScalaForms},
    {kLangPhp, "PHP", "?PHP?", "php", nullptr, kLangPhp, false, kRulesForms, nullptr, kPhpForms},
    {kLangRuby, "Ruby", "?RB?RAKE?GEMSPEC?", "ruby", nullptr, kLangRuby, false, kRulesForms,
     nullptr, kRubyForms},
    {kLangShell, "Shell", "?SH?BASH?ZSH?", "shell", nullptr, kLangShell, false, kRulesForms,
     nullptr, kShellForms},
    {kLangPerl, "Perl", "?PL?PM?T?", "perl", nullptr, kLangPerl, false, kRulesForms, nullptr,
     kPerlForms},
    {kLangLua, "Lua", "?LUA?", "lua", nullptr, kLangLua, false, kRulesForms, nullptr, kLuaForms},
    {kLangSql, "SQL", "?SQL?", "sql", nullptr, kLangSql, true, kRulesForms, nullptr, kSqlForms},
    {kLangHaskell, "Haskell", "?HS?", "haskell", nullptr, kLangHaskell, false, kRulesForms, nullptr,
     kHaskellForms},
    {kLangDart, "Dart", "?DART?", "dart", nullptr, kLangDart, false, kRulesForms, nullptr,
     kDartForms},
    {kLangR, "R", "?R?", "r", nullptr, kLangR, false, kRulesForms, nullptr, kRForms},
    {kLangCss, "CSS", "?CSS?", "css", nullptr, kLangCss, false, kRulesForms, nullptr, kCssForms},
    {kLangCssLineComments, "CSS", "?SCSS?LESS?", nullptr, nullptr, kLangCss, false, kRulesForms,
     nullptr, kCssLineCommentForms},
    {kLangHtml, "HTML", "?HTML?HTM?XHTML?XML?SVG?VUE?", "html", nullptr, kLangHtml, false,
     kRulesForms, nullptr, kHtmlForms},
    {kLangObjC, "Objective-C", "?M?MM?", "objc", nullptr, kLangObjC, false, kRulesForms, nullptr,
     kObjCForms},
    {kLangNone, "Unknown", "", nullptr, nullptr, kLangNone, false, kRulesDesign, nullptr, kNoForms},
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
      if (r->family == row->id)
        appendExtensions(text, r->extensions);
    }
    text += "\r\n";
  }
  return text;
}
