// The normalized-text dump (the underscore option) through the real fmat binary.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/test_support.h"
#include "version.h"

namespace {

// FMAT_VERSION is pasted into the literal at compile time, so the expected header follows the
// built version.
const std::string kHeader = "Fragmatch " FMAT_VERSION "\r\n\r\n";

struct RunResult {
  int status = -1000;  // exit status, or -1000 when the program did not exit normally
  std::string out;     // everything written to standard output
};

// Runs fmat with `args` (no shell involved) and collects its standard output. A program that
// hangs (for example on a FIFO) is ended by an alarm after 20 seconds.
RunResult runFmat(const std::vector<std::string>& args, const std::string& dir) {
  RunResult r;
  // argv holds pointers into the strings of `all`, so `all` must outlive the execv call below.
  std::vector<std::string> all = {FMAT_BINARY};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all)
    argv.push_back(a.data());
  argv.push_back(nullptr);

  int fds[2];
  if (::pipe(fds) != 0) {
    ADD_FAILURE() << "pipe failed";
    return r;
  }
  pid_t pid = ::fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork failed";
    ::close(fds[0]);
    ::close(fds[1]);
    return r;
  }
  // In the child, standard output goes to the pipe and standard error to /dev/null. 126 marks a
  // failed chdir and 127 a failed execv. The alarm's signal ends the program abnormally, so status
  // stays -1000.
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::close(fds[0]);
    ::close(fds[1]);
    int devNull = ::open("/dev/null", O_WRONLY);
    if (devNull >= 0)
      ::dup2(devNull, 2);
    if (::chdir(dir.c_str()) != 0)
      ::_exit(126);
    ::alarm(20);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  // The parent has closed its copy of the write end above. Without that, read would never see end
  // of file and this loop would not end.
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    r.out.append(buf, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(wstatus))
    r.status = static_cast<signed char>(WEXITSTATUS(wstatus));
  return r;
}

class DumpModeTest : public ::testing::Test {
 protected:
  // Writes a file of the test folder and returns its full path.
  std::string write(const std::string& name, const std::string& bytes) {
    // dir_ has no trailing '/', so one is added here.
    std::string path = dir_ + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f != nullptr) {
      EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
      std::fclose(f);
    }
    return path;
  }
  std::string readFile(const std::string& path) {
    std::string text;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
      return text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
      text.append(buf, n);
    std::fclose(f);
    return text;
  }
  RunResult run(const std::vector<std::string>& args) { return runFmat(args, dir_); }

  // tempDir_ must be declared before dir_, because members are initialized in declaration order
  // and dir_ is built from tempDir_.path().
  testing_support::TempDir tempDir_;
  // The folder without its trailing '/'.
  const std::string dir_ = tempDir_.path().substr(0, tempDir_.path().size() - 1);
};

const char kCppSource[] =
    "int  a = 1;   // one\n"
    "/* block */ int b;\n"
    "s = \"text\";\n";

// With C++ rules, the comment and string go and spaces around punctuation vanish. A single blank
// is kept between words: "int  a = 1;   // one" becomes "int a=1;".
TEST_F(DumpModeTest, CppFileWithForcedLanguage) {
  std::string path = write("a.cpp", kCppSource);
  RunResult r = run({"-_", "-lc++", path});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kHeader + "int a=1;\r\nint b;\r\ns=;\r\n");
}

TEST_F(DumpModeTest, CppFileWithoutLanguageKeepsCommentsAndStrings) {
  // Without -l the language is 0: only white space is compressed, whatever the extension.
  std::string path = write("a.cpp", kCppSource);
  RunResult r = run({"-_", path});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kHeader + "int a=1;//one\r\n/*block*/int b;\r\ns=\"text\";\r\n");
}

TEST_F(DumpModeTest, OptionsCanFollowThePath) {
  std::string path = write("a.cpp", kCppSource);
  RunResult r = run({path, "-_", "-lc++"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kHeader + "int a=1;\r\nint b;\r\ns=;\r\n");
}

// -w keeps every blank and tab, but the C++ comment is still removed, leaving the blanks before
// it.
TEST_F(DumpModeTest, WKeepsWhiteSpace) {
  std::string path = write("w.cpp", "  a   b\t \nint  x ;  // c\n");
  RunResult r = run({"-_", "-w", "-lc++", path});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kHeader + "  a   b\t \r\nint  x ;  \r\n");
}

