// The lexer on the languages whose rows list their forms: one table of cases per family of
// languages, each case a file, the switches and the lines expected with where each began.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "config/languages.h"
#include "engine/detect/ring_buffer.h"
#include "engine/normalize/lexer.h"
#include "engine/normalize/source_stream.h"

namespace {

// One line as the sink receives it: its line number, the byte offset in the file where it began,
// and its text after normalizing. The defaulted comparison checks all three fields, so a wrong
// offset fails a case just as a wrong text does.
struct Line {
  int32_t no;
  // Counted in bytes from the start of the file, not from the start of the line.
  int64_t pos;
  std::string text;
  bool operator==(const Line&) const = default;
};

// googletest finds this through argument-dependent lookup because it sits in the same namespace as
// Line. Failure messages then show each line as {number, offset, "text"} instead of raw bytes.
void PrintTo(const Line& line, std::ostream* os) {
  *os << "{" << line.no << ", " << line.pos << ", \"" << line.text << "\"}";
}

// Records the lines the lexer hands to addLine, in the order of the calls, so a test can compare
// the whole output at once.
class CaptureSink : public BasicRingBuffer {
 public:
  explicit CaptureSink(const Settings& settings) : BasicRingBuffer(settings) {}
  // Copies exactly length bytes from text, so text need not end with a null byte. A length of zero
  // stores an empty string, which is what the cases that keep a line but empty it expect.
  void addLine(int32_t lineNo, int64_t filePos, int32_t length, const char* text) override {
    lines.push_back({lineNo, filePos, std::string(text, static_cast<size_t>(length))});
  }
  // Read only after normalizeFile returns; lex copies it out before the sink goes out of scope.
  std::vector<Line> lines;
};

// Bit flags that lex maps one to one onto the three Settings switches: compress white space,
// ignore comments and ignore strings.
enum Options : unsigned {
  kCompress = 1,
  kComments = 2,
  kStrings = 4,
  kAll = kCompress | kComments | kStrings,
  // Each keep form is kAll with one bit cleared. kKeepComments clears kComments, so comments stay
  // in the output while strings are still dropped; kKeepStrings does the reverse.
  kKeepComments = kCompress | kStrings,
  kKeepStrings = kCompress | kComments,
};

// One table row. name labels failures through SCOPED_TRACE, input is written to the file byte for
// byte, options holds Options bits, lines is the whole expected output and result is the code
// normalizeFile must return.
struct Case {
  const char* name;
  uint8_t language;
  std::string input;
  unsigned options;
  std::vector<Line> lines;
  // Zero for a normal run. The binary-byte and too-long cases set a lexer code here and leave
  // lines empty, because those runs are expected to emit nothing.
  int32_t result = 0;
};

// Lexes `input` from a file, so that the stream's own reading is part of the test.
int32_t lex(const std::string& input, uint8_t language, unsigned options, std::vector<Line>& out) {
  // mkdtemp swaps the trailing XXXXXX in place for a unique name and creates that folder, so each
  // call writes into a folder of its own and runs cannot collide.
  std::string dir = ::testing::TempDir() + "fmat_lexlang_XXXXXX";
  if (::mkdtemp(dir.data()) == nullptr) {
    ADD_FAILURE() << "no temporary folder";
    // 99 matches no case's result, so the comparison in check fails for this case as well.
    return 99;
  }
  const std::string path = dir + "/f";
  // Binary mode, so bytes such as \x01 and \xFF reach the file unchanged.
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(input.data(), 1, input.size(), f);
  std::fclose(f);
  // Settings starts from its defaults, and only the three switches below vary between cases. The
  // same object goes both to the sink and to normalizeFile.
  Settings settings;
  settings.compressWhiteSpace = (options & kCompress) != 0;
  settings.ignoreComments = (options & kComments) != 0;
  settings.ignoreStrings = (options & kStrings) != 0;
  SourceStream stream;
  EXPECT_TRUE(stream.open(path));
  CaptureSink sink(settings);
  // normalizeFile reads the stream, lexes it for the given language and pushes each line into the
  // sink. Its return value is what Case::result is compared with.
  const int32_t result = normalizeFile(settings, language, sink, stream);
  // Copied out before the sink is destroyed. The file is then unlinked before its folder is
  // removed, since rmdir removes only an empty folder.
  out = sink.lines;
  ::unlink(path.c_str());
  ::rmdir(dir.c_str());
  return result;
}

// Runs each case through lex and compares both the return code and every emitted line. Only EXPECT
// checks are used, so a failing case does not stop the cases after it.
void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // Each failure message then carries the case's name, since one table holds many cases.
    SCOPED_TRACE(c.name);
    std::vector<Line> lines;
    // lex fills lines before the next check reads it. Both checks run even when the first fails,
    // so a wrong code and wrong lines are reported together.
    EXPECT_EQ(lex(c.input, c.language, c.options, lines), c.result);
    EXPECT_EQ(lines, c.lines);
  }
}

