// The line steps through the lexer: names and literals as placeholders, import lines left out and
// regions marked off, each case a file read with the switches given.
#include "engine/normalize/line_steps.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "config/languages.h"
#include "engine/normalize/lexer.h"
#include "engine/normalize/source_stream.h"
#include "engine/report/group_text.h"
#include "tests/test_support.h"

namespace {

struct Line {
  int32_t no;
  std::string text;
  bool operator==(const Line&) const = default;
};

class CaptureSink : public BasicRingBuffer {
 public:
  explicit CaptureSink(const Settings& settings) : BasicRingBuffer(settings) {}
  void addLine(int32_t lineNo, int64_t, int32_t length, const char* text) override {
    lines.push_back({lineNo, std::string(text, static_cast<size_t>(length))});
  }
  void skipLine(int32_t lineNo) override { skipped.push_back(lineNo); }
  void exactLine(int32_t, uint32_t, int32_t count) override { tokens.push_back(count); }
  std::vector<Line> lines;
  std::vector<int32_t> tokens;
  std::vector<int32_t> skipped;
};

enum : unsigned { kNames = 1, kLiterals = 2, kImports = 4, kKeepStrings = 8, kKeepComments = 16 };

// The placeholders written as @ (a name) and # (a literal), so that the cases read.
std::string marked(std::string text) {
  for (char& c : text) {
    if (c == '@')
      c = lex::kNamePlaceholder;
    else if (c == '#')
      c = lex::kLiteralPlaceholder;
  }
  return text;
}

std::vector<Line> lexWith(const std::string& input, uint8_t language, unsigned options,
                          std::vector<int32_t>* skipped = nullptr) {
  testing_support::TempDir dir;
  const std::string path = dir.write("f", input);
  Settings settings;
  settings.compressWhiteSpace = 1;
  settings.ignoreComments = (options & kKeepComments) != 0 ? 0 : 1;
  settings.ignoreStrings = (options & kKeepStrings) != 0 ? 0 : 1;
  settings.ignoreIdentifiers = (options & kNames) != 0;
  settings.ignoreLiterals = (options & kLiterals) != 0;
  settings.ignoreImports = (options & kImports) != 0;
  SourceStream stream;
  EXPECT_TRUE(stream.open(path));
  CaptureSink sink(settings);
  EXPECT_EQ(normalizeFile(settings, language, sink, stream), 0);
  if (skipped != nullptr)
    *skipped = sink.skipped;
  return sink.lines;
}

std::vector<std::string> textsOf(const std::vector<Line>& lines) {
  std::vector<std::string> texts;
  for (const Line& l : lines)
    texts.push_back(l.text);
  return texts;
}

struct Case {
  const char* name;
  uint8_t language;
  std::string input;
  unsigned options;
  std::vector<std::string> texts;  // @ and # as in marked()
};

void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> want;
    for (const std::string& t : c.texts)
      want.push_back(marked(t));
    EXPECT_EQ(textsOf(lexWith(c.input, c.language, c.options)), want);
  }
}

TEST(LineSteps, NamesAndLiteralsBecomePlaceholders) {
  const uint8_t nim = languageByName("nim");
  check({
      {"consistent renames read alike",
       kLangCpp,
       "total += item.price;\nsum += row.cost;\n",
       kNames,
       {"@+=@.@;", "@+=@.@;"}},
      {"keywords stay, so if never meets while",
       kLangCpp,
       "if (x) return y;\nwhile (x) y;\n",
       kNames,
       {"if(@)return @;", "while(@)@;"}},
      {"numbers stay without the literal switch",
       kLangJava,
       "int n = 10;\n",
       kNames,
       {"int @=10;"}},
      {"numbers of every form",
       kLangCpp,
       "x = 1.5e-3 + .5 + 0x1Fp+2 + 10uL + 1'000 + 0b1010 + 7;\n",
       kLiterals,
       {"x=#+#+#+#+#+#+#;"}},
      {"a hex number's minus stays a minus", kLangCpp, "y = 0x1e-3;\n", kLiterals, {"y=#-#;"}},
      {"character literals",
       kLangJava,
       "c = 'a'; d = '\\n'; e = '\\u0041';\n",
       kLiterals,
       {"c=#;d=#;e=#;"}},
      {"names and literals together",
       kLangCSharp,
       "var total = price * 3;\n",
       kNames | kLiterals,
       {"var @=@*#;"}},
      {"case-folded keywords (VB)",
       kLangVb,
       "Dim total As Integer = 0\nif x then y\n",
       kNames | kLiterals,
       {"DIM @ AS INTEGER=#", "IF @ THEN @"}},
      {"case-folded keywords (Delphi)",
       kLangDelphi,
       "Begin Total := Total + 1; END;\n",
       kNames,
       {"BEGIN @:=@+1;END;"}},
      {"a kept string stays as it is",
       kLangPython,
       "x = \"a b\" + y\n",
       kNames | kKeepStrings,
       {"@=\"a b\"+@"}},
      {"keywords of a row beyond the six",
       kLangGo,
       "for i := range items { go f(i) }\n",
       kNames,
       {"for @:=range @{go @(@)}"}},
      {"a row without a keyword list renames nothing",
       nim,
       "proc total(x: int) = x + 1\n",
       kNames | kLiterals,
       {"proc total(x:int)=x+#"}},
      {"plain text renames nothing", kLangText, "some words here\n", kNames, {"some words here"}},
      {"a number at its dot, with and without the literal switch",
       kLangCpp,
       "x = .5 + a.b + 1..2;\n",
       kNames,
       {"@=.5+@.@+1..2;"}},
      {"numbers with suffixes and exponents",
       kLangCpp,
       "f(0x1fUL, 1e-5, .5, 2.f);\n",
       kLiterals,
       {"f(#,#,#,#.f);"}},
      {"keywords at either end of a line",
       kLangCpp,
       "return x + y + zz + while_x + if\n",
       kNames,
       {"return @+@+@+@+if"}},
      {"names longer than sixteen and sixty-four bytes, and of other scripts",
       kLangCpp,
       "a_name_of_thirty_two_bytes_long_ = b + c123456789012345678901234567890123456789012345678901"
       "234567890123456789 + \xc3\xa9t\xc3\xa9 + x\xe2\x82\xac;\n",
       kNames,
       {"@=@+@+@+@;"}},
  });
}

