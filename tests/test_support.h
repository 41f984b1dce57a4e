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
};

// Runs the built fmat with `args` in the folder `cwd` (the current one when empty).
RunResult runFmat(const std::vector<std::string>& args, const std::string& cwd = "");
RunResult runFmat(const std::vector<std::string>& args, const RunOptions& options);

// Reads a whole file; empty when it cannot be read.
std::string readFile(const std::string& path);

}  // namespace testing_support
