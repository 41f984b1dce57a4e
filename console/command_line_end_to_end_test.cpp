// End-to-end tests of fmat's Linux command line: what was not searched, errors a program can
// read, the report file among the inputs, a closed standard output, --help, "--",
// --list-languages, settings files and arguments that hold quotes and blanks.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "config/command_line.h"
#include "config/help_text.h"
#include "engine/detect/search_state.h"
#include "engine/report/skipped_files.h"
#include "tests/test_support.h"

using testing_support::runFmat;
using testing_support::RunOptions;
using testing_support::TempDir;

namespace {

const std::string kHeader = "Fragmatch 1.1.0\r\n\r\n";

std::string lines(const char* prefix, int n) {
  std::string text;
  for (int i = 0; i < n; ++i)
    text += std::string(prefix) + std::to_string(i) + ";\n";
  return text;
}

TEST(SkippedFilesTest, LineOfTheIssueWithThousandsAndOrder) {
  Reporter::Skipped s;
  s.languages = {{"go", 400}, {"python", 800}};
  s.sameName = 30;
  s.longLine = 3;
  s.unreadable = {{"Permission denied", 1}};
  EXPECT_EQ(skippedFilesLine(s),
            "1,234 files not searched: 1,200 in languages not searched (python 800, go 400; add "
            "--languages=all), 30 with the same name as an earlier file (add -d), 3 with a line "
            "over 3,200 bytes, 1 unreadable (Permission denied)");
  // Equal counts go by name; several reasons each get their count.
  s = Reporter::Skipped();
  s.languages = {{"rust", 2}, {"go", 2}};
  s.binary = 1000;
  s.unreadable = {{"Permission denied", 1}, {"not a regular file", 3}};
  EXPECT_EQ(skippedFilesLine(s),
            "1,008 files not searched: 4 in languages not searched (go 2, rust 2; add "
            "--languages=all), 1,000 binary (non-text), 4 unreadable (not a regular file 3, "
            "Permission denied 1)");
  EXPECT_EQ(skippedFilesLine(Reporter::Skipped()), "");
  EXPECT_EQ(withThousands(999), "999");
  EXPECT_EQ(withThousands(1234567), "1,234,567");
}

// Each reason alone, on standard error after the report; the JSON report carries the same
// counts. What the user asked to pass over is not in it.
TEST(SkippedFilesTest, EveryReasonOnStandardErrorAndInJson) {
  const std::string code = lines("int v", 9);
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> options;
    std::string line;  // without "fmat: " and the LF; empty: none
    const char* jsonKey;
  } rows[] = {
      {"languages",
       {{"a.py", "x = 1\n"}, {"b.py", "y = 2\n"}, {"c.go", "package c\n"}, {"d.c", code}},
       {},
       "3 files not searched: 3 in languages not searched (python 2, go 1; add --languages=all)",
       "languagesNotSearched"},
      {"same name",
       {{"a/util.c", code}, {"b/util.c", code + "int w;\n"}},
       {},
       "1 file not searched: 1 with the same name as an earlier file (add -d)",
       "sameName"},
      {"long line",
       {{"long.c", "int a;\n" + std::string(4000, 'w') + ";\n"}, {"d.c", code}},
       {},
       "1 file not searched: 1 with a line over 3,200 bytes",
       "longLine"},
      {"binary",
       {{"bin.c", "a\x01z\n"}, {"d.c", code}},
       {},
       "1 file not searched: 1 binary (non-text)",
       "binary"},
      {"asked for or unknown",
       {{"a.py", "x\n"}, {"b.go", "y\n"}, {"c.xyz", "z\n"}, {"d.c", code}},
       {"--exclude=*.py", "-ec++"},
       "",
       "files"},
      {"all languages searched",
       {{"a.py", "x\n"}, {"d.c", code}},
       {"--languages=all"},
       "",
       "files"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    for (const auto& [path, text] : row.files)
      dir.write("t/" + path, text);
    std::vector<std::string> args = row.options;
    args.insert(args.end(), {"-r", "t"});
    const auto text = runFmat(args, dir.path());
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.err, row.line.empty() ? "" : "fmat: " + row.line + "\n");
    EXPECT_EQ(text.out.find("not searched"), std::string::npos);

    args.push_back("--format=json");
    const auto json = runFmat(args, dir.path());
    EXPECT_EQ(json.err, text.err);
    const auto skipped = nlohmann::json::parse(json.out)["skipped"];
    EXPECT_EQ(skipped[row.jsonKey].get<int>(), row.line.empty() ? 0 : row.line[0] - '0');
  }
}