// Sixteen bytes at a time and byte by byte, the placeholder step gives the same lines and tokens,
// over lines made of random pieces: names and keywords, numbers of every form, quotes, character
// literals, bytes of other scripts, runs of blanks, operators and names that cross sixteen-byte
// boundaries.
TEST(LineSteps, WideStepEqualsTheBytewiseOne) {
  static const char* const kPieces[] = {
      "x",
      "total_count",
      "if",
      "while",
      "return",
      "0",
      "0x1fUL",
      "1e-5",
      ".5",
      "1.5e+3",
      "1'000",
      "'a'",
      "'\\n'",
      "''",
      "\"\"",
      "\"a b\"",
      "`t`",
      "+=",
      ".",
      "..",
      " ",
      "(",
      ")",
      ";",
      "->",
      "::",
      "\xc3\xa9",
      "$v",
      "@",
      "#",
      "{",
      "}",
      ",",
      "0b1010",
      "x.y",
      "1..2",
      "aVeryLongIdentifierThatRunsPastSixteenBytesAndMore_0123456789abcdef",
      "reinterpret_cast",
      "static_assert",
      "function",
      "elif",
      "IF",
      "End",
      "0X1FULL",
      "1E5",
      "0.5f",
      "\xe5\x90\x8d\xe5\x89\x8d",
      "n\xc3\xa4me",
      "a$b",
      "$this",
      "x`y",
      "`a b`",
      "\x7f",
      "\t",
      "                                                  "};
  std::mt19937 random(25);
  const uint8_t perl = languageByName("perl");
  const std::vector<uint8_t> languages = {kLangCpp,
                                          kLangPython,
                                          kLangJava,
                                          kLangVb,
                                          perl,
                                          languageByName("javascript"),
                                          languageByName("go"),
                                          languageByName("php"),
                                          languageByName("sql")};
  for (const uint8_t language : languages) {
    for (const unsigned options : {unsigned{kNames}, unsigned{kLiterals}, kNames | kLiterals,
                                   kNames | kLiterals | kKeepStrings, kNames | kKeepStrings}) {
      Settings settings;
      // Every line counts, the empty ones too.
      settings.compressWhiteSpace = 0;
      settings.ignoreStrings = (options & kKeepStrings) != 0 ? 0 : 1;
      settings.ignoreIdentifiers = (options & kNames) != 0;
      settings.ignoreLiterals = (options & kLiterals) != 0;
      CaptureSink wide(settings);
      CaptureSink bytewise(settings);
      lex::LineSteps a(settings, languageRow(language), wide, {});
      lex::LineSteps b(settings, languageRow(language), bytewise, {},
                       lex::LineSteps::Scan::kBytewise);
      for (int32_t line = 1; line <= 600; ++line) {
        std::string text;
        const size_t pieces = random() % 60;
        for (size_t k = 0; k < pieces; ++k)
          text += kPieces[random() % std::size(kPieces)];
        a.addLine(line, 0, static_cast<int32_t>(text.size()), text.data());
        b.addLine(line, 0, static_cast<int32_t>(text.size()), text.data());
      }
      SCOPED_TRACE(testing::Message() << int{language} << " " << options);
      ASSERT_EQ(wide.lines.size(), bytewise.lines.size());
      ASSERT_EQ(wide.tokens.size(), wide.lines.size());
      for (size_t i = 0; i < wide.lines.size(); ++i) {
        ASSERT_EQ(wide.lines[i].text, bytewise.lines[i].text) << i;
        const std::string& text = wide.lines[i].text;
        ASSERT_EQ(wide.tokens[i], countTokens(text.data(), text.size())) << i;
        ASSERT_EQ(bytewise.tokens[i], wide.tokens[i]) << i;
      }
    }
  }
}