// Slash comments and C-like strings: JavaScript, TypeScript, Go, Rust, Kotlin, Swift, Scala, Dart,
// Objective-C, PHP, CSS.
TEST(LexerLanguages, CLikeFamily) {
  check({
      {"comment marker inside a string",
       kLangJavaScript,
       "a = \"x // y\"; // c\n",
       kAll,
       {{1, 0, "a=;"}}},
      {"quote inside a comment",
       kLangTypeScript,
       "a; // don't\nb = 'x';\n",
       kAll,
       {{1, 0, "a;"}, {2, 12, "b=;"}}},
      {"quote inside a block comment", kLangGo, "/* it's */ x := 1\n", kAll, {{1, 0, "x:=1"}}},
      {"a comment separates words", kLangGo, "a/* c */b\n", kAll, {{1, 0, "a b"}}},
      {"escaped quote stays inside",
       kLangJavaScript,
       "s = \"a\\\"b\" + c;\n",
       kAll,
       {{1, 0, "s=+c;"}}},
      {"unterminated string ends at its line",
       kLangJavaScript,
       "a = \"bc\nd\n",
       kAll,
       {{1, 0, "a="}, {2, 8, "d"}}},
      {"non-nested block comment",
       kLangJavaScript,
       "a /* b /* c */ d */ e\n",
       kAll,
       {{1, 0, "a d*/e"}}},
      {"nested block comment", kLangRust, "a /* b /* c */ d */ e\n", kAll, {{1, 0, "a e"}}},
      {"nested kept",
       kLangKotlin,
       "/* a /* b */ c */ d\n",
       kKeepComments,
       {{1, 0, "/*a/*b*/c*/d"}}},
      {"template literal over lines",
       kLangJavaScript,
       "x = `a\nb ${c}\nd`;\ny\n",
       kAll,
       {{1, 0, "x="}, {3, 14, ";"}, {4, 18, "y"}}},
      {"raw string over lines",
       kLangGo,
       "s := `a\\\n// b`\nt\n",
       kAll,
       {{1, 0, "s:="}, {2, 9, ""}, {3, 15, "t"}}},
      {"kept back-quoted string ends where it closes",
       kLangGo,
       "x := `a` // c\ny // d\n",
       kKeepStrings,
       {{1, 0, "x:=`a`"}, {2, 14, "y"}}},
      {"back-quoted string right after a word",
       kLangGo,
       "return`q` // e\n",
       kAll,
       {{1, 0, "return"}}},
      {"kept command string, then a comment",
       kLangPerl,
       "$a = `b`; # c\n",
       kKeepStrings,
       {{1, 0, "$a=`b`;"}}},
      {"block comment over lines",
       kLangSwift,
       "p\nx /* c\nd\ne */ y\nz\n",
       kAll,
       {{1, 0, "p"}, {2, 2, "x"}, {4, 11, "y"}, {5, 18, "z"}}},
      {"rust lifetimes are no strings",
       kLangRust,
       "fn f<'a>(x: &'a str) -> char { 'x' }\n",
       kAll,
       {{1, 0, "fn f<'a>(x:&'a str)->char{}"}}},
      {"rust character escapes", kLangRust, "c = '\\''; d = '\"';\n", kAll, {{1, 0, "c=;d=;"}}},
      // Only a quote opens a character literal: the slash stays, the string runs to the end.
      {"rust slash before a string", kLangRust, "(/\"'\n", kAll, {{1, 0, "(/"}}},
      {"rust raw strings",
       kLangRust,
       "s = r##\"a \"# b\"##; t = r\"\\\";\n",
       kAll,
       {{1, 0, "s=;t=;"}}},
      {"rust byte strings", kLangRust, "b\"a\\\"\" b'x' br#\"y\"#\n", kAll, {{1, 0, ""}}},
      {"rust string over lines",
       kLangRust,
       "s = \"a\nb\"; t\n",
       kAll,
       {{1, 0, "s="}, {2, 7, ";t"}}},
      {"kotlin triple quotes",
       kLangKotlin,
       "s = \"\"\"a \" // b\"\"\" + 1\n",
       kAll,
       {{1, 0, "s=+1"}}},
      {"swift raw string", kLangSwift, "s = #\"a\\\"# + 1\n", kAll, {{1, 0, "s=+1"}}},
      {"swift multi-line string",
       kLangSwift,
       "s = \"\"\"\n\"a\"\n\"\"\"\nt\n",
       kAll,
       {{1, 0, "s="}, {3, 12, ""}, {4, 16, "t"}}},
      {"scala triple quotes", kLangScala, "s = \"\"\"a\\\"\"\" + c\n", kAll, {{1, 0, "s=+c"}}},
      {"dart raw string", kLangDart, "s = r'a\\' + c;\n", kAll, {{1, 0, "s=+c;"}}},
      {"dart triple quotes",
       kLangDart,
       "s = '''a\n''' + b;\n",
       kAll,
       {{1, 0, "s="}, {2, 9, "+b;"}}},
      {"objective-c strings",
       kLangObjC,
       "NSString *s = @\"a\\\"b\"; char c = '\"';\n",
       kAll,
       {{1, 0, "NSString*s=;char c=;"}}},
      {"php hash comment",
       kLangPhp,
       "$a = 1; # c\n$b = '#';\n",
       kAll,
       {{1, 0, "$a=1;"}, {2, 12, "$b=;"}}},
      {"css keeps an unquoted address",
       kLangCss,
       "a { b: url(http://x/y) }\n",
       kAll,
       {{1, 0, "a{b:url(http://x/y)}"}}},
      {"scss line comment", kLangCssLineComments, "a { b: c; } // d\n", kAll, {{1, 0, "a{b:c;}"}}},
      {"string kept, comment marker inside it opens nothing",
       kLangJavaScript,
       "s = \"a // b\"; // c\n",
       kKeepStrings,
       {{1, 0, "s=\"a//b\";"}}},
      {"binary byte inside a string", kLangGo, "s := \"a\x01\"\n", kAll, {}, kLexBinaryByte},
      {"template inside a template's ${}",
       kLangJavaScript,
       "a = `x ${b ? `y` : 'z'} w`; c\n",
       kAll,
       {{1, 0, "a=;c"}}},
      {"template over lines, its ${} holding a brace and a comment",
       kLangTypeScript,
       "t = `a ${f({x: 1}) /* } */}\n`;\nu\n",
       kAll,
       {{1, 0, "t="}, {2, 28, ";"}, {3, 31, "u"}}},
      {"tagged template", kLangJavaScript, "q = gql`{ a }`; r\n", kAll, {{1, 0, "q=gql;r"}}},
      {"regular expression holding a quote",
       kLangJavaScript,
       "s.replace(/'/g, \"\");\n",
       kAll,
       {{1, 0, "s.replace(,);"}}},
      {"regular expression holding a comment opener",
       kLangTypeScript,
       "x = /[/*]+/.test(y); z\n",
       kAll,
       {{1, 0, "x=.test(y);z"}}},
      {"regular expression after a keyword",
       kLangJavaScript,
       "return /a'b\\//.test(x)\n",
       kAll,
       {{1, 0, "return.test(x)"}}},
      {"slash after a value divides",
       kLangJavaScript,
       "a = b / c / (d) / 2;\n",
       kAll,
       {{1, 0, "a=b/c/(d)/2;"}}},
      {"regular expression kept",
       kLangJavaScript,
       "r = /'`/;\n",
       kKeepStrings,
       {{1, 0, "r=/'`/;"}}},
  });
}

