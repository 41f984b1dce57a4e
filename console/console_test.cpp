// End-to-end tests of the real fmat program: start-up, exit statuses and whole reports.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "config/command_line.h"
#include "config/help_text.h"
#include "config/languages.h"
#include "tests/test_support.h"

using testing_support::runFmat;
using testing_support::TempDir;

namespace {

// The version banner and blank line that come first on standard output. With -o it is the only
// thing written there, and fatal errors follow it directly.
const std::string kHeader = "Fragmatch 1.1.0\r\n\r\n";

// Elapsed time is the one thing a report may legitimately vary in.
std::string steadyTime(const std::string& report) {
  // "seconds?" matches both "1 second." and "N seconds.". Only the actual output is passed through
  // this, because every expected text already says "0 seconds.".
  return std::regex_replace(report, std::regex("Time spent [0-9]+ seconds?\\."),
                            "Time spent 0 seconds.");
}

// A tree with one duplicated function (LF in a.cpp, CR LF and a comment in b.cpp), a file of an
// unknown kind, a same-named file and a copy.
class ReportTest : public ::testing::Test {
 protected:
  // Each file has a job in the report: a.cpp (9 LF lines) and b.cpp (11 CR LF lines) share one
  // fragment. sub/README is excluded for its extension, sub/a.cpp for its name, and sub/a_copy.cpp
  // as a byte-for-byte copy of a.cpp.
  void SetUp() override {
    dir.write("a.cpp",
              "int alpha() {\n  int x = 1;\n  int y = 2;\n  int z = x + y;\n  x = x * 2;\n"
              "  y = y * 3;\n  z = z + x + y;\n  return z;\n}\n");
    dir.write("b.cpp",
              "// copy of alpha\r\nint alpha() {\r\n  int x = 1;\r\n  int y = 2;   // two\r\n"
              "  int z = x + y;\r\n  x = x * 2;\r\n  y = y * 3;\r\n  z = z + x + y;\r\n"
              "  return z;\r\n}\r\nint other;\r\n");
    dir.write("sub/README", "no extension\n");
    dir.write("sub/a.cpp", "x\n");
    // a.cpp is read back rather than its literal repeated, so the copy is identical to the byte
    // and is excluded as "copy of" a.cpp, not searched.
    dir.write("sub/a_copy.cpp", testing_support::readFile(dir.path() + "a.cpp"));
    base = dir.path();
  }

  // Worked from the tree: 5 files examined, minus 3 excluded, leaves 2 processed, and 9 + 11 = 20
  // lines. The blank after "excluded." is part of the output. base ends in '/', so the quoted base
  // directory does too.
  std::string summary() const {
    return "Examined 5 files in 2 folders. 3 files excluded. \r\n"
           "20 lines processed in 2 files. Found 1 similar fragment.\r\n"
           "Time spent 0 seconds. Base directory \"" +
           base + "\".\r\n\r\n";
  }

  // Excluded files are listed README first, then sub/a.cpp, then sub/a_copy.cpp, each naming the
  // earlier file it clashes with. The block ends in three CR LF: the last line's own end plus two
  // blank lines.
  std::string excluded() const {
    return "Excluded 3 files:\r\n"
           "Excluded file " +
           base +
           "sub/README - extension unknown\r\n"
           "Excluded file " +
           base + "sub/a.cpp - same name as " + base +
           "a.cpp\r\n"
           "Excluded file " +
           base + "sub/a_copy.cpp - copy of " + base + "a.cpp\r\n\r\n\r\n";
  }

  // Only the report type, the number of source lines to report and "show all places" differ
  // between -rv and -ra. Everything else is the same settings dump.
  std::string settings(const char* style, const char* lines, const char* all) const {
    return std::string(
               "Current settings:\r\n  Output file = \"\"\r\n  Search path(s) = \".\" \r\n") +
           "  Forced Language: Unknown\r\n  Language to filter extensions: Unknown\r\n"
           "  Recurse into subdirectories = Yes\r\n"
           "  Number of consecutive lines that must match  = 8\r\n"
           "  Compress white spaces = Yes\r\n  Ignore comments = Yes\r\n  Ignore strings = Yes\r\n"
           "  Exclude same name files = Yes\r\n  Report type: " +
           style +
           "\r\n"
           "  List excluded files = Yes\r\n  Number of source lines to report = " +
           lines +
           "\r\n"
           "  Show all match places in report = " +
           all + "\r\n\r\n";
  }

