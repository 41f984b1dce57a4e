// Tests of the source reader (SourceStream) and the lexer (normalizeFile).
#include "engine/normalize/lexer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "engine/detect/ring_buffer.h"
#include "engine/normalize/source_stream.h"
#include "tests/test_support.h"

namespace {

// One line as a sink receives it: the source line number, the byte offset where that source line
// starts, and the normalized text. The defaulted equality lets a whole vector of lines be compared
// in one EXPECT_EQ.
struct Line {
  int32_t no;
  int64_t pos;
  std::string text;

  bool operator==(const Line&) const = default;
};

// GoogleTest finds this overload and uses it to print a Line in failure messages. Printable ASCII
// is written as is, except the quote and the backslash. Every other byte is written as \xHH, so
// control bytes and UTF-8 stay visible: byte 0x07 prints as \x07.
void PrintTo(const Line& line, std::ostream* os) {
  *os << "{" << line.no << ", " << line.pos << ", \"";
  for (unsigned char c : line.text) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      *os << c;
    } else {
      char hex[8];
      // "\x%02X" of one unsigned char yields four characters plus the terminator, which fits in
      // eight bytes.
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      *os << hex;
    }
  }
  *os << "\"}";
}

// A line sink that keeps every line it is given.
class CaptureSink : public BasicRingBuffer {
 public:
  // The sink gets the same Settings as the lexer call in lex, so both see the same options.
  explicit CaptureSink(const Settings& settings) : BasicRingBuffer(settings) {}
  // The text is copied by its length, because the lexer's buffer is not read as a terminated
  // string. The checks hold every delivered line below 3200 bytes: the table's longest accepted
  // lines are 3199 bytes, and 3200 bytes fail.
  void addLine(int32_t lineNo, int64_t filePos, int32_t length, const char* text) override {
    EXPECT_GE(length, 0);
    EXPECT_LT(length, 3200);
    lines.push_back({lineNo, filePos, std::string(text, static_cast<size_t>(length))});
  }
  // Lines in the order addLine received them, including empty lines.
  std::vector<Line> lines;
};

// The tests' private folder, with files numbered in the order written, and FIFOs.
class TempDir : public testing_support::TempDir {
 public:
  // Writes `bytes` to a new file in the folder and returns its path.
  std::string write(const std::string& bytes) {
    // Names are f0, f1 and so on. One counter serves both files and FIFOs, so no two paths in the
    // folder collide.
    return testing_support::TempDir::write("f" + std::to_string(files_++), bytes);
  }
  std::string fifo() {
    std::string file = path() + "fifo" + std::to_string(files_++);
    // A failed mkfifo is reported as a test failure, but the path is still returned. The caller's
    // open then fails, as it does on a FIFO.
    EXPECT_EQ(::mkfifo(file.c_str(), 0600), 0);
    return file;
  }

 private:
  int files_ = 0;
};

// Bit flags that lex maps onto the three Settings switches. kAll sets all three, and 0 clears them
// all.
enum Options : unsigned {
  kCompress = 1,
  kComments = 2,
  kStrings = 4,
  kAll = kCompress | kComments | kStrings,
};

struct LexResult {
  int32_t result = 99;
  std::vector<Line> lines;
};

// Runs normalizeBytes over an in-memory input. It returns the result code together with every line
// the sink got, including lines sent before a failure.
LexResult lex(const std::string& bytes, uint8_t language, unsigned options = kAll) {
  Settings settings;
  settings.compressWhiteSpace = (options & kCompress) != 0;
  settings.ignoreComments = (options & kComments) != 0;
  settings.ignoreStrings = (options & kStrings) != 0;
  LexResult r;
  CaptureSink sink(settings);
  r.result = normalizeBytes(settings, language, sink, bytes);
  // The lines are copied out before the sink goes out of scope at return.
  r.lines = sink.lines;
  return r;
}