// Hash comments: Python, Ruby, Shell, Perl, R.
TEST(LexerLanguages, HashFamily) {
  check({
      {"python comment and strings", kLangPython, "s = 'a # b' # c\n", kAll, {{1, 0, "s="}}},
      {"python escapes", kLangPython, "s = r'a\\'b' + \"\\\\\"\n", kAll, {{1, 0, "s=+"}}},
      {"python prefixes belong to the string",
       kLangPython,
       "f(rb'x', F\"{y}\", U'z', bar)\n",
       kAll,
       {{1, 0, "f(,,,bar)"}}},
      {"python triple quotes over lines",
       kLangPython,
       "d = \"\"\"x\n# no comment\ny\"\"\"; z\n",
       kAll,
       {{1, 0, "d="}, {3, 22, ";z"}}},
      {"python docstring kept",
       kLangPython,
       "\"\"\"a\n# b\n\"\"\"\n",
       kKeepStrings,
       {{1, 0, "\"\"\"a"}, {2, 5, "#b"}, {3, 9, "\"\"\""}}},
      {"python comment kept, quote inside opens nothing",
       kLangPython,
       "x = 1 # it's\ny = 'a'\n",
       kKeepComments,
       {{1, 0, "x=1#it's"}, {2, 13, "y="}}},
      {"python continued string line",
       kLangPython,
       "s = 'a\\\nb'\nc\n",
       kAll,
       {{1, 0, "s="}, {2, 8, ""}, {3, 11, "c"}}},
      {"shell hash only where a word begins",
       kLangShell,
       "echo $# a#b ${#c} # d\n",
       kAll,
       {{1, 0, "echo $#a#b ${#c}"}}},
      {"shell hash after an operator", kLangShell, "x=1;# c\n", kAll, {{1, 0, "x=1;"}}},
      {"shell single quotes take a backslash as it is",
       kLangShell,
       "echo 'a\\' b\n",
       kAll,
       {{1, 0, "echo b"}}},
      {"perl $# is no comment", kLangPerl, "$n = $#list; # c\n", kAll, {{1, 0, "$n=$#list;"}}},
      {"perl pod", kLangPerl, "=pod\ntext 'x\n=cut\nx;\n", kAll, {{1, 0, ""}, {4, 18, "x;"}}},
      {"perl pod only at a line start",
       kLangPerl,
       "a =pod\nb\n",
       kAll,
       {{1, 0, "a=pod"}, {2, 7, "b"}}},
      {"ruby =begin =end",
       kLangRuby,
       "a\n=begin\nb\n=end c\nd\n",
       kAll,
       {{1, 0, "a"}, {2, 2, ""}, {5, 18, "d"}}},
      {"ruby =beginning is no comment", kLangRuby, "=beginning\n", kAll, {{1, 0, "=beginning"}}},
      {"r strings and comments", kLangR, "x <- \"#\" # c\n", kAll, {{1, 0, "x<-"}}},
      {"shell double quotes over lines",
       kLangShell,
       "echo \"a\nb 'c\" d\n",
       kAll,
       {{1, 0, "echo"}, {2, 8, "d"}}},
      {"shell awk program over lines",
       kLangShell,
       "awk '{\nprint $1 }' f\n",
       kAll,
       {{1, 0, "awk"}, {2, 7, "f"}}},
      {"shell escapes outside quotes",
       kLangShell,
       "echo can\\'t \\\"x\\\" \"y\"\n",
       kAll,
       {{1, 0, "echo can\\'t\\\"x\\\""}}},
      {"shell quotes inside $() and ${} inside quotes",
       kLangShell,
       "x=\"$(cmd \"a b\")\" y=\"${1:-\"d e\"}\" z\n",
       kAll,
       {{1, 0, "x=y=z"}}},
      {"shell here-document lines open nothing",
       kLangShell,
       "cat <<EOF | tr a b\nit's \"\nEOF\necho 'x'\n",
       kAll,
       {{1, 0, "cat<<EOF|tr a b"}, {2, 19, "it's\""}, {3, 26, "EOF"}, {4, 30, "echo"}}},
      {"shell here-document with quoted word and tabs",
       kLangShell,
       "cat <<-'END'\n\tdon't\n\tEND\n'z'\n",
       kAll,
       {{1, 0, "cat<<-'END'"}, {2, 13, "don't"}, {3, 20, "END"}, {4, 25, ""}}},
      {"shell shift is no here-document",
       kLangShell,
       "x=$((1<<n))\necho 'a'\n",
       kAll,
       {{1, 0, "x=$((1<<n))"}, {2, 12, "echo"}}},
      {"perl quote-like operators with any delimiter",
       kLangPerl,
       "$x = q{it's {a}} . qq[b\"c] . qw(d #e);\n",
       kAll,
       {{1, 0, "$x=..;"}}},
      {"perl substitution and transliteration",
       kLangPerl,
       "$s =~ s/'/\"/g; tr/a-z/A-Z/; y{a}\n {b}; # c\n",
       kAll,
       {{1, 0, "$s=~;;"}, {2, 33, ";"}}},
      {"perl -s and hash keys are no operators",
       kLangPerl,
       "$n = -s $f; $h{s} = 1; $o->y(2);\n",
       kAll,
       {{1, 0, "$n=-s $f;$h{s}=1;$o->y(2);"}}},
      {"perl patterns where a value may begin",
       kLangPerl,
       "if ($x =~ /#'/) { @c = split //, $s; $d = $a / $b; }\n",
       kAll,
       {{1, 0, "if($x=~){@c=split,$s;$d=$a/$b;}"}}},
      {"perl command string over lines",
       kLangPerl,
       "@o = `cc=\\\"x\\\"\necho '$y'`;\n",
       kAll,
       {{1, 0, "@o="}, {2, 15, ";"}}},
      {"perl comma delimiters and patterns over lines",
       kLangPerl,
       "if ($x =~ m,a/b,i) { $y = / a\n  b /x; }\n$h{a} //= 1; $b = $c // 2;\n$d = 1 / 2;\n%e = (f "
       "=> "
       "qq{'}, g => qr/'/);\n",
       kAll,
       {{1, 0, "if($x=~){$y="},
        {2, 30, ";}"},
        {3, 40, "$h{a}//=1;$b=$c//2;"},
        {4, 67, "$d=1/2;"},
        {5, 79, "%e=(f=>,g=>);"}}},
      {"perl quote-like operators with white space or a dollar sign before the delimiter",
       kLangPerl,
       "@i = qw (a 'b); $r = (qw$Revision: 1 $)[1]; s {'} {x}; my $y;\n",
       kAll,
       {{1, 0, "@i=;$r=()[1];;my $y;"}}},
      {"perl names after a sigil or sub are no operators",
       kLangPerl,
       "push(@s, 'a'); %m = (); &y('b'); sub q { 'c' } $x && s/'/d/;\n",
       kAll,
       {{1, 0, "push(@s,);%m=();&y();sub q{}$x&&;"}}},
      {"perl $\" and $' are variables",
       kLangPerl,
       "local $\" = '-'; print $';\n",
       kAll,
       {{1, 0, "local $\"=;print $';"}}},
      {"perl here-document lines open nothing",
       kLangPerl,
       "print <<~\"END\";\n  it's\n  END\n'x';\n",
       kAll,
       {{1, 0, "print<<~\"END\";"}, {2, 16, "it's"}, {3, 23, "END"}, {4, 29, ";"}}},
      {"perl data after __END__",
       kLangPerl,
       "x;\n__END__\n'a\nb\n",
       kAll,
       {{1, 0, "x;"}, {2, 3, ""}}},
      {"perl pod from any =word",
       kLangPerl,
       "=back\n'x\n=cut\ny;\n",
       kAll,
       {{1, 0, ""}, {4, 14, "y;"}}},
      {"php string over lines",
       kLangPhp,
       "$a = 'x\ny'; $b;\n",
       kAll,
       {{1, 0, "$a="}, {2, 8, ";$b;"}}},
      {"php attribute is code",
       kLangPhp,
       "#[\\Attr('x')] # c\nf();\n",
       kAll,
       {{1, 0, "#[\\Attr()]"}, {2, 18, "f();"}}},
      {"ruby string over lines",
       kLangRuby,
       "a = \"x\ny\" + b\n",
       kAll,
       {{1, 0, "a="}, {2, 7, "+b"}}},
      {"ruby interpolation holding quotes, percent literals, patterns, $'",
       kLangRuby,
       "a = \"x#{h[\"k\"]}\" + %w[b 'c] + %r{d\"}i; e if f =~ /'/; g = $'\n",
       kAll,
       {{1, 0, "a=++;e if f=~;g=$'"}}},
      {"ruby pattern over lines",
       kLangRuby,
       "d = /a'|\\\n b/x; e\n",
       kAll,
       {{1, 0, "d="}, {2, 10, ";e"}}},
      {"ruby command strings, empty patterns, arguments after a name",
       kLangRuby,
       "o = `ls #{d}`; p $`\nsystem %(a 'b); x.split(//); puts /'/\nc = ?/ if d\ne /x\n/\n",
       kAll,
       {{1, 0, "o=;p $`"},
        {2, 20, "system;x.split();puts"},
        {3, 58, "c=?/if d"},
        {4, 70, "e/x"},
        {5, 75, "/"}}},
      {"ruby ?\", ?' and ?` are characters, not quotes",
       kLangRuby,
       "when ?\" then x\nc == ?' || y\nz = a ?\"b\" : 'c'\nwhen ?` then w\n",
       kAll,
       {{1, 0, "when?\"then x"}, {2, 15, "c==?'||y"}, {3, 28, "z=a?:"}, {4, 45, "when?`then w"}}},
      {"ruby division and modulo stay",
       kLangRuby,
       "a = b / c % d / e\n",
       kAll,
       {{1, 0, "a=b/c%d/e"}}},
      {"ruby here-document lines open nothing",
       kLangRuby,
       "x = <<-EOS\n  it's\n  EOS\ny\n",
       kAll,
       {{1, 0, "x=<<-EOS"}, {2, 11, "it's"}, {3, 18, "EOS"}, {4, 24, "y"}}},
      {"vim comment only where a line's command begins",
       171,
       "\" a 'b\n  \" c\nlet d = \"e\" | echo \"f\"\n",
       kAll,
       {{1, 0, ""}, {2, 7, ""}, {3, 13, "let d=|echo"}}},
      {"r string over lines", kLangR, "x <- 'a\nb'; y\n", kAll, {{1, 0, "x<-"}, {2, 8, ";y"}}},
  });
}