TEST_F(DumpModeTest, MAndGKeepCommentsAndStrings) {
  std::string path = write("m.cpp", "x = \"s\"; // c\n");
  // -m keeps the comment while the string is still removed; -g keeps the string while the comment
  // goes.
  EXPECT_EQ(run({"-_", "-lc++", "-m", path}).out, kHeader + "x=;//c\r\n");
  EXPECT_EQ(run({"-_", "-lc++", "-g", path}).out, kHeader + "x=\"s\";\r\n");
}

TEST_F(DumpModeTest, ThreeBlankLinesPrintAsThreeEmptyLines) {
  std::string path = write("blank.cpp", "a;\n\n\n\nb;\n");
  RunResult r = run({"-_", "-lc++", path});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kHeader + "a;\r\n\r\n\r\n\r\nb;\r\n");
}

TEST_F(DumpModeTest, OnlyTheFirstPathIsDumped) {
  std::string first = write("first.cpp", "first;\n");
  std::string second = write("second.cpp", "second;\n");
  // Only first.cpp is dumped, and the second path is ignored without any error.
  RunResult r = run({"-_", first, second});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kHeader + "first;\r\n");
}

TEST_F(DumpModeTest, MissingFilePrintsOnlyTheHeader) {
  RunResult r = run({"-_", dir_ + "/missing.cpp"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kHeader);
}

TEST_F(DumpModeTest, WildcardIsALiteralName) {
  write("x.cpp", "x;\n");
  // No shell is involved, so "*.cpp" reaches fmat literally. No file has that name, so only the
  // header prints.
  RunResult r = run({"-_", "-lc++", "*.cpp"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kHeader);
}

TEST_F(DumpModeTest, RelativePathIsUsedUnchanged) {
  write("rel.cpp", "r ;\n");
  RunResult r = run({"-_", "rel.cpp"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kHeader + "r;\r\n");
}

TEST_F(DumpModeTest, FolderAndFifoPrintNothing) {
  RunResult r = run({"-_", dir_});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kHeader);

  std::string fifo = dir_ + "/pipe.cpp";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  r = run({"-_", fifo});  // opening it would block until the alarm ends fmat
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kHeader);
}

TEST_F(DumpModeTest, BinaryFileEndsTheDumpSilently) {
  // The \x01 byte on the third line stops the dump, so only "a;" and "b;" are printed, and the
  // status stays 0.
  std::string path = write("bin.cpp", std::string("a;\nb;\nc\x01;\nd;\n"));
  RunResult r = run({"-_", "-lc++", path});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kHeader + "a;\r\nb;\r\n");
}

TEST_F(DumpModeTest, EmptyFilePrintsNothing) {
  std::string path = write("empty.cpp", "");
  RunResult r = run({"-_", "-lc++", path});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kHeader);
}

TEST_F(DumpModeTest, OutputLinesEndInCrLf) {
  // CR LF and LF line ends alike print as lines ending in exactly one CR LF.
  std::string path = write("crlf.cpp", "a = 1;\r\nb = 2;\nc\r\n");
  RunResult r = run({"-_", "-lc++", path});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kHeader + "a=1;\r\nb=2;\r\nc\r\n");
  for (size_t i = 0; i < r.out.size(); ++i) {
    if (r.out[i] == '\n') {
      ASSERT_GT(i, 0u);
      EXPECT_EQ(r.out[i - 1], '\r') << "bare LF at " << i;
    }
  }
}

TEST_F(DumpModeTest, LastLineWithoutLineBreak) {
  // No -l is given and there is no final line end, yet "last" still gets a CR LF.
  std::string path = write("last.cpp", "a;\nlast");
  RunResult r = run({"-_", path});
  EXPECT_EQ(r.out, kHeader + "a;\r\nlast\r\n");
}

TEST_F(DumpModeTest, DelphiAndVbAreUpperCased) {
  std::string pas = write("a.pas", "begin { c } Foo('s'); end // x\n");
  // Delphi and VB text is upper-cased after comments and strings are removed. In the VB file, "Rem
  // keep" stays as code here.
  EXPECT_EQ(run({"-_", "-ldelphi", pas}).out, kHeader + "BEGIN FOO();END\r\n");
  std::string vb = write("a.bas", "Print \"hello\" ' comment\nRem keep\n");
  EXPECT_EQ(run({"-_", "-lvb", vb}).out, kHeader + "PRINT\r\nREM KEEP\r\n");
}

TEST_F(DumpModeTest, OutputFileGetsOnlyTheLines) {
  std::string path = write("o.cpp", "x ;\n\ny;\n");
  std::string out = dir_ + "/out.txt";
  RunResult r = run({"-_", "-o", out, path});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kHeader);
  // The report file gets only the normalized lines, the empty second line included, and no header.
  EXPECT_EQ(readFile(out), "x;\r\n\r\ny;\r\n");
}

}  // namespace