// One table entry: input, language, options, expected result and lines.
struct Case {
  // Also used as the test's name suffix, so each name must be unique and made only of letters,
  // digits and underscores.
  const char* name;
  std::string input;
  uint8_t language;
  unsigned options;
  int32_t result;
  std::vector<Line> lines;
};

// Prints only the name, so a failure does not dump inputs of several thousand bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

std::vector<Case> cases() {
  using std::string;
  // Each expected pos is the offset where the source line starts, counting CR and LF bytes. For
  // "a\r\n\r\nb\r\n" the lines start at 0, 3 and 5.
  return {
      // White space and the class logic.
      {"DeclarationWithComment",
       "   int   x  =   1  ;   // comment\n",
       kLangCpp,
       kAll,
       0,
       {{1, 0, "int x=1;"}}},
      {"SpacesBesideDelimitersDropped",
       "a = b\na=b\n",
       kLangCpp,
       kAll,
       0,
       {{1, 0, "a=b"}, {2, 6, "a=b"}}},
      {"WordsKeepOneSpace", "a \t  b\n", kLangCpp, kAll, 0, {{1, 0, "a b"}}},
      {"CrLfLineEnds", "a\r\n\r\nb\r\n", kLangCpp, kAll, 0, {{1, 0, "a"}, {2, 3, ""}, {3, 5, "b"}}},
      {"WordBytes",
       "$x `y_\x7F\xC3\xA9z 9\n",
       kLangCpp,
       kAll,
       0,
       {{1, 0, "$x `y_\x7F\xC3\xA9z 9"}}},
      {"OtherControlBytesAreWhiteSpace",
       "a\x0B\x0C\x0E\x1F b\n",
       kLangCpp,
       kAll,
       0,
       {{1, 0, "a b"}}},
      {"DelimitersNeverMerge", "a==b;;\n", kLangCpp, kAll, 0, {{1, 0, "a==b;;"}}},
      {"LoneSlashesAreNoComment", "a / / b*c/d\n", kLangCpp, kAll, 0, {{1, 0, "a//b*c/d"}}},

      // Compression off.
      {"NoCompressKeepsWhiteSpace",
       "  a  b \r\n\tc\n",
       kLangCpp,
       kComments | kStrings,
       0,
       {{1, 0, "  a  b \r"}, {2, 9, "\tc"}}},
      {"NoCompressDropsTrailingSpaceAtEnd",
       "a  ",
       kLangCpp,
       kComments | kStrings,
       0,
       {{1, 0, "a"}}},
      {"NoCompressEmptyLines",
       "a\n\n  \nb",
       kLangText,
       0,
       0,
       {{1, 0, "a"}, {2, 2, ""}, {3, 3, "  "}, {4, 6, "b"}}},

      // Comments.
      {"BlockCommentBetweenWords", "a /* x */ b\n", kLangCpp, kAll, 0, {{1, 0, "ab"}}},
      {"PlainWords", "a b\n", kLangCpp, kAll, 0, {{1, 0, "a b"}}},
      {"SlashStarSlashIsAComment", "a/*/b\n", kLangCpp, kAll, 0, {{1, 0, "ab"}}},
      {"BlockCommentEndsAtFirstPair", "a/**//b\n", kLangCpp, kAll, 0, {{1, 0, "a/b"}}},
      {"BlockCommentSpanningLines",
       "p;\nx /* c\nd\ne */ y\nz\n",
       kLangCpp,
       kAll,
       0,
       {{1, 0, "p;"}, {2, 3, "x"}, {4, 12, "y"}, {5, 19, "z"}}},
      {"BlockCommentSpanningLinesDirectly",
       "x/*\n*/y\n",
       kLangCpp,
       kAll,
       0,
       {{1, 0, "x"}, {2, 4, "y"}}},
      {"CommentOnlyLineIsEmpty",
       "a;\n// only\nb;\n",
       kLangCpp,
       kAll,
       0,
       {{1, 0, "a;"}, {2, 3, ""}, {3, 11, "b;"}}},
      {"BlockCommentOnlyFile", "/*x*/", kLangCpp, kAll, 0, {{1, 0, ""}}},
      {"UnterminatedBlockComment", "a /* b\nc", kLangCpp, kAll, 0, {{1, 0, "a"}}},
      {"LineCommentWithoutLineBreak", "a //c", kLangCpp, kAll, 0, {{1, 0, "a"}}},
      {"JavaCommentsKeptWhenNotIgnored",
       "a // b /* c */\nd\n",
       kLangJava,
       kCompress | kStrings,
       0,
       {{1, 0, "a//b/*c*/"}, {2, 15, "d"}}},
      {"CSharpComments",
       "a; // x\nb /* y */;\n",
       kLangCSharp,
       kAll,
       0,
       {{1, 0, "a;"}, {2, 8, "b;"}}},
      {"BinaryByteInsideLineComment", "a//x\x07y z\n", kLangCpp, kAll, 0, {{1, 0, "a\x07y z"}}},
      {"BinaryByteEndsCommentAtEnd", "a//x\x07", kLangCpp, kAll, 0, {{1, 0, "a"}}},

      // Strings.
      {"StringWithSlashes", "s = \"a//b\";\n", kLangCpp, kAll, 0, {{1, 0, "s=;"}}},
      {"EscapedQuoteEndsString",
       "x = \"a\\\"b\";\ny;\n",
       kLangCpp,
       kAll,
       0,
       {{1, 0, "x=b"}, {2, 12, "y;"}}},
      {"UnterminatedStringEndsAtLineBreak",
       "a \"bc\nd\n",
       kLangCpp,
       kAll,
       0,
       {{1, 0, "a"}, {2, 6, "d"}}},
      {"StringsKeptWhenNotIgnored",
       "s = \"a b\";\n",
       kLangCpp,
       kCompress | kComments,
       0,
       {{1, 0, "s=\"a b\";"}}},
      {"SingleQuotesAreNoStringInCpp", "c = 'x';\n", kLangCpp, kAll, 0, {{1, 0, "c='x';"}}},
      {"JavaString", "s = \"x\" + y;\n", kLangJava, kAll, 0, {{1, 0, "s=+y;"}}},
      {"BinaryByteEndsString",
       "a\"b\x01"
       "c\"d\n",
       kLangCpp,
       kAll,
       0,
       {{1, 0,
         "a\x01"
         "c"}}},
      {"StringAtEndOfInputLeavesASpace", "x = a \"s\"", kLangCpp, kAll, 0, {{1, 0, "x=a "}}},

      // Delphi.
      {"DelphiUpperCase", "begin Foo; end", kLangDelphi, kAll, 0, {{1, 0, "BEGIN FOO;END"}}},
      {"DelphiBraceCommentSpanningLines",
       "begin {x\ny} Foo;\nend\n",
       kLangDelphi,
       kAll,
       0,
       {{1, 0, "BEGIN FOO;"}, {3, 17, "END"}}},
      {"DelphiParenStarComment",
       "a (* x\ny *) b\nc\n",
       kLangDelphi,
       kAll,
       0,
       {{1, 0, "A"}, {2, 7, "B"}, {3, 14, "C"}}},
      {"DelphiParenStarParen", "a(*)b\n", kLangDelphi, kAll, 0, {{1, 0, "AB"}}},
      {"DelphiParenthesesStay", "f(a, b)\n", kLangDelphi, kAll, 0, {{1, 0, "F(A,B)"}}},
      {"DelphiLineComment", "a := 1; // x\n", kLangDelphi, kAll, 0, {{1, 0, "A:=1;"}}},
      {"DelphiString", "s := 'abc';\n", kLangDelphi, kAll, 0, {{1, 0, "S:=;"}}},
      {"DelphiDoubledQuoteReopensString",
       "s := 'a''b';\n",
       kLangDelphi,
       kAll,
       0,
       {{1, 0, "S:='B"}}},
      {"DelphiDoubleQuotesStay", "s := \"abc\";\n", kLangDelphi, kAll, 0, {{1, 0, "S:=\"ABC\";"}}},
      {"DelphiSlashStarStays", "a /* b */\n", kLangDelphi, kAll, 0, {{1, 0, "A/*B*/"}}},
      {"DelphiUnterminatedBrace", "a {b\nc", kLangDelphi, kAll, 0, {{1, 0, "A "}}},
      {"DelphiCommentsKept",
       "a {b} (*c*)\n",
       kLangDelphi,
       kCompress | kStrings,
       0,
       {{1, 0, "A{B}(*C*)"}}},

      // VB.
      {"VbPrint", "Print \"hello\" ' comment\n", kLangVb, kAll, 0, {{1, 0, "PRINT"}}},
      {"VbUpperCaseWithEveryOptionClear", "Print x 'c\n", kLangVb, 0, 0, {{1, 0, "PRINT X 'C"}}},
      {"VbRemStays", "REM hi\nrem x\n", kLangVb, kAll, 0, {{1, 0, "REM HI"}, {2, 7, "REM X"}}},
      {"VbDoubledQuote", "x = \"a\"\"b\"\n", kLangVb, kAll, 0, {{1, 0, "X=\"B"}}},
      {"VbQuoteCommentAtEnd", "a 'c", kLangVb, kAll, 0, {{1, 0, "A "}}},
      {"VbNoSlashComments", "a // b\n", kLangVb, kAll, 0, {{1, 0, "A//B"}}},

      // Plain text and no language.
      {"TextKeepsCommentsAndCase",
       "Int x; // c \"s\"\n",
       kLangText,
       kAll,
       0,
       {{1, 0, "Int x;//c\"s\""}}},
      {"NoLanguageKeepsCommentsAndCase",
       "a /* b */ 'c'\n",
       kLangNone,
       kAll,
       0,
       {{1, 0, "a/*b*/'c'"}}},

      // Each line carries the number and start of the source line it began on.
      {"LastLineWithFinalBreak", "a\nb\n", kLangCpp, kAll, 0, {{1, 0, "a"}, {2, 2, "b"}}},
      {"LastLineWithoutFinalBreak", "a\nb", kLangCpp, kAll, 0, {{1, 0, "a"}, {2, 2, "b"}}},
      {"NoLineBreakAtAll", "abc", kLangCpp, kAll, 0, {{1, 0, "abc"}}},
      {"LineFollowedByEmptyLine",
       "l1\nl2\nl3\nl4\nl5\n\nl7\n",
       kLangCpp,
       kAll,
       0,
       {{1, 0, "l1"},
        {2, 3, "l2"},
        {3, 6, "l3"},
        {4, 9, "l4"},
        {5, 12, "l5"},
        {6, 15, ""},
        {7, 16, "l7"}}},
      {"LineFollowedByEmptyLineCrLf",
       "l4\r\nl5\r\n\r\nl7\r\n",
       kLangCpp,
       kAll,
       0,
       {{1, 0, "l4"}, {2, 4, "l5"}, {3, 8, ""}, {4, 10, "l7"}}},
      {"ThreeBlankLines",
       "a;\n\n\n\nb;\n",
       kLangCpp,
       kAll,
       0,
       {{1, 0, "a;"}, {2, 3, ""}, {3, 4, ""}, {4, 5, ""}, {5, 6, "b;"}}},
      {"OnlyLineBreaks", "\n\n\n", kLangCpp, kAll, 0, {{1, 0, ""}, {2, 1, ""}, {3, 2, ""}}},
      {"OneLineBreak", "\n", kLangCpp, kAll, 0, {{1, 0, ""}}},
      {"CrOnlyFileIsOneLine", "a\rb;\rc\r", kLangCpp, kAll, 0, {{1, 0, "a b;c"}}},

      // Failures.
      {"EmptyFile", "", kLangCpp, kAll, 0, {}},
      {"EmptyFileNoOptions", "", kLangNone, 0, 0, {}},
      {"BinaryByte",
       "a\x07"
       "b\n",
       kLangCpp,
       kAll,
       kLexBinaryByte,
       {}},
      {"NulByteInText", string("ab\0c", 4), kLangText, kAll, kLexBinaryByte, {}},
      {"BinaryByteAfterLines", "a\nb\x01\n", kLangCpp, kAll, kLexBinaryByte, {{1, 0, "a"}}},
      {"BinaryByteEndsBlockComment", "/* \x01 */a", kLangCpp, kAll, 0, {{1, 0, "\x01*/a"}}},
      {"BinaryByteInKeptComment", "/* \x01 */a", kLangCpp, kStrings, kLexBinaryByte, {}},
      {"Spaces3199", string(3199, ' ') + "\n", kLangCpp, kAll, 0, {{1, 0, ""}}},
      {"Spaces3200", string(3200, ' ') + "\n", kLangCpp, kAll, kLexLongToken, {}},
      {"Word3199", string(3199, 'w'), kLangCpp, kAll, 0, {{1, 0, string(3199, 'w')}}},
      {"Word3200", string(3200, 'w') + "\n", kLangCpp, kAll, kLexLongToken, {}},
      {"LineBySpace",
       [] {
         // 1601 copies of "a " would compress to 1601 words with 1600 single spaces, which is 3201
         // bytes. This passes the limit and fails with kLexLongLineSpace.
         string s;
         for (int i = 0; i < 1601; ++i)
           s += "a ";
         return s + "\n";
       }(),
       kLangCpp,
       kAll,
       kLexLongLineSpace,
       {}},
      {"LineJustBelowSpaceLimit",
       [] {
         // 1600 copies compress to 1600*2-1 = 3199 bytes, because the space at the end is dropped.
         // That is the longest line accepted.
         string s;
         for (int i = 0; i < 1600; ++i)
           s += "a ";
         return s + "\n";
       }(),
       kLangCpp,
       kAll,
       0,
       {{1, 0,
         [] {
           // Builds the expected "a a ... a", with no space before the first word and none at the
           // end.
           string s;
           for (int i = 0; i < 1600; ++i)
             s += i ? " a" : "a";
           return s;
         }()}}},
      {"CrOnlyLineJustBelowLimit",
       [] {
         // A lone CR is no line break, so this is a single line. Between ';' and the next 'x', the
         // CR is dropped like a space beside a delimiter. 1599 copies give 3198 bytes.
         string s;
         for (int i = 0; i < 1599; ++i)
           s += "x;\r";
         return s;
       }(),
       kLangCpp,
       kAll,
       0,
       {{1, 0,
         [] {
           string s;
           for (int i = 0; i < 1599; ++i)
             s += "x;";
           return s;
         }()}}},
      {"CrOnlyLineReachesLimit",
       [] {
         // 1600 copies would give 3200 bytes, which reaches the limit and fails with
         // kLexLongLineToken.
         string s;
         for (int i = 0; i < 1600; ++i)
           s += "x;\r";
         return s;
       }(),
       kLangCpp,
       kAll,
       kLexLongLineToken,
       {}},
      {"LineReachesLimitAtEnd",
       [] {
         // Still 3200 bytes, but with no line break at all. The limit is checked even when the
         // input simply ends.
         string s;
         for (int i = 0; i < 1600; ++i)
           s += "a;";
         return s;
       }(),
       kLangCpp,
       kAll,
       kLexLongLineToken,
       {}},
      {"LongLineAfterGoodLines",
       [] {
         // The first line is delivered before the failure, and "next" never is: lexing stops at
         // the first failure.
         string s = "ok\n";
         for (int i = 0; i < 1600; ++i)
           s += "a;";
         return s + "\nnext\n";
       }(),
       kLangCpp,
       kAll,
       kLexLongLineToken,
       {{1, 0, "ok"}}},
  };
}