// Dash comments and the rest: Lua, SQL, Haskell, HTML.
TEST(LexerLanguages, OtherFamilies) {
  // SQL comes out upper-cased, kept strings included, as "x 'a''b' y" becoming "X'A''B'Y" shows;
  // HTML keeps its case. "select 'it''s' -- c\n" is 20 bytes, so "from t" starts at 20. In the Lua
  // comment case, "a = 1 -- c\n" is 11 bytes, and the long comment opened by "--[==[" ends only at
  // "]==]", so the "]]" inside it closes nothing.
  check({
      {"lua comments",
       kLangLua,
       "a = 1 -- c\n--[==[ x ]] y ]==] b\n",
       kAll,
       {{1, 0, "a=1"}, {2, 11, "b"}}},
      {"lua long string over lines",
       kLangLua,
       "s = [[a\n\"b]] .. 'c'\n",
       kAll,
       {{1, 0, "s="},
        {
            2,
            8,
            "..",
        }}},
      {"lua level must match", kLangLua, "s = [=[a]]b]=] t\n", kAll, {{1, 0, "s=t"}}},
      {"sql doubled quote and case",
       kLangSql,
       "select 'it''s' -- c\nfrom t\n",
       kAll,
       {{1, 0, "SELECT"}, {2, 20, "FROM T"}}},
      {"sql doubled quote kept", kLangSql, "x 'a''b' y\n", kKeepStrings, {{1, 0, "X'A''B'Y"}}},
      {"haskell names with quotes, nested comments",
       kLangHaskell,
       "f x' = foldl' g 'a' \"s\" {- {- -} -} -- c\n",
       kAll,
       {{1, 0, "f x'=foldl'g"}}},
      {"haskell character literal holding a quote",
       kLangHaskell,
       "c = '\"' ++ x\n",
       kAll,
       {{1, 0, "c=++x"}}},
      {"sql string over lines", kLangSql, "x 'a\nb' y\n", kAll, {{1, 0, "X"}, {2, 5, "Y"}}},
      {"sql quoted identifier holding a quote",
       kLangSql,
       "select \"it's\" from t -- c\n",
       kAll,
       {{1, 0, "SELECT\"IT'S\"FROM T"}}},
      {"html style and script are code",
       kLangHtml,
       "<style><!-- a{b:c} --></style><!-- d --><SCRIPT>x<!--y</script>\n",
       kAll,
       {{1, 0, "<style><!--a{b:c}--></style><SCRIPT>x<!--y</script>"}}},
      {"html comment over lines, no strings",
       kLangHtml,
       "<p class=\"a\">x</p><!-- c\nd -->y\n",
       kAll,
       {{1, 0, "<p class=\"a\">x</p>"}, {2, 25, "y"}}},
  });
}