  static constexpr const char* kPlaces =
      "Found 2 similar fragments up to 9 lines long in the following file(s):\r\n"
      "a.cpp, line(s) 1\r\nb.cpp, line(s) 2\r\n";
  // Quoted from b.cpp, the longest place found first, with the file's own CR LF line ends.
  static constexpr const char* kExcerpt =
      "0001 int alpha() {\r\n0002   int x = 1;\r\n0003   int y = 2;   // two\r\n"
      "0004   int z = x + y;\r\n0005   x = x * 2;\r\n0006   y = y * 3;\r\n"
      "0007   z = z + x + y;\r\n0008   return z;\r\n0009 }\r\n\r\n";

  // The temporary tree the reports describe. base keeps its path, which ends in '/', as the report
  // prints it.
  TempDir dir;
  std::string base;
};

}  // namespace

// One row per report option. Each must give status 0, the same standard error warning and, after
// the header, exactly the whole expected report.
TEST_F(ReportTest, EveryStyle) {
  const std::string normal = summary() + kPlaces + kExcerpt;
  const std::string compiler = summary() + base +
                               "b.cpp(2) begin fragment 0001, occurence 0, 9 lines\r\n" + base +
                               "b.cpp(10) end   fragment 0001, occurence 0, 9 lines\r\n" + base +
                               "a.cpp(1) begin fragment 0001, occurence 1, 9 lines\r\n" + base +
                               "a.cpp(9) end   fragment 0001, occurence 1, 9 lines\r\n";
  // The brief report keeps the place list but quotes no text; only a blank line follows it.
  const std::string brief = summary() + kPlaces + "\r\n";
  const std::string verbose =
      settings("Verbose", "4", "No") + summary() + excluded() + kPlaces + kExcerpt;
  const std::string full =
      settings("Full", "999999", "Yes") + summary() + excluded() + kPlaces + kExcerpt;
  const struct {
    const char* option;
    std::string report;
  } rows[] = {{"-r", normal}, {"-ru", compiler}, {"-rb", brief}, {"-rv", verbose}, {"-ra", full}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.option);
    // Searched from inside the tree with ".", so the places print relative to the base.
    const auto r = runFmat({row.option, "."}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(steadyTime(r.out), kHeader + row.report);
    // After the report, on standard error only: the file that -d would have searched.
    EXPECT_EQ(r.err,
              "fmat: 1 file not searched: 1 with the same name as an earlier file (add -d)\n");
  }
}

TEST_F(ReportTest, OutputFileGetsTheReportWithoutTheHeader) {
  TempDir outDir;
  // The blank in "report file.txt" checks that the output name stays one argument. Standard output
  // gets only the header; the file gets the report without it.
  const auto r = runFmat({"-r", "-o", outDir.path() + "report file.txt", "."}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kHeader);
  EXPECT_EQ(steadyTime(outDir.read("report file.txt")), summary() + kPlaces + kExcerpt);
}