class LexerTable : public ::testing::TestWithParam<Case> {};

// Both the result code and the full list of lines are compared. Lines delivered before a failure
// are part of what is expected.
TEST_P(LexerTable, Normalizes) {
  const Case& c = GetParam();
  LexResult r = lex(c.input, c.language, c.options);
  EXPECT_EQ(r.result, c.result);
  EXPECT_EQ(r.lines, c.lines);
}

// The name generator names each instance after Case::name, so a failure names the table entry.
INSTANTIATE_TEST_SUITE_P(Lexer, LexerTable, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

// Positions stay right across the stream's 64 KiB buffer refills.
TEST(Lexer, LinesAcrossBufferBoundaries) {
  // 30000 lines of 20 to 30 bytes each, about 750 KB in all. This spans many buffer refills.
  std::string text;
  std::vector<Line> expected;
  for (int i = 1; i <= 30000; ++i) {
    // For i = 1 the source line is "v1 = f(7); // c" and the expected text is "v1=f(7);". The
    // spaces beside delimiters and the comment are dropped.
    std::string line = "v" + std::to_string(i) + " = f(" + std::to_string(i * 7) + "); // c";
    // The expected pos is the text size before the line is appended, which is exactly where that
    // line starts.
    expected.push_back({i, static_cast<int64_t>(text.size()),
                        "v" + std::to_string(i) + "=f(" + std::to_string(i * 7) + ");"});
    // Every third line ends in CRLF, so the offsets also check that CR bytes are counted.
    text += line + (i % 3 == 0 ? "\r\n" : "\n");
  }
  LexResult r = lex(text, kLangCpp);
  EXPECT_EQ(r.result, 0);
  // The sizes are asserted first, so indexing r.lines below stays within bounds.
  ASSERT_EQ(r.lines.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    // ASSERT stops at the first mismatch and names its line, instead of printing thousands of
    // failures.
    ASSERT_EQ(r.lines[i], expected[i]) << "line " << i + 1;
  }
}

// A token far longer than one buffer refill still fails as one token.
TEST(Lexer, LongTokenAcrossBufferBoundary) {
  // The word starts at offset 65530, so it runs 6 bytes into the second 65536-byte load. Its 3300
  // bytes exceed the 3200-byte limit.
  std::string text = std::string(65530, '\n') + std::string(3300, 'z');
  LexResult r = lex(text, kLangCpp);
  EXPECT_EQ(r.result, kLexLongToken);
  // Every line break's line is emitted once the next token (the long word) begins.
  EXPECT_EQ(r.lines.size(), 65530u);
}

// A block comment across many lines and a buffer refill: the text after it begins on the line
// where the comment ended.
TEST(Lexer, LongBlockComment) {
  std::string text = "x /*";
  for (int i = 0; i < 10000; ++i)
    text += " comment line with some words\n";
  int64_t lastStart = static_cast<int64_t>(text.size());
  text += "*/ y\n";
  LexResult r = lex(text, kLangCpp);
  EXPECT_EQ(r.result, 0);
  std::vector<Line> expected = {{1, 0, "x"}, {10001, lastStart, "y"}};
  EXPECT_EQ(r.lines, expected);
}

// 3199 bytes is the longest token accepted. The sink writes one byte past it, which only works if
// the lexer's line buffer has that spare byte.
TEST(Lexer, SinkBufferHasRoomForOneMoreByte) {
  // The sink may write one byte past the line's end.
  class WritingSink : public BasicRingBuffer {
   public:
    using BasicRingBuffer::BasicRingBuffer;
    void addLine(int32_t, int64_t, int32_t length, const char* text) override {
      // The terminator is written at text[length]. emplace_back then reads up to it, so each text
      // equals the expected one only if the line was exactly length bytes long.
      const_cast<char*>(text)[length] = '\0';
      texts.emplace_back(text);
    }
    std::vector<std::string> texts;
  };
  Settings settings;
  WritingSink sink(settings);
  EXPECT_EQ(normalizeBytes(settings, kLangCpp, sink, std::string(3199, 'q') + "\nab\n"), 0);
  ASSERT_EQ(sink.texts.size(), 2u);
  EXPECT_EQ(sink.texts[0], std::string(3199, 'q'));
  EXPECT_EQ(sink.texts[1], "ab");
}

TEST(Lexer, UnknownLanguageHasNoRules) {
  // A language id that none of the table's cases use. The output keeps comments, strings and
  // braces, and still compresses white space.
  LexResult r = lex("a // b \"c\" {d}\n", 9);
  EXPECT_EQ(r.result, 0);
  std::vector<Line> expected = {{1, 0, "a//b\"c\"{d}"}};
  EXPECT_EQ(r.lines, expected);
}

// normalizeFile reads the stream to its end but does not close it, so closing stays with the
// caller.
TEST(Lexer, StreamLeftOpen) {
  Settings settings;
  TempDir dir;
  SourceStream stream;
  ASSERT_TRUE(stream.open(dir.write("a\n")));
  CaptureSink sink(settings);
  EXPECT_EQ(normalizeFile(settings, kLangCpp, sink, stream), 0);
  EXPECT_TRUE(stream.isOpen());
  EXPECT_EQ(stream.get(), SourceStream::kEnd);
}

// The stream itself.

TEST(LexerSourceStream, ReadsBytesAndPositions) {
  TempDir dir;
  std::string bytes;
  // Since 131 is odd, the pattern cycles through all 256 byte values. The 200000 bytes span
  // several buffer loads.
  for (int i = 0; i < 200000; ++i)
    bytes += static_cast<char>((i * 131 + 7) & 0xFF);
  SourceStream s;
  ASSERT_TRUE(s.open(dir.write(bytes)));
  EXPECT_TRUE(s.isOpen());
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Before each get, position equals the number of bytes taken so far.
    ASSERT_EQ(s.position(), static_cast<int64_t>(i));
    ASSERT_EQ(s.get(), static_cast<unsigned char>(bytes[i])) << "at " << i;
  }
  EXPECT_EQ(s.position(), 200000);
  // At the end, get keeps returning kEnd and position does not move past the file size.
  EXPECT_EQ(s.get(), SourceStream::kEnd);
  EXPECT_EQ(s.get(), SourceStream::kEnd);
  EXPECT_EQ(s.position(), 200000);
  s.close();
  EXPECT_FALSE(s.isOpen());
  // A closed stream reads as empty.
  EXPECT_EQ(s.get(), SourceStream::kEnd);
}

