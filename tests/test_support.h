// Helpers for tests that need files on disk or the real fmat program.
#pragma once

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
  int status = 0;  // the exit status as the program returned it, e.g. -8 or -1
};

// Runs the built fmat with `args` in the folder `cwd` (the current one when empty).
RunResult runFmat(const std::vector<std::string>& args, const std::string& cwd = "");

// Reads a whole file; empty when it cannot be read.
std::string readFile(const std::string& path);

}  // namespace testing_support