// Openers and closers that straddle the end of the stream's 64 KiB buffer are still seen whole.
TEST(LexerLanguages, FormsAcrossTheBufferEnd) {
  // Each value of at is where the raw string's r lands. Over the thirteen values its opener and
  // closer begin before, at and after offset 65536, so some of them are split between two buffers.
  for (size_t at = 65528; at <= 65540; ++at) {
    // Labels each failure with the offset being tried.
    SCOPED_TRACE(at);
    // Lines of "x" up to the offset `at`, the last one longer as needed.
    std::string text;
    std::vector<Line> expected;
    // text grows by two bytes at a time and stops four or five bytes short of at. For at = 65528
    // it stops at 65524, after 32762 lines of "x".
    while (text.size() + 2 <= at - 4) {
      expected.push_back(
          {static_cast<int32_t>(expected.size() + 1), static_cast<int64_t>(text.size()), "x"});
      text += "x\n";
    }
    // at - size - 1 bytes of y leave room for "=", so the text is exactly at bytes long. For at =
    // 65528 that is "yyy=" starting at 65524; other values give three or four y's.
    std::string last(at - text.size() - 1, 'y');
    expected.push_back(
        {static_cast<int32_t>(expected.size() + 1), static_cast<int64_t>(text.size()), last + "="});
    text += last + "=";
    // A raw string whose opener and closer hold runs of #, and a comment after it.
    text += "r##\"a\"#\"##; // c\nz\n";
    // The raw string and the comment after it are both dropped, so only the ";" joins that line.
    expected.back().text += ";";
    const auto lineNo = static_cast<int32_t>(expected.size() + 1);
    // "z\n" are the last two bytes, so z's line starts two bytes before the end.
    expected.push_back({lineNo, static_cast<int64_t>(text.size()) - 2, "z"});
    std::vector<Line> lines;
    EXPECT_EQ(lex(text, kLangRust, kAll, lines), 0);
    // Asserted first so the indexing below stays inside the vector. Only the last two lines are
    // compared, since they lie past the buffer end.
    ASSERT_EQ(lines.size(), expected.size());
    EXPECT_EQ(lines.back(), expected.back());
    EXPECT_EQ(lines[lines.size() - 2], expected[expected.size() - 2]);
  }
}

// A here-document longer than a part looks ahead: its lines still open nothing, up to its word.
// Perl, whose word openers make the plain runs look back at the byte before a dropped string: a
// string that ends the stream's first buffer leaves that byte in the buffer before.
TEST(LexerLanguages, PerlStringAtTheBufferEnd) {
  // The same line lexed alone, with nothing before it, gives the text every padded run must match;
  // the test takes that text as it comes.
  std::vector<Line> alone;
  ASSERT_EQ(lex("''i x\n", kLangPerl, kAll, alone), 0);
  ASSERT_EQ(alone.size(), 1u);
  for (size_t at = 65530; at <= 65538; ++at) {
    SCOPED_TRACE(at);
    std::string text;
    // Grows by "x\n" until the text is within one byte of at. The spaces then make it exactly at
    // bytes long, so the first quote sits at offset at. For example, at = 65531 stops the loop at
    // 65530 and adds one space.
    while (text.size() + 2 <= at)
      text += "x\n";
    text.append(at - text.size(), ' ');
    text += "''i x\n";
    std::vector<Line> lines;
    EXPECT_EQ(lex(text, kLangPerl, kAll, lines), 0);
    ASSERT_FALSE(lines.empty());
    // Only the text is compared, because the line's number and offset change with at.
    EXPECT_EQ(lines.back().text, alone[0].text);
  }
}

TEST(LexerLanguages, HereDocumentBeyondTheReach) {
  // Each case pairs an opener line that ends in a comment with the line that closes the
  // here-document, for one language.
  const struct {
    uint8_t language;
    const char* opener;
    const char* end;
  } cases[] = {
      {kLangPerl, "print <<END; # c\n", "END\n"},
      {kLangShell, "cat <<-END # c\n", "\tEND\n"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.opener);
    std::string text = t.opener;
    // Each body line is nine bytes long, so the body runs well past one 64 KiB buffer. The quote
    // and the # in every body line must open nothing.
    const int bodyLines = 9000;  // 90,000 bytes
    for (int i = 0; i < bodyLines; ++i)
      text += "it's # x\n";
    text += t.end;
    // After the end word, strings count again, so 'y' is dropped and only "z" is left.
    text += "'y' z\n";
    std::vector<Line> lines;
    EXPECT_EQ(lex(text, t.language, kAll, lines), 0);
    // One opener line, 9000 body lines, the end-word line and the last line make bodyLines + 3. So
    // lines[bodyLines + 1] is the end word and lines[bodyLines + 2] is the last line.
    ASSERT_EQ(lines.size(), static_cast<size_t>(bodyLines + 3));
    // The opener's "# c" is dropped as a comment, while the here-document marker stays in the
    // text.
    EXPECT_EQ(lines[0].text, t.language == kLangPerl ? "print<<END;" : "cat<<-END");
    EXPECT_EQ(lines[1].text, "it's#x");
    EXPECT_EQ(lines[bodyLines].text, "it's#x");
    // Compressing removes the shell case's leading tab, so both languages give "END".
    EXPECT_EQ(lines[bodyLines + 1].text, "END");
    EXPECT_EQ(lines[bodyLines + 2].text, "z");
  }
}

// A quote before a byte that promises more bytes of its character than its line holds (a lone lead
// byte of UTF-8 at a line's end) opens no character literal: the line break after it is counted,
// and the lines after it keep their numbers, whether the quick pass or the forms machine sees it.
TEST(LexerLanguages, CharacterLiteralStopsAtTheLineBreak) {
  check({
      {"rust, lead byte at the line's end",
       kLangRust,
       "a '\xFF\n\"\"'x\nb\n",
       kAll,
       {{1, 0, "a'\xFF"}, {2, 5, "'x"}, {3, 10, "b"}}},
      {"scala, binary byte inside", kLangScala, "'\xC3\x01'\n", kAll, {}, kLexBinaryByte},
  });
}