TEST(SkippedFilesTest, UnreadableFilesByReason) {
  TempDir dir;
  dir.write("t/d.c", lines("int v", 9));
  ASSERT_EQ(::symlink("nowhere.c", (dir.path() + "t/dangling.c").c_str()), 0);
  ASSERT_EQ(::mkfifo((dir.path() + "t/fifo.c").c_str(), 0644), 0);
  const auto r = runFmat({"t"}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "fmat: 2 files not searched: 2 unreadable (No such file or directory 1, not a regular "
            "file 1)\n");
}

// With a gate, a search path that gives nothing to compare fails the gate instead of passing it.
TEST(GateNeedsFilesTest, ASearchPathWithNothingToCompareIsAnError) {
  TempDir dir;
  const std::string code = lines("int v", 9);
  dir.write("src/a.c", code);
  dir.write("py/a.py", "x = 1\n");
  dir.write("empty/.keep", "");
  const struct {
    std::vector<std::string> args;
    int status;
    const char* barren;  // the path said to give nothing, or null
  } rows[] = {
      {{"--threshold=0", "src", "missing"}, 2, "missing"},
      {{"--threshold=0", "-r", "py"}, 2, "py"},
      {{"--threshold=50", "src", "empty"}, 2, "empty"},
      {{"--threshold=0", "--exclude=*.c", "src"}, 2, "src"},
      {{"--threshold=0", "src"}, 0, nullptr},
      // A file that an earlier path took was compared.
      {{"--threshold=0", "src", "src/a.c"}, 0, nullptr},
      // Without a gate a search that finds nothing is no error, as ever.
      {{"-r", "py", "missing"}, 0, nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args.back());
    const auto r = runFmat(row.args, dir.path());
    EXPECT_EQ(r.status, row.status);
    const std::string said = row.barren == nullptr
                                 ? ""
                                 : std::string("fmat: nothing to compare at \"") + row.barren +
                                       "\": an error with a gate option\n";
    if (said.empty())
      EXPECT_EQ(r.err.find("nothing to compare"), std::string::npos) << r.err;
    else
      EXPECT_TRUE(r.err.ends_with(said)) << r.err;
  }
}

// With a format for other programs, standard output holds the document or nothing; errors are
// "fmat: message: reason" on standard error.
TEST(MachineFormatErrorsTest, FatalErrorsLeaveStandardOutputEmpty) {
  TempDir dir;
  dir.write("a.c", "int a;\n");
  const std::string missing = dir.path() + "no/such/r.json";
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } rows[] = {
      {{"-o", missing, "a.c"},
       -1,
       "fmat: Can't open output file \"" + missing + "\": No such file or directory\n"},
      {{"-64", "a.c"}, -1, "fmat: Too large minimal lines number\n"},
      {{"--baseline=none.json", "a.c"},
       -1,
       "fmat: Can't use baseline file \"none.json\": No such file or directory\n"},
      {{"-q", "a.c"}, -9, kHeader + kUsageText + "fmat: Unknown option \"-q\"\n"},
  };
  for (const char* format : {"--format=json", "--format=sarif", "--format=gcc"}) {
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(format) + " " + row.args[0]);
      std::vector<std::string> args = {format};
      args.insert(args.end(), row.args.begin(), row.args.end());
      const auto r = runFmat(args, dir.path());
      EXPECT_EQ(r.status, row.status);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, row.err);
    }
  }
  // The text report keeps its fatal text; standard error gets the prefix and the reason.
  const auto r = runFmat({"-o", missing, "a.c"}, dir.path());
  EXPECT_EQ(r.out, kHeader + "Fragmatch Fatal Error Can't open output file \"" + missing + "\"\n");
  EXPECT_EQ(r.err, rows[0].err);
}

// The report file is opened, and emptied, before the search reads anything: one of the inputs
// named would be lost.
TEST(OutputFileTest, AnInputNamedAsTheOutputIsRefusedBeforeAnythingIsWritten) {
  TempDir dir;
  const std::string code = lines("int v", 9);
  dir.write("a.c", code);
  dir.write("b.c", code + "int tail;\n");
  ASSERT_EQ(::symlink("a.c", (dir.path() + "link.c").c_str()), 0);
  const struct {
    std::vector<std::string> args;
    const char* output;
  } rows[] = {
      {{"-o", "a.c", "a.c", "b.c"}, "a.c"},
      {{"-o", "link.c", "b.c", "a.c"}, "link.c"},
      {{"--format=json", "-o", dir.path() + "a.c", "b.c", "./a.c"}, nullptr},
      {{"-_", "-o", "a.c", "a.c"}, "a.c"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args[1]);
    const auto r = runFmat(row.args, dir.path());
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(dir.read("a.c"), code);
    const std::string output = row.output != nullptr ? row.output : dir.path() + "a.c";
    EXPECT_EQ(r.err, "fmat: Can't open output file \"" + output + "\": it is also a search path\n");
  }
  // A report file inside a searched folder is still written (and not searched).
  const auto r = runFmat({"-o", "report.txt", "-r", "."}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(dir.read("report.txt").find("Found 1 similar fragment"), std::string::npos);
}

TEST(OutputFileTest, AClosedStandardOutputWithoutOIsAnError) {
  TempDir dir;
  dir.write("a.c", "int a;\n");
  RunOptions options;
  options.cwd = dir.path();
  options.closedDescriptors = {1};
  for (const char* format : {"--format=text", "--format=json"}) {
    SCOPED_TRACE(format);
    const auto r = runFmat({format, "a.c"}, options);
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.err, "fmat: Can't write output channel: Bad file descriptor\n");
  }
}

