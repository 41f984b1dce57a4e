// End to end over the languages beyond the six: in each, a copy of some code that is re-indented,
// commented differently and holds other string contents is still found as a fragment.
#include <gtest/gtest.h>

#include <string>

#include "tests/test_support.h"

using testing_support::runFmat;
using testing_support::TempDir;

namespace {

// One language's case: the name given after -e, the extension both files get, and two sources that
// must share one fragment starting at their first lines.
struct Pair {
  const char* language;
  // Without the dot; the test writes a.<extension> and b.<extension>.
  const char* extension;
  // Written to a.<extension>; the copy's first lines differ from it only in indentation, comments
  // and string contents.
  const char* original;
  const char* copy;  // ends with a line of its own, so that it is not a copy of the whole file
};

// Each copy uses its language's own comment and string forms, such as Rust's nested block
// comments, Ruby's =begin/=end, Perl's =pod/=cut, Haskell's {- -}, raw strings, triple quotes and
// template literals. The expected single fragment is found only if the reader for that language
// sets all of them aside.
const Pair kPairs[] = {
    {"python", "py",
     "def f(xs):\n    s = 0  # sum\n    for x in xs:\n        s += x\n    return s\n",
     "def f(xs):\n  \"\"\"Adds.\n  them\"\"\"\n  s = 0\n  for x in xs:\n      s += x  # add\n"
     "  return s\nz = 1\n"},
    {"javascript", "js",
     "function f(xs) {\n  let s = 0; // sum\n  for (x of xs) s += x;\n  return s;\n}\n",
     "function f(xs) {\n    let s = 0;\n    /* loop\n       over */\n    for (x of xs) s += x;\n"
     "    return s;\n}\nlet z = `t\n${1}`;\n"},
    {"typescript", "ts", "function f(xs: number[]) {\n  let s = 'a';\n  return s + xs;\n}\n",
     "function f(xs: number[]) {\n        let s = \"bb\"; // x\n  return s + xs;\n}\nlet z;\n"},
    {"go", "go",
     "func f(xs []int) int {\n\ts := 0\n\tfor _, x := range xs {\n\t\ts += x\n\t}\n\treturn s\n}\n",
     "func f(xs []int) int {\n    s := 0 // sum\n    for _, x := range xs { /* each */\n        s "
     "+= x\n"
     "    }\n    return s\n}\nvar z = `a\nb`\n"},
    {"rust", "rs", "fn f<'a>(xs: &'a [i32]) -> i32 {\n    let s = \"x\";\n    xs.len()\n}\n",
     "fn f<'a>(xs: &'a [i32]) -> i32 { /* a /* nested */ comment */\n  let s = r#\"y\"#;\n  "
     "xs.len()\n}\n"
     "const Z: u8 = 1;\n"},
    {"kotlin", "kt", "fun f(xs: List<Int>): Int {\n    val s = \"a\"\n    return xs.size\n}\n",
     "fun f(xs: List<Int>): Int {\n  val s = \"\"\"b\nc\"\"\"\n  return xs.size // n\n}\nval z = "
     "1\n"},
    {"swift", "swift", "func f(xs: [Int]) -> Int {\n    let s = \"a\"\n    return xs.count\n}\n",
     "func f(xs: [Int]) -> Int {\n  let s = #\"b\"#\n  return xs.count /* n */\n}\nlet z = 1\n"},
    {"scala", "scala", "def f(xs: List[Int]): Int = {\n  val s = \"a\"\n  xs.size\n}\n",
     "def f(xs: List[Int]): Int = {\n      val s = \"\"\"b\"\"\" // s\n      xs.size\n}\nval z = "
     "1\n"},
    {"php", "php", "function f($xs) {\n  $s = 'a';\n  return count($xs);\n}\n",
     "function f($xs) {\n    $s = \"b\"; # s\n    return count($xs); // n\n}\n$z = 1;\n"},
    {"ruby", "rb", "def f(xs)\n  s = 'a'\n  xs.size\nend\n",
     "def f(xs)\n=begin\nnotes\n=end\n    s = \"b\" # s\n    xs.size\nend\nz = 1\n"},
    {"shell", "sh", "f() {\n  s='a'\n  echo $# \"$s\"\n}\n",
     "f() {\n    s=\"b\" # s\n    echo $# 'c'\n}\nz=1\n"},
    {"perl", "pl", "sub f {\n  my $s = 'a';\n  return $#_;\n}\n",
     "sub f {\n=pod\n\ndocs\n\n=cut\n    my $s = \"b\"; # s\n    return $#_;\n}\nmy $z = 1;\n"},
    {"lua", "lua", "function f(xs)\n  local s = 'a'\n  return #xs\nend\n",
     "function f(xs)\n    local s = [[b\nc]] -- s\n    return #xs --[[ n ]]\nend\nlocal z = 1\n"},
    {"sql", "sql", "select a, b\nfrom t\nwhere c = 'x'\norder by a;\n",
     "SELECT a, b -- cols\n  FROM t\n  WHERE c = 'it''s'\n  ORDER BY a;\nselect 1;\n"},
    {"haskell", "hs", "f xs = foldl' g 0 xs\n  where g a x' = a + x'\nh = \"a\"\n",
     "f xs = foldl' g 0 xs -- sum\n      where g a x' = a + x' {- n -}\nh = \"b\"\nz = 1\n"},
    {"dart", "dart", "int f(List<int> xs) {\n  var s = 'a';\n  return xs.length;\n}\n",
     "int f(List<int> xs) {\n    var s = r'b\\'; // s\n    return xs.length; /* n */\n}\nvar z = "
     "1;\n"},
    {"r", "r", "f <- function(xs) {\n  s <- 'a'\n  length(xs)\n}\n",
     "f <- function(xs) {\n    s <- \"b\" # s\n    length(xs)\n}\nz <- 1\n"},
    {"css", "scss", "a {\n  color: red;\n  margin: 0;\n}\n",
     "a { // link\n    color: red;\n    margin: 0; /* none */\n}\nb { }\n"},
    {"html", "html", "<ul>\n  <li>a</li>\n  <li>b</li>\n</ul>\n",
     "<ul>\n<!-- items\n  -->\n      <li>a</li>\n      <li>b</li>\n</ul>\n<p>\n"},
    {"objc", "m", "- (int)f {\n  NSString *s = @\"a\";\n  return 0;\n}\n",
     "- (int)f {\n    NSString *s = @\"b\"; // s\n    return 0;\n}\nint z;\n"},
};

TEST(Languages, ReindentedRecommentedCopyIsFoundInEachLanguage) {
  for (const Pair& pair : kPairs) {
    // Failures name the language, since all cases share one test body.
    SCOPED_TRACE(pair.language);
    // A fresh folder per language keeps the files of earlier pairs out of this search.
    TempDir dir;
    const std::string ext = pair.extension;
    dir.write("a." + ext, pair.original);
    dir.write("b." + ext, pair.copy);
    // -e restricts the search to the pair's language, and "." searches the new folder, which is
    // the working directory.
    const auto r = runFmat({"-3", "-u", "-e", pair.language, "."}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("a." + ext + "(1) begin fragment 0001"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("b." + ext + "(1) begin fragment 0001"), std::string::npos) << r.out;
    // A second fragment would mean the copy matched in two pieces rather than as one re-indented,
    // re-commented whole.
    EXPECT_EQ(r.out.find("fragment 0002"), std::string::npos) << r.out;
  }
}

// Files known by their whole name: a build file copied under another of the names that mean the
// same language is found, and only when the search reads that language.
TEST(Languages, FileNamesAreRecognised) {
  TempDir dir;
  // Recipe lines start with a tab, as make requires; the trailing comment on the first recipe is
  // dropped when lines are compared.
  const std::string rules = "all: app\n\t$(CC) -o app main.o # link\napp.o: app.c\n\tcc -c app.c\n";
  dir.write("Makefile", rules);
  dir.write("sub/GNUmakefile", "# the same\n" + rules + "clean:\n");
  // The copy lies in a subfolder, so this run gets -r and reads every known language.
  const auto all = runFmat({"-r", "-3", "-u", "--languages=all", "."}, dir.path());
  EXPECT_EQ(all.status, 0);
  EXPECT_NE(all.out.find("Makefile(1) begin fragment 0001"), std::string::npos) << all.out;
  EXPECT_NE(all.out.find("GNUmakefile(2) begin fragment 0001"), std::string::npos) << all.out;
  // The same files without --languages=all give no fragment, so makefiles are found only when that
  // language is read.
  const auto design = runFmat({"-r", "-3", "-u", "."}, dir.path());
  EXPECT_EQ(design.out.find("fragment 0001"), std::string::npos) << design.out;
}

// --map reads another extension as a known language; a bad value is a usage error that names it.
TEST(Languages, MapReadsAnExtensionAsALanguage) {
  TempDir dir;
  const std::string code = "def f(xs):\n    s = 0  # sum\n    for x in xs:\n        s += x\n";
  dir.write("a.py", code);
  dir.write("b.tpl", "# copy\n" + code + "    return s\n");
  // A leading dot, an upper-case extension and a capitalised language name are all accepted:
  // ".TPL:Python" maps b.tpl to python.
  const auto r = runFmat({"-3", "-u", "--map=.TPL:Python", "--languages=python", "."}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("b.tpl(2) begin fragment 0001"), std::string::npos) << r.out;
  // Without the map the file is no python file; the last --map of an extension wins.
  for (const auto& args : {std::vector<std::string>{"-3", "-u", "--languages=python", "."},
                           std::vector<std::string>{"-3", "-u", "--map=tpl:python",
                                                    "--map=tpl:ruby", "--languages=python", "."}}) {
    // The first list has no map. In the second, tpl ends up mapped to ruby, which
    // --languages=python excludes, so no fragment appears.
    const auto without = runFmat(args, dir.path());
    EXPECT_EQ(without.out.find("fragment 0001"), std::string::npos) << without.out;
  }

  // The bad values are: no colon, an empty name, an empty extension, an unknown language, a dot
  // inside the extension and a slash inside the extension.
  for (const char* value : {"tpl", "tpl:", ":python", "tpl:nosuch", "a.b:python", "a/b:python"}) {
    SCOPED_TRACE(value);
    const auto bad = runFmat({std::string("--map=") + value, "."}, dir.path());
    // runFmat reads the exit byte as signed, so -9 is exit code 247.
    EXPECT_EQ(bad.status, -9);
    EXPECT_EQ(bad.err, std::string("fmat: --map: invalid value \"") + value +
                           "\" (accepted: an extension, a colon and a name from the Languages "
                           "list)\n");
  }
}

}  // namespace
