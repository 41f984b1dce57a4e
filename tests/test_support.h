// Helpers for tests that need files on disk or the real fmat program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// A temporary folder, removed with everything in it when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder's path, ending in '/'.
  const std::string& path() const { return path_; }
  // Writes `content` to the file `relative` below the folder, creating folders on the way.
  std::string write(const std::string& relative, const std::string& content) const;
  std::string read(const std::string& relative) const;

 private:
  std::string path_;
};

struct RunResult {
  std::string out;
  std::string err;
  // The exit status as the program returned it, e.g. -8 or -1; 1000 plus the signal number when
  // a signal ended it.
  int status = 0;
};

// How the child that runs fmat is set up before the program starts.
struct RunOptions {
  // The folder to run in; the current one when empty.
  std::string cwd;
  // The program's address space in bytes (RLIMIT_AS), to run it out of memory; 0: no limit.
  uint64_t addressSpaceLimit = 0;
  // The program is ended by SIGALRM after this many seconds, so that a hang fails the test
  // instead of stopping the suite; 0: no limit.
  unsigned timeoutSeconds = 0;
  // When not negative, the user and group the program runs as (the tests must run as root to
  // switch), so that file permissions apply to it.
  int userId = -1;
  int groupId = -1;
  // Standard descriptors (0, 1, 2) closed when the program starts; the result's out or err is
  // then empty.
  std::vector<int> closedDescriptors;
};

// Runs the built fmat with `args` in the folder `cwd` (the current one when empty).
RunResult runFmat(const std::vector<std::string>& args, const std::string& cwd = "");
RunResult runFmat(const std::vector<std::string>& args, const RunOptions& options);

// A run of fmat on a pseudo-terminal.
struct TerminalRun {
  // Every byte the terminal received, unchanged (the terminal is in raw mode).
  std::string bytes;
  // As in RunResult.
  int status = 0;
};

struct TerminalOptions {
  std::string cwd;
  unsigned short columns = 80;
  // The TERM the program sees; unset when null.
  const char* term = "xterm";
  // Standard output into a pipe whose reader has gone, instead of the terminal.
  bool outputToClosedPipe = false;
};

// Runs the built fmat with standard input, output and error on one new pseudo-terminal, as in an
// interactive shell.
TerminalRun runFmatOnTerminal(const std::vector<std::string>& args, const TerminalOptions& options);

// Reads a whole file; empty when it cannot be read.
std::string readFile(const std::string& path);

// Validates the JSON file `document` against the schema `schema` (a path below the source tree)
// with the jsonschema package, after checking the schema itself; fails the test otherwise.
void expectSchemaHolds(const std::string& schema, const std::string& document);

// The SARIF multitool that scripts/test.sh fetches (FMAT_SARIF_MULTITOOL); empty when it is not
// set, and a test that needs it skips.
std::string sarifMultitool();
// Runs the multitool's validation of `sarif` at levels Error and Warning; fails the test when it
// cannot run or reports anything. REQUIRES: !sarifMultitool().empty().
void expectMultitoolFindsNothing(const std::string& sarif);

}  // namespace testing_support