// A line of every language with its comment and string forms, and what is left of it (the texts
// of the lines it gives, joined by line breaks); every language of the table has its line here.
TEST(LexerLanguages, EveryLanguageOnOneLine) {
  const struct {
    const char* language;
    const char* input;
    const char* expected;
  } fixtures[] = {
      {"c++", "a = \"b // c\"; /* d */ // e", "a=;"},
      {"c#", "a = \"b // c\"; /* d */ // e", "a=;"},
      {"delphi", "a := 'b { c'; { d } (* e *) // f", "A:=;"},
      {"java", "String a = \"b // c\"; /* d */ // e", "String a=;"},
      {"text", "a \"b\" // c", "a\"b\"//c"},
      {"vb", "a = \"b ' c\" ' d", "A="},
      {"python", "a = \"b#\" + r'c\\d' + f\"d\" # e", "a=++"},
      {"javascript", "a = \"b//\" + 'c' + `d` + /e'/; /* f */ // g", "a=+++;"},
      {"typescript", "let a: string = \"b//\" + 'c'; // d", "let a:string=+;"},
      {"go", "a := \"b//\" + `c` + string('d') // e", "a:=++string()"},
      {"rust", "let a = \"b//\" + r#\"c\"# + 'd' + x::<'a>; /* /* e */ */ // f",
       "let a=+++x::<'a>;"},
      {"kotlin", "val a = \"b//\" + \"\"\"c\"\"\" + 'd' /* /* e */ */ // f", "val a=++"},
      {"swift", "let a = \"b//\" + #\"c\"# /* /* d */ */ // e", "let a=+"},
      {"scala", "val a = \"b//\" + \"\"\"c\"\"\" + 'd' /* /* e */ */ // f", "val a=++"},
      {"php", "$a = \"b#\" . 'c//'; /* d */ # e", "$a=.;"},
      {"ruby", "a = \"b#{1}\" + 'c' + $' # d", "a=++$'"},
      {"shell", "echo $# can\\'t \"b#\" 'c' # d", "echo $#can\\'t"},
      {"perl", "my $a = \"b#\" . q{c#} . $#d; # e", "my $a=..$#d;"},
      {"lua", "local a = \"b--\" .. [==[c]==] --[[ d ]] -- e", "local a=.."},
      {"sql", "select 'b''--', \"c-d\" from t /* e */ -- f", "SELECT,\"C-D\"FROM T"},
      {"haskell", "a = \"b--\" ++ foldl' f 'c' {- {- d -} -} -- e", "a=++foldl'f"},
      {"dart", "var a = \"b//\" + r'c\\' + \"\"\"d\"\"\"; /* /* e */ */ // f", "var a=++;"},
      {"r", "a <- \"b#\" # c", "a<-"},
      {"css", "a { content: \"b/*\"; } /* c */", "a{content:;}"},
      {"html", "<p class=\"a\">b<!-- c --></p>", "<p class=\"a\">b</p>"},
      {"objc", "NSString *a = @\"b//\"; char c = '\"'; // d", "NSString*a=;char c=;"},
      {"make", "CFLAGS = -O2 \\# x # flags", "CFLAGS=-O2\\#x"},
      {"dockerfile", "RUN echo \"a#b\" 'c' # say", "RUN echo"},
      {"cmake", "set(A \"x;y\" [==[raw]==]) #[[ note ]] # end", "set(A)"},
      {"meson", "x = 'a\\'b' + '''c''' # d", "x=+"},
      {"just", "x := \"a#b\" + 'c\\' # d", "x:=+"},
      {"starlark", "cc_library(name = r\"a\\d\" + 'b') # c", "cc_library(name=+)"},
      {"nix", "{ a = \"b\" + ''c''; /* d */ } # e", "{a=+;}"},
      {"yaml", "k: it's \"x#y\" 'a''b' #c", "k:it's"},
      {"toml", "a = \"x\\\"#\" + 'c:\\' # d", "a=+"},
      {"ini", "key = a;b ; c", "key=a;b"},
      {"properties", "url=http://x/#a ! note", "url=http://x/#a"},
      {"json", "{\"a\\\"//\": [1, \"b\"]}", "{:[1,]}"},
      {"json5", "{a: 'b', c: \"d\"} // e /* f */", "{a:,c:}"},
      {"hcl", "a = \"b#\" # c // d /* e */", "a="},
      {"puppet", "$a = \"b#\" + 'c' # d /* e */", "$a=+"},
      {"cue", "a: \"b//\" + 'c' // d", "a:+"},
      {"bicep", "var a = 'b\\'//' /* c */ // d", "var a="},
      {"jsonnet", "{ a: \"b\" + 'c', /* d */ } # e", "{a:+,}"},
      {"dhall", "let a = \"b--\" {- c -} -- d", "let a="},
      {"protobuf", "string a = 1 [default = \"b//\"]; // c", "string a=1[default=];"},
      {"thrift", "const string A = \"b#\" # c // d", "const string A="},
      {"capnp", "const a :Text = \"b#\"; # c", "const a:Text=;"},
      {"flatbuffers", "attribute \"b//\"; // c /* d */", "attribute;"},
      {"avro", "@namespace(\"b//\") /* c */ // d", "@namespace()"},
      {"graphql", "a(b: \"c#\", d: \"\"\"e\"\"\") # f", "a(b:,d:)"},
      {"smithy", "@doc(\"a//\") string B // c", "@doc()string B"},
      {"prisma", "a String @default(\"b//\") // c", "a String@default()"},
      {"idl", "const char a = '\"'; /* b */ // c", "const char a=;"},
      {"plsql", "select 'a''--' from \"T\" -- b", "SELECT FROM\"T\""},
      {"hiveql", "select 'a\\'--' from t -- b", "SELECT FROM T"},
      {"cypher", "MATCH (a {n: 'b\\'//'}) RETURN a.c // d", "MATCH(a{n:})RETURN a.c"},
      {"powerquery", "a = \"b\"\"\"  & c /* d */ // e", "a=&c"},
      {"zig", "const a = \"b//\" ++ '\\'' ++ \\\\c // d", "const a=++++"},
      {"odin", "a := \"b\" + `c\\` + 'd' /* /* e */ */ // f", "a:=++"},
      {"v", "a := 'b\\'' + \"c\" + `d` /* /* e */ */ // f", "a:=++"},
      {"nim", "let a = \"b#\" & 'c' & \"\"\"d\"\"\"  #[ #[ e ]# ]# # f", "let a=&&"},
      {"crystal", "a = \"b#{1}\" + 'c'.to_s # d", "a=+.to_s"},
      {"d", "auto a = \"b\" ~ `c\\` ~ 'd'; /+ /+ e +/ +/ // f", "auto a=~~;"},
      {"hare", "let a = \"b//\" + `c\\` + 'd'; // e", "let a=++;"},
      {"carbon", "var a: auto = \"b//\" + 'c'; // d", "var a:auto=+;"},
      {"mojo", "fn f(): var a = \"b#\" + 'c' # d", "fn f():var a=+"},
      {"gleam", "let a = \"b//\" <> c // d", "let a=<>c"},
      {"roc", "a = \"b#\" + 'c' # d", "a=+"},
      {"pony", "let a = \"b//\" + 'c' /* /* d */ */ // e", "let a=+"},
      {"chapel", "var a = \"b//\" + 'c' /* /* d */ */ // e", "var a=+"},
      {"haxe", "var a = \"b//\" + 'c'; /* d */ // e", "var a=+;"},
      {"vala", "var a = \"b//\" + \"\"\"c\"\"\" + 'd'; // e", "var a=++;"},
      {"solidity", "string a = \"b//\" + 'c'; /* d */ // e", "string a=+;"},
      {"vyper", "a: String[4] = \"b#\" # c", "a:String[4]="},
      {"move", "let a = b\"c//\"; /* d */ // e", "let a=;"},
      {"cairo", "let a = 'b//'; // c", "let a=;"},
      {"ballerina", "string a = \"b//\" + `c`; // d", "string a=+;"},
      {"groovy", "def a = \"b//\" + 'c' + \"\"\"d\"\"\" /* e */ // f", "def a=++"},
      {"actionscript", "var a:String = \"b//\" + 'c'; // d", "var a:String=+;"},
      {"ceylon", "value a = \"b//\" + 'c'; /* /* d */ */ // e", "value a=+;"},
      {"xtend", "val a = \"b//\" + 'c' + '''d''' // e", "val a=++"},
      {"processing", "String a = \"b//\" + 'c'; // d", "String a=+;"},
      {"arduino", "char a = '\"'; Serial.print(\"b//\"); // c", "char a=;Serial.print();"},
      {"pike", "string a = \"b\\\"//\" + 'c'; // d", "string a=+;"},
      {"squirrel", "local a = @\"b\"\"//\" + \"c\"; # d", "local a=+;"},
      {"io", "a := \"b//\" .. c # d // e", "a:=..c"},
      {"gdscript", "var a = \"b#\" + 'c' # d", "var a=+"},
      {"qsharp", "let a = \"b//\"; // c", "let a=;"},
      {"qasm", "include \"b//\"; /* c */ // d", "include;"},
      {"cython", "cdef str a = \"b#\" + r'c\\d' # d", "cdef str a=+"},
      {"snakemake", "shell: \"b#\" + 'c' # d", "shell:+"},
      {"ada", "A := \"b\"\"--\" & '\"' & C'First; -- d", "A:=&&C'FIRST;"},
      {"fortran", "print *, \"b\"\"!\", 'c''!' ! d", "PRINT*,,"},
      {"julia", "a = \"b#\" * 'c' * x' #= #= d =# =# # e", "a=**x'"},
      {"ocaml", "let a = \"b(*\" ^ {|c\"|} ^ 'd' and 'e (* (* f *) *)", "let a=^^and'e"},
      {"fsharp", "let a = \"b//\" + @\"c\\\" + 'd' (* e *) // f", "let a=++"},
      {"sml", "val a = \"b(*\" ^ #\"c\" (* (* d *) *)", "val a=^#"},
      {"reason", "let a = \"b//\" ++ 'c'; /* d */ // e", "let a=++;"},
      {"rescript", "let a = \"b//\" ++ `c` ++ x; // d", "let a=++++x;"},
      {"elm", "a = \"b--\" ++ \"\"\"c\"\"\" ++ 'd' {- {- e -} -} -- f", "a=++++"},
      {"purescript", "a = \"b--\" <> \"\"\"c\"\"\" <> x' {- {- d -} -} -- e", "a=<><>x'"},
      {"idris", "a = \"b--\" ++ show 'c' {- d -} -- e", "a=++show"},
      {"agda", "a = \"b--\" {- {- c -} -} -- d", "a="},
      {"lean", "def a := \"b--\" ++ 'c'.toString /- /- d -/ -/ -- e", "def a:=++.toString"},
      {"futhark", "let a = \"b--\" ++ x' -- c", "let a=++x'"},
      {"lisp", "(list #\\\" \"b;\" #| #| c |# |#) ; d", "(list#\\\")"},
      {"scheme", "(list #\\; \"b;\" #| c |#) ; d", "(list#\\;)"},
      {"racket", "(list #\\\" \"b;\" #| c |#) ; d", "(list#\\\")"},
      {"elisp", "(setq a ?\\\" b \"c;\") ; d", "(setq a?\\\"b)"},
      {"clojure", "(str \\\" \"b;\" \\;) ; c", "(str\\\"\\;)"},
      {"fennel", "(local a \"b;\") ; c", "(local a)"},
      {"janet", "(def a \"b#\" ``c`#``) # d", "(def a)"},
      {"hy", "(setv a \"b;\") ; c", "(setv a)"},
      {"lfe", "(list #\\\" \"b;\" #| c |#) ; d", "(list#\\\")"},
      {"erlang", "A = [$%, $\", \"b%\", 'c'] % d", "A=[$%,$\",,]"},
      {"elixir", "a = \"b#{1}\" <> 'c' <> \"\"\"d\"\"\" # e", "a=<><>"},
      {"smalltalk", "a := 'b''\"' , $\" printString. \"c\"", "a:=,$\"printString."},
      {"applescript", "set a to \"b--\" (* (* c *) *) -- d", "set a to"},
      {"rexx", "say \"b\"\"/*\" 'c' /* /* d */ */ -- e", "SAY"},
      {"assembly", "db \"a;\", 'b\\', `c\\`;` ; d", "db,,"},
      {"llvm", "@a = constant [3 x i8] c\"b;\\00\" ; c", "@a=constant[3 x i8]c"},
      {"wat", "(data \"b;;\" (; (; c ;) ;)) ;; d", "(data)"},
      {"verilog", "assign a = 8'hFF; $display(\"b//\"); // c", "assign a=8'hFF;$display();"},
      {"systemverilog", "logic [7:0] a = 'x; /* b */ // c", "logic[7:0]a='x;"},
      {"vhdl", "a <= \"b--\" & '\"' & c'high; -- d", "A<=&&C'HIGH;"},
      {"glsl", "vec4 a = vec4(1.0); /* b */ // c", "vec4 a=vec4(1.0);"},
      {"hlsl", "float4 a : SV_Target; /* b */ // c", "float4 a:SV_Target;"},
      {"wgsl", "let a = 1.0; /* /* b */ */ // c", "let a=1.0;"},
      {"metal", "float a = 1; /* b */ // c", "float a=1;"},
      {"cuda", "printf(\"a//%c\", '\"'); // b", "printf(,);"},
      {"shaderlab", "Shader \"a//\" { /* b */ } // c", "Shader{}"},
      {"tex", "50\\% of $x$ % c", "50\\%of $x$"},
      {"asciidoc", "see http://a // b\n// c\n////\nd\n////\ne", "see http://a//b\n\n\ne"},
      {"org", "* a #b\n# c\n#+TITLE: d", "*a#b\n\n#+TITLE:d"},
      {"po", "msgid \"a\\\"#\" # b", "msgid"},
      {"gherkin", "Given item #3 \"x\"\n# c\nThen d", "Given item#3\"x\"\n\nThen d"},
      {"handlebars", "<p>{{a}}{{!-- b --}}{{! c }}<!-- d --></p>", "<p>{{a}}</p>"},
      {"mustache", "<p>{{a}}{{! b }}<!-- c --></p>", "<p>{{a}}</p>"},
      {"jinja", "<p>{{ a }}{# b #}<!-- c --></p>", "<p>{{a}}</p>"},
      {"twig", "<p>{{ a }}{# b #}<!-- c --></p>", "<p>{{a}}</p>"},
      {"razor", "<p>@a @* b *@<!-- c --></p>", "<p>@a</p>"},
      {"svelte", "<p>{a}<!-- b --></p>", "<p>{a}</p>"},
      {"ejs", "<p><%= a %><%# b %><!-- c --></p>", "<p><%=a%></p>"},
      {"erb", "<p><%= a %><%# b %><!-- c --></p>", "<p><%=a%></p>"},
      {"freemarker", "<p>${a}<#-- b --><!-- c --></p>", "<p>${a}</p>"},
      {"moonscript", "a = \"b--\" .. 'c' -- d", "a=.."},
      {"teal", "local a: string = \"b--\" .. [[c]] -- d", "local a:string=.."},
      {"luau", "local a = `b{c}--` .. 'd' --[[ e ]] -- f", "local a=.."},
      {"awk", "{ print \"a#\" $1 } # b", "{print $1}"},
      {"fish", "echo a#b \"c#\" 'd' # e", "echo a#b"},
      {"csh", "echo a#b can\\'t \"c#\" 'd' # e", "echo a#b can\\'t"},
      {"nushell", "let a = \"b#\" + 'c' + `d` # e", "let a=++"},
      {"powershell", "$a = \"b\"\"#\" + 'c''d' + d#e <# f #> # g", "$a=++d#e"},
      {"gnuplot", "set title \"a#\" . 'b''c' # d", "set title."},
      {"apl", "a\xE2\x86\x90'b''\xE2\x8D\x9D' \xE2\x8D\x9D c", "a\xE2\x86\x90"},
      {"stan", "real a; print(\"b//\"); /* c */ // d", "real a;print();"},
      {"ron", "(a: \"b//\", c: 'd', e: r#\"f\"#) /* /* g */ */ // h", "(a:,c:,e:)"},
      {"wolfram", "a = \"b(*\" <> c (* (* d *) *)", "a=<>c"},
      {"coffeescript", "a = \"b#{c}\" + 'd' + \"\"\"e\"\"\" # f", "a=++"},
      {"vim", "let a = \"b\\\"\" . 'c''d'\n  \" e", "let a=.\n"},
  };
  // Collects the id of each fixture's language, so the walk over the table can check that none is
  // missing.
  std::set<uint8_t> covered;
  for (const auto& f : fixtures) {
    SCOPED_TRACE(f.language);
    // The ASSERT below stops the test on a name the table does not know, before the id is used.
    const uint8_t id = languageByName(f.language);
    ASSERT_NE(id, kLangNone);
    covered.insert(id);
    std::vector<Line> lines;
    // A line break is appended so each fixture ends as a file would.
    EXPECT_EQ(lex(std::string(f.input) + "\n", id, kAll, lines), 0);
    std::string texts;
    for (const Line& line : lines)
      texts += (&line == lines.data() ? "" : "\n") + line.text;
    EXPECT_EQ(texts, f.expected) << f.input;
  }
  // Walks the table up to its kLangNone row. Only rows that have an optionName must be covered;
  // count on a set is 0 or 1.
  for (const LanguageRow* row = languageTable; row->id != kLangNone; ++row) {
    if (row->optionName != nullptr) {
      EXPECT_EQ(covered.count(row->id), 1u) << row->name;
    }
  }
}

}  // namespace