// The tokens the walk counts for each line are those the report's countTokens counts.
TEST(LineSteps, LineTokensAsReportsCountThem) {
  std::mt19937 random(7);
  static const char kBytes[] = "aZ09_ \t\r\v\f.;(\x01\x02\x0e\x7f\x80\xff$`";
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    const size_t length = random() % 70;
    for (size_t k = 0; k < length; ++k)
      text += kBytes[random() % (sizeof kBytes - 1)];
    ASSERT_EQ(lex::countLineTokens(text.data(), static_cast<long>(text.size())),
              countTokens(text.data(), text.size()))
        << testing::PrintToString(text);
  }
}

TEST(LineSteps, ImportsAreLeftOut) {
  check({
      {"C++ includes",
       kLangCpp,
       "#include <vector>\n# include \"a.h\"\nx = 1;\n",
       kImports,
       {"x=1;"}},
      {"without the switch they stay",
       kLangJava,
       "import a.b;\nx = 1;\n",
       0,
       {"import a.b;", "x=1;"}},
      {"Java",
       kLangJava,
       "package a.b;\nimport java.util.List;\nint importance = 1;\n",
       kImports,
       {"int importance=1;"}},
      {"C# using directive, not statement",
       kLangCSharp,
       "using System;\nusing (var f = Open()) {\n}\n",
       kImports,
       {"using(var f=Open()){", "}"}},
      {"Python over lines",
       kLangPython,
       "from a import (\n  b,\n  c)\nimport os\nx = 1\n",
       kImports,
       {"x=1"}},
      {"Go block",
       kLangGo,
       "package main\nimport (\n  \"fmt\"\n  \"os\"\n)\nvar x = 1\n",
       kImports,
       {"var x=1"}},
      {"JavaScript",
       kLangJavaScript,
       "import {\n  a,\n  b\n} from './x';\nexport { c } from './y';\nconst z = require('z');\n"
       "export const d = 1;\n",
       kImports,
       {"export const d=1;"}},
      {"Rust",
       kLangRust,
       "use std::io;\nmod tests;\nmod inner {\n}\n",
       kImports,
       {"mod inner{", "}"}},
      {"Delphi uses clause",
       kLangDelphi,
       "uses\n  SysUtils,\n  Classes;\nvar x: Integer;\n",
       kImports,
       {"VAR X:INTEGER;"}},
      {"VB", kLangVb, "Imports System.IO\nDim x\n", kImports, {"DIM X"}},
      {"Ruby and PHP",
       kLangRuby,
       "require 'json'\nrequire_relative 'x'\nputs 1\n",
       kImports,
       {"puts 1"}},
      {"R", kLangR, "library(dplyr)\nx <- 1\n", kImports, {"x<-1"}},
  });
  std::vector<int32_t> skipped;
  lexWith("#include <a>\n#include <b>\n", kLangCpp, kImports, &skipped);
  EXPECT_EQ(skipped, (std::vector<int32_t>{1, 2})) << "lines left out still count as read";
}

TEST(LineSteps, MarkedRegionsAreLeftOut) {
  const uint8_t allOptions = 0;
  check({
      {"line comments",
       kLangCpp,
       "a;\n// fragmatch:off\nb;\nc;\n// fragmatch:on\nd;\n",
       allOptions,
       {"a;", "d;"}},
      {"block comments, the marker line's code goes too",
       kLangJava,
       "a;\nb; /* fragmatch:off */\nc;\n/* fragmatch:on */ d;\ne;\n",
       allOptions,
       {"a;", "e;"}},
      {"kept comments hold the markers too",
       kLangCpp,
       "a;\n//fragmatch:off\nb;\n//fragmatch:on\n",
       kKeepComments,
       {"a;"}},
      {"a hash comment",
       kLangPython,
       "a = 1\n# fragmatch:off\nb = 2\n# fragmatch:on\nc = 3\n",
       allOptions,
       {"a=1", "c=3"}},
      {"a case-folded language",
       kLangVb,
       "a = 1\n' fragmatch:off\nb = 2\n' fragmatch:on\n",
       allOptions,
       {"A=1"}},
      {"a quote before the marker in the comment",
       kLangCpp,
       "a;\n// don't fragmatch:off\nb;\n",
       allOptions,
       {"a;"}},
      {"an unclosed off runs to the end",
       kLangCpp,
       "a;\n// fragmatch:off\nb;\nc;\n",
       allOptions,
       {"a;"}},
      {"a marker in a string is no marker",
       kLangCpp,
       "s = \"fragmatch:off\";\nb;\n",
       allOptions,
       {"s=;", "b;"}},
      {"a lone on does nothing",
       kLangCpp,
       "a;\n// fragmatch:on\nb;\n",
       allOptions,
       {"a;", "", "b;"}},
  });
}

TEST(LineSteps, RegionsOfMarkers) {
  EXPECT_EQ(lex::regionsOf({{2, true}, {3, true}, {5, false}, {6, false}, {8, true}}).size(), 2u);
  const auto r = lex::regionsOf({{2, true}, {5, false}, {8, true}});
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].first, 2);
  EXPECT_EQ(r[0].last, 5);
  EXPECT_EQ(r[1].first, 8);
  EXPECT_EQ(r[1].last, INT32_MAX);
}

}  // namespace