TEST(LexerSourceStream, BulkReadingMixesWithGet) {
  TempDir dir;
  std::string bytes;
  for (int i = 0; i < 150000; ++i)
    bytes += static_cast<char>((i * 37 + 3) & 0xFF);
  SourceStream s;
  ASSERT_TRUE(s.open(dir.write(bytes)));
  EXPECT_EQ(s.get(), static_cast<unsigned char>(bytes[0]));
  EXPECT_EQ(s.get(), static_cast<unsigned char>(bytes[1]));
  // Bulk-read up to offset 100000, across a buffer load.
  SourceStream::Span span = s.unread();
  int64_t offset = 2;
  while (offset < 100000) {
    if (span.next == span.end) {
      // When the span runs out, fill loads the next buffer. The span is non-empty until the end of
      // the file.
      span = s.fill();
      ASSERT_NE(span.next, span.end);
    }
    // positionAt turns a pointer into the buffer back into a file offset, even across a refill.
    ASSERT_EQ(s.positionAt(span.next), offset);
    ASSERT_EQ(*span.next, static_cast<unsigned char>(bytes[static_cast<size_t>(offset)]));
    ++span.next;
    ++offset;
  }
  // setNext hands the consumed point back to the stream, so get and position continue from the
  // bulk reads.
  s.setNext(span.next);
  EXPECT_EQ(s.position(), 100000);
  EXPECT_EQ(s.get(), static_cast<unsigned char>(bytes[100000]));
  // The rest in bulk, up to the end.
  span = s.unread();
  offset = 100001;
  for (;;) {
    if (span.next == span.end) {
      span = s.fill();
      // An empty span from fill is the sign that the file has ended.
      if (span.next == span.end)
        break;
    }
    ASSERT_EQ(*span.next++, static_cast<unsigned char>(bytes[static_cast<size_t>(offset)]));
    ++offset;
  }
  EXPECT_EQ(offset, 150000);
  EXPECT_EQ(s.positionAt(span.next), 150000);
  s.setNext(span.next);
  EXPECT_EQ(s.position(), 150000);
  EXPECT_EQ(s.get(), SourceStream::kEnd);
  // fill at the end of the file keeps returning an empty span.
  span = s.fill();
  EXPECT_EQ(span.next, span.end);
}