TEST(LinuxCommandLineTest, HelpListLanguagesAndDoubleDash) {
  const auto help = runFmat({"-r", "--help", "x"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, helpText());
  EXPECT_TRUE(help.out.starts_with("Usage: fmat [OPTION]... PATH...\n"));
  EXPECT_EQ(help.out.find('\r'), std::string::npos);
  // Every option, and every language by name, last so that the completion finds them there.
  for (const char* option : {"  -o FILE ", "  -k NUMBER ", "  -u ", "  -- ", "  --jobs=N ",
                             "  --config=FILE ", "  --list-languages ", "\nExit status:\n"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  EXPECT_NE(help.out.find("\nLanguages:\n  c++ "), std::string::npos);
  EXPECT_TRUE(help.out.ends_with("  objc  .m .mm\n")) << help.out;
  // -h stays the 24-line usage text.
  EXPECT_EQ(runFmat({"-h"}).out, kHeader + kUsageText);

  const auto list = runFmat({"--list-languages"});
  EXPECT_EQ(list.status, 0);
  EXPECT_EQ(list.out, languagesListText());
  for (const char* line :
       {"c++         .c .cpp .cxx .cc .hpp .h, and beside --languages=design .hh .hxx .h++ .inl "
        ".ipp .tcc\n",
        "\npython      .py .pyi\n", "\ncss         .css .scss .less\n"})
    EXPECT_NE(list.out.find(line), std::string::npos) << line;

  // After "--" every argument is a search path, even one that begins with '-'.
  TempDir dir;
  const std::string code = lines("int v", 9);
  dir.write("-b.c", code);
  dir.write("-r", code + "int tail;\n");
  const auto r = runFmat({"-lc++", "-b", "--", "-b.c", "-r"}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Examined 2 files in 1 folder."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Found 1 similar fragment"), std::string::npos) << r.out;
}

TEST(SettingsFileEndToEndTest, ReadBeforeTheCommandLineWhichWins) {
  TempDir dir;
  const std::string code = lines("int v", 9);
  dir.write("src/a.c", code);
  dir.write("src/b.c", code + "int tail;\n");
  dir.write("gate.conf", "# the team's gate\nformat=json\n--threshold=0\n");
  dir.write("bad.conf", "threshold=1\n--foo\n");

  // The file's format and threshold apply...
  auto r = runFmat({"--config=gate.conf", "src"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.starts_with("{\"version\":1")) << r.out;
  // ...the command line wins over them, wherever --config stands.
  r = runFmat({"--format=gcc", "--config=gate.conf", "--threshold=100", "src"}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find(": warning: "), std::string::npos) << r.out;

  // FMAT_CONFIG when no --config is given.
  ::setenv("FMAT_CONFIG", "gate.conf", 1);
  r = runFmat({"src"}, dir.path());
  const auto named = runFmat({"--config=bad.conf", "src"}, dir.path());
  ::unsetenv("FMAT_CONFIG");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.starts_with("{")) << r.out;

  // A bad line names the file and line, and ends as a bad option does.
  EXPECT_EQ(named.status, -9);
  EXPECT_EQ(named.out, "");
  EXPECT_EQ(named.err, "fmat: bad.conf:2: unknown option \"--foo\"\n");
  r = runFmat({"--config=none.conf", "src"}, dir.path());
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(r.err, "fmat: none.conf: No such file or directory\n");
}

}  // namespace

// Each argument is one token: a legal file name holding a double quote and a blank is one search
// path, and the option before it still groups as it did.
TEST(LinuxCommandLineTest, AnArgumentWithAQuoteAndABlankIsOnePath) {
  TempDir dir;
  const std::string block = "int f(int a) {\n  return a + 1;\n}\n";
  dir.write("a\"b c/x.cpp", block + "int g;\n" + block);
  const auto r = runFmat({"-3", "-v", "a\"b c/x.cpp"}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("  Search path(s) = \"a\"b c/x.cpp\" \r\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Examined 1 file in 1 folder."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Found 2 similar fragments up to 3 lines long"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("x.cpp, line(s) 1 5\r\n"), std::string::npos) << r.out;
}