// The languages beyond the six read a token or a line of up to 1 MiB whole; one byte more ends
// the reading as too long. (The six keep 3,200 bytes: see the lexer's own table.)
TEST(LexerLanguages, LineLimitBeyondTheSix) {
  // mib holds 1 << 20 = 1,048,576 bytes of w. manyTokens repeats the two-byte "a;" 1 << 19 times,
  // which gives the same 1,048,576 bytes spread over many tokens.
  const std::string mib(1 << 20, 'w');
  std::string manyTokens;
  for (int i = 0; i < (1 << 19); ++i)
    manyTokens += "a;";
  // Each limit is tested at its edge. Exactly 1 MiB returns the whole line, and one byte more
  // returns the long-token or long-line code with no lines. The kLangText line of 3200 bytes
  // already ends with kLexLongToken.
  check({
      {"a word of 1 MiB", kLangJavaScript, mib + "\n", kAll, {{1, 0, mib}}},
      {"a word of 1 MiB and a byte", kLangJavaScript, mib + "w\n", kAll, {}, kLexLongToken},
      {"a line of 1 MiB in tokens", kLangPython, manyTokens + "\n", kAll, {{1, 0, manyTokens}}},
      {"a line of 1 MiB in tokens and one more",
       kLangPython,
       manyTokens + "a\n",
       kAll,
       {},
       kLexLongLineToken},
      {"the six keep theirs", kLangText, std::string(3200, 't') + "\n", kAll, {}, kLexLongToken},
  });
}