// A stream that was never opened acts like an empty file: kEnd, an empty span and position 0.
TEST(LexerSourceStream, UnopenedStreamIsEmpty) {
  SourceStream s;
  EXPECT_FALSE(s.isOpen());
  EXPECT_EQ(s.get(), SourceStream::kEnd);
  SourceStream::Span span = s.fill();
  EXPECT_EQ(span.next, span.end);
  EXPECT_EQ(s.position(), 0);
}

TEST(LexerSourceStream, EmptyFile) {
  TempDir dir;
  SourceStream s;
  ASSERT_TRUE(s.open(dir.write("")));
  EXPECT_EQ(s.position(), 0);
  EXPECT_EQ(s.get(), SourceStream::kEnd);
  EXPECT_EQ(s.position(), 0);
}

// Opening an open stream switches it to the new file and starts reading from offset 0.
TEST(LexerSourceStream, ReopenStartsOver) {
  TempDir dir;
  std::string a = dir.write("xy");
  std::string b = dir.write("z");
  SourceStream s;
  ASSERT_TRUE(s.open(a));
  EXPECT_EQ(s.get(), 'x');
  ASSERT_TRUE(s.open(b));
  EXPECT_EQ(s.position(), 0);
  EXPECT_EQ(s.get(), 'z');
  EXPECT_EQ(s.get(), SourceStream::kEnd);
}

// Only a regular file opens. A directory, a missing path, an empty path, a FIFO and a character
// device such as /dev/null are all refused.
TEST(LexerSourceStream, RefusesWhatIsNotARegularFile) {
  TempDir dir;
  SourceStream s;
  EXPECT_FALSE(s.open(dir.path()));
  EXPECT_FALSE(s.isOpen());
  EXPECT_FALSE(s.open(dir.path() + "/missing"));
  EXPECT_FALSE(s.open(""));
  // Opening a FIFO without a writer would block forever; it must be refused without opening.
  EXPECT_FALSE(s.open(dir.fifo()));
  EXPECT_FALSE(s.isOpen());
  EXPECT_FALSE(s.open("/dev/null"));
}

// A symbolic link to a regular file is accepted and reads the target's bytes.
TEST(LexerSourceStream, FollowsLinkToFile) {
  TempDir dir;
  std::string target = dir.write("k");
  std::string link = dir.path() + "/link";
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  SourceStream s;
  EXPECT_TRUE(s.open(link));
  EXPECT_EQ(s.get(), 'k');
  ::unlink(link.c_str());
}

}  // namespace