TEST(ConsoleReportTest, LongFragmentsAreCutAndPlaceListsWrap) {
  TempDir dir;
  std::string text;
  for (int i = 0; i < 30; ++i)
    text += "alpha beta\ngamma delta\nunique " + std::to_string(i) + "\n";
  dir.write("r.txt", text);
  std::string lines;
  for (int i = 1; i <= 14; ++i)
    lines += "line " + std::to_string(i) + "\n";
  dir.write("x/long.txt", lines);
  dir.write("y/long2.txt", lines + "tail\n");

  // In this run the place list stops after 19 numbers (1 to 55) and ends in "...".
  auto r = runFmat({"-2", "-b", "r.txt"}, dir.path());
  EXPECT_NE(
      r.out.find(
          "\r\nr.txt, line(s) 1 4 7 10 13 16 19 22 25 28 31 34 37 40 43 46 49 52 55...\r\n\r\n"),
      std::string::npos)
      << r.out;
  // Here every place is listed. After 19 numbers the list wraps onto a line indented by two
  // blanks, holding the other 11 (58 to 88). The quoted lines keep r.txt's bare LF, with CR LF
  // only after the block.
  r = runFmat({"-2", "-a", "r.txt"}, dir.path());
  EXPECT_NE(
      r.out.find("\r\nr.txt, line(s) 1 4 7 10 13 16 19 22 25 28 31 34 37 40 43 46 49 52 55\r\n"
                 "  58 61 64 67 70 73 76 79 82 85 88\r\n0001 alpha beta\n0002 gamma delta\n\r\n"),
      std::string::npos)
      << r.out;

  // 14 lines with 4 quoted at each end leave 6 out; with 5 at each end only 4 would go, still cut;
  // with 6 at each end 2 would go, so all are quoted.
  r = runFmat({"-r", "x", "y"}, dir.path());
  // The quoted lines end in the files' LF, while the skip marker line ends in CR LF. 14 - 4 - 4 =
  // 6 lines are skipped.
  EXPECT_NE(r.out.find("up to 14 lines long in the following file(s):\r\nx/long.txt, line(s) 1\r\n"
                       "y/long2.txt, line(s) 1\r\n0001 line 1\n0002 line 2\n0003 line 3\n"
                       "0004 line 4\n...6 lines skipped...\r\n0011 line 11\n0012 line 12\n"
                       "0013 line 13\n0014 line 14\n\r\n"),
            std::string::npos)
      << r.out;
  r = runFmat({"-r", "-k6", "x", "y"}, dir.path());
  EXPECT_NE(r.out.find("0007 line 7\n0008 line 8\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("skipped"), std::string::npos);
}

// A search path that does not exist is not an error: status 0, an all-zero summary with no base
// directory clause, and one warning on standard error.
TEST(ConsoleReportTest, ASearchThatFindsNothing) {
  TempDir dir;
  const auto r = runFmat({"-r", dir.path() + "nothing/here"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(steadyTime(r.out), kHeader +
                                   "Examined 0 files in 1 folder. 0 files excluded. \r\n"
                                   "0 lines processed in 0 files. Found 0 similar fragments.\r\n"
                                   "Time spent 0 seconds.\r\n\r\n");
  EXPECT_EQ(r.err, "fmat: nothing found at \"" + dir.path() + "nothing/here\"\n");
}

// The folder name holds "%d" and "%s". Both the settings dump and the base directory must show
// them unchanged.
TEST(ConsoleReportTest, PercentSignsArePrintedAsTheyAre) {
  TempDir dir;
  dir.write("100%d/%s.c", "x\n");
  const auto r = runFmat({"-v", dir.path() + "100%d"});
  EXPECT_NE(r.out.find("  Search path(s) = \"" + dir.path() + "100%d\" \r\n"), std::string::npos);
  EXPECT_NE(r.out.find("Base directory \"" + dir.path() + "100%d/\"."), std::string::npos);
}

// Every row must print the header and the usage text on standard output, whatever went wrong.
// Errors give a negative status and a single line on standard error; help gives 0 and nothing
// there.
TEST(ConsoleStartTest, ExitStatusesAndUsage) {
  const std::string usage = kHeader + kUsageText;
  const struct {
    std::vector<std::string> args;
    int status;
    // The one line on standard error that says what was wrong; empty for help.
    std::string err;
  } rows[] = {
      {{}, -8, "fmat: Empty command line\n"},
      {{"-h"}, 0, ""},
      {{"-?"}, 0, ""},
      {{"-q", "x"}, -9, "fmat: Unknown option \"-q\"\n"},
      {{"-r"}, -7, "fmat: No search paths specified\n"},
      {{"-lcpp", "x"}, -2, "fmat: Invalid forced language \"cpp\"\n"},
      {{"-0", "x"}, -5, "fmat: Invalid match lines count \"0\"\n"},
      {{"\"x"}, -6, "fmat: Invalid search path \"\"x\"\n"},
      {{"--format=xml", "x"},
       -9,
       "fmat: --format: invalid value \"xml\" (accepted: text, json, sarif, gcc, html, markdown or "
       "codeclimate)\n"},
      {{"--threshold=abc", "x"},
       -9,
       "fmat: --threshold: invalid value \"abc\" (accepted: a percentage from 0 to 100)\n"},
      {{"--exclude=", "x"},
       -9,
       "fmat: --exclude: invalid value \"\" (accepted: a pattern of *, ? and ** (any run of "
       "folders))\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args.empty() ? "(none)" : row.args[0]);
    // No working folder is given, so these run wherever the test runs; none of them searches
    // anything.
    const auto r = runFmat(row.args);
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(r.out, usage);
    EXPECT_EQ(r.err, row.err);
  }
}

// --help prints only the long help text, without the header. --version prints only the header and
// exits 0, even though it is followed by a search path.
TEST(ConsoleStartTest, LongHelpAndVersion) {
  const auto help = runFmat({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, helpText());
  EXPECT_EQ(help.err, "");

  const auto version = runFmat({"--version", "x"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, kHeader);
}

TEST(ConsoleStartTest, ArgumentsWithBlanksStayOneSearchPath) {
  TempDir dir;
  dir.write("My Sources/a.c", "int a;\n");
  // "My Sources" is one argv entry, so it must reach the settings dump as one quoted path. "-v"
  // after it shows that options may follow the path.
  const auto r = runFmat({"-r", dir.path() + "My Sources", "-v"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("  Search path(s) = \"" + dir.path() + "My Sources\" \r\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("Examined 1 file in 1 folder."), std::string::npos);
}

// Fatal errors exit with -1. Standard output gets the header and a "Fragmatch Fatal Error" line
// ending in a bare LF. Standard error gets the message with the system's error text.
TEST(ConsoleStartTest, FatalErrors) {
  TempDir dir;
  const std::string missing = dir.path() + "no/such/folder/out.txt";
  auto r = runFmat({"-o", missing, "x"});
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(r.out, kHeader + "Fragmatch Fatal Error Can't open output file \"" + missing + "\"\n");
  EXPECT_EQ(r.err, "fmat: Can't open output file \"" + missing + "\": No such file or directory\n");

  // The settings dump is written before the match length is refused.
  r = runFmat({"-64", "-v", "x"});
  EXPECT_EQ(r.status, -1);
  EXPECT_NE(r.out.find("must match  = 64\r\n"), std::string::npos);
  // The refusal comes straight after the settings dump's blank line and has no line end of its
  // own.
  EXPECT_TRUE(r.out.ends_with("\r\n\r\nFragmatch Fatal Error Too large minimal lines number"))
      << r.out;
  EXPECT_EQ(r.err, "fmat: Too large minimal lines number\n");

  // A report that cannot be written is a failure, not a success.
  r = runFmat({"-o", "/dev/full", "-r", FMAT_SOURCE_DIR "/examples"});
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(r.err, "fmat: Can't write output file \"/dev/full\": No space left on device\n");

  // 63 lines is accepted where 64 is refused.
  r = runFmat({"-63", "x"});
  EXPECT_EQ(r.status, 0);

  // 5000 'a's plus the leading '/' give a 5001-byte path, which is longer than the message buffer
  // can hold.
  const std::string tooLong = "/" + std::string(5000, 'a');
  r = runFmat({tooLong});
  EXPECT_EQ(r.status, -1);
  // The message is cut to its 1023-byte buffer.
  EXPECT_EQ(r.out, kHeader + "Fragmatch Fatal Error " +
                       ("Invalid path specified: " + tooLong).substr(0, 1023));
}

TEST(ConsoleStartTest, ClosedStandardDescriptorsAreNeverTakenByTheReport) {
  TempDir dir;
  dir.write("a.c", "int a;\n");
  // One row closes standard output only, one closes all three standard descriptors and one closes
  // standard error only. A newly opened report file could otherwise be given one of the freed
  // numbers and receive the header or warnings.
  const std::vector<std::vector<int>> rows = {{1}, {0, 1, 2}, {2}};
  for (const auto& closed : rows) {
    SCOPED_TRACE(closed.size());
    testing_support::RunOptions options;
    options.cwd = dir.path();
    options.closedDescriptors = closed;
    // The missing path also gives a warning, which must not land in the report either.
    const auto r = runFmat({"-o", "x.txt", "a.c", "missing.c"}, options);
    EXPECT_EQ(r.status, 0);
    const std::string report = dir.read("x.txt");
    // The file must start with the summary: the header belongs to standard output, not the report.
    EXPECT_TRUE(report.starts_with("Examined 1 file in 1 folder.")) << report;
    EXPECT_EQ(report.find("fmat:"), std::string::npos) << report;
  }
}

TEST(ConsoleStartTest, EmptyArgumentIsKeptAsOne) {
  TempDir dir;
  const std::string source = "int a;\nint b;\n";
  dir.write("a_copy.c", source);
  dir.write("b.c", source);
  // -o "" names no report file; it must not take the next argument in its place.
  auto r = runFmat({"-v", "-o", "", "a_copy.c", "b.c"}, dir.path());
  EXPECT_EQ(r.status, 0);
  // a_copy.c still holds its source, showing it was searched and not opened as the report file.
  EXPECT_EQ(dir.read("a_copy.c"), source);
  EXPECT_NE(r.out.find("  Output file = \"\"\r\n  Search path(s) = \"a_copy.c\" \"b.c\" \r\n"),
            std::string::npos)
      << r.out;
  // An empty search path is fatal (-1), and the message ends where the empty path would be.
  r = runFmat({"a_copy.c", ""}, dir.path());
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(r.err, "fmat: Invalid path specified: \n");
}

// a_copy.c and b.c share their 8 lines, but b.c has one more line, so they are not copies and one
// fragment is found.
TEST(ConsoleReportTest, FilesNamedOneByOneAreAllSearched) {
  TempDir dir;
  std::string text;
  for (int i = 0; i < 8; ++i)
    text += "int v" + std::to_string(i) + ";\n";
  dir.write("lib/a_copy.c", text);
  dir.write("lib/b.c", text + "int tail;\n");
  // As a shell passes lib/*.c, and a folder followed by one of its own files.
  const struct {
    std::vector<std::string> args;
    const char* summary;
  } rows[] = {
      {{"-b", "lib/a_copy.c", "lib/b.c"}, "Examined 2 files in 1 folder. 0 files excluded."},
      {{"-b", "lib", "lib/b.c"}, "Examined 2 files in 1 folder. 0 files excluded."}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args[1]);
    const auto r = runFmat(row.args, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(row.summary), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Found 1 similar fragment"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
  }
}

TEST(ConsoleReportTest, BaseDirectoryIsARealFolder) {
  TempDir dir;
  std::string text;
  for (int i = 0; i < 8; ++i)
    text += "int v" + std::to_string(i) + ";\n";
  // Folder names that differ only in case, and a folder name ending in a backslash, which is an
  // ordinary byte of a name here.
  const struct {
    const char* first;
    const char* second;
  } rows[] = {{"Src/a.c", "src/b.c"}, {"x\\/a.c", "x\\y/b.c"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.first);
    TempDir tree;
    tree.write(row.first, text);
    tree.write(row.second, text + "int tail;\n");
    const auto r = runFmat({"-r", "-b", "."}, tree.path());
    EXPECT_NE(r.out.find("Base directory \"" + tree.path() + "\"."), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\r\n" + std::string(row.first) + ", line(s) 1\r\n" + row.second +
                         ", line(s) 1\r\n"),
              std::string::npos)
        << r.out;
  }
}

// report.txt holds the same two lines as a.txt. If it were searched, 2 files would be examined and
// a fragment found.
TEST(ConsoleReportTest, TheReportFileIsNotSearched) {
  TempDir dir;
  dir.write("a.txt", "one\ntwo\n");
  // From an earlier run: the file is truncated and rewritten while the tree is searched.
  dir.write("report.txt", "one\ntwo\n");
  const auto r = runFmat({"-r", "-v", "-o", "report.txt", "."}, dir.path());
  EXPECT_EQ(r.status, 0);
  const std::string report = dir.read("report.txt");
  EXPECT_NE(report.find("Examined 1 file in 1 folder. 0 files excluded."), std::string::npos)
      << report;
}
