/*
 * Provides the process and file plumbing the tests use to run the real fmat binary. runFmat forks,
 * points the child's standard output and error at files in a scratch TempDir, applies the
 * requested folder, memory limit, identity and alarm, and then execs. The parent waits and reads
 * both files back. runFmatOnTerminal instead gives the child a new pseudo-terminal in raw mode and
 * reads its master end until the child side closes. Exit codes 120 to 124 mark child setup
 * failures, and the schema and SARIF checks run external tools through the shell.
 */
#include "tests/test_support.h"

#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace testing_support {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp. mkdtemp rewrites the XXXXXX in place, which is
  // why the string's buffer is passed.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/fmat-test-XXXXXX";
  if (!mkdtemp(pattern.data()))
    throw std::runtime_error("mkdtemp failed");
  // The trailing slash lets callers append file names directly, e.g. path() + "out".
  path_ = pattern + "/";
}

// Every error is routed into ec, so the destructor never throws and a failed step only leaves
// files behind.
TempDir::~TempDir() {
  std::error_code ec;
  // Tests may leave folders without permissions behind; give them back before removing.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path_, std::filesystem::directory_options::skip_permission_denied, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Folders get owner rights back so remove_all can enter and empty them. Symlinks are skipped
    // so chmod never reaches outside the folder.
    if (it->is_directory(ec) && !it->is_symlink(ec))
      chmod(it->path().c_str(), 0700);
  }
  std::filesystem::remove_all(path_, ec);
}

// Returns the absolute file path, which tests can pass to fmat directly.
std::string TempDir::write(const std::string& relative, const std::string& content) const {
  const std::filesystem::path full = path_ + relative;
  std::filesystem::create_directories(full.parent_path());
  std::ofstream f(full, std::ios::binary);
  f << content;
  return full.string();
}

std::string TempDir::read(const std::string& relative) const {
  return readFile(path_ + relative);
}

std::string readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The schema path is relative to the source tree and the document path is absolute. Both are
// single-quoted for the shell, and any nonzero exit, including a failed import, fails the test.
void expectSchemaHolds(const std::string& schema, const std::string& document) {
  const std::string check =
      "/usr/bin/python3 -c 'import json, sys, jsonschema\n"
      "schema = json.load(open(sys.argv[1]))\n"
      "jsonschema.Draft202012Validator.check_schema(schema)\n"
      "jsonschema.Draft202012Validator(schema).validate(json.load(open(sys.argv[2])))'"
      " '" FMAT_SOURCE_DIR "/" +
      schema + "' '" + document + "'";
  EXPECT_EQ(std::system(check.c_str()), 0) << schema << " on " << document;
}

std::string sarifMultitool() {
  const char* tool = std::getenv("FMAT_SARIF_MULTITOOL");
  return tool != nullptr ? tool : "";
}

// The multitool writes its findings as a SARIF log. An empty results list in its first run means
// nothing at Error or Warning level. Console output is kept in validate.txt and shown only if the
// tool itself fails.
void expectMultitoolFindsNothing(const std::string& sarif) {
  TempDir out;
  const std::string log = out.path() + "validation.sarif";
  const std::string cmd = "'" + sarifMultitool() + "' validate --level \"Error;Warning\" -o '" +
                          log + "' '" + sarif + "' > '" + out.path() + "validate.txt' 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << readFile(out.path() + "validate.txt");
  const nlohmann::json results = nlohmann::json::parse(readFile(log))["runs"][0]["results"];
  EXPECT_TRUE(results.empty()) << results.dump(1);
}

namespace {

// Reads until end of file or an error, then closes the descriptor it was given.
std::string drain(int fd) {
  std::string text;
  char buf[65536];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0)
    text.append(buf, static_cast<size_t>(n));
  close(fd);
  return text;
}

// In the child: becomes the built fmat with `args`; status 121 if it cannot be started.
[[noreturn]] void execFmat(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  // execv takes non-const char*, and argv[0] is "fmat" whatever path FMAT_BINARY holds.
  static char name[] = "fmat";
  argv.push_back(name);
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(FMAT_BINARY, argv.data());
  // Reached only when execv fails. _exit skips the atexit handlers and stream flushes the child
  // inherited from the test process.
  _exit(121);
}

}  // namespace

RunResult runFmat(const std::vector<std::string>& args, const std::string& cwd) {
  RunOptions options;
  options.cwd = cwd;
  return runFmat(args, options);
}

// The scratch folder, and the output files with it, is removed when this call returns.
RunResult runFmat(const std::vector<std::string>& args, const RunOptions& options) {
  // Output goes to temporary files rather than pipes, so a large report cannot deadlock the test.
  TempDir scratch;
  const std::string outPath = scratch.path() + "out", errPath = scratch.path() + "err";
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    dup2(err, 2);
    // Closing happens after the redirection, so closing 1 or 2 leaves the matching result string
    // empty.
    for (const int fd : options.closedDescriptors)
      close(fd);
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0)
      _exit(120);
    if (options.addressSpaceLimit != 0) {
      // Soft and hard limits are equal, so the program cannot raise its own limit.
      const rlimit limit{options.addressSpaceLimit, options.addressSpaceLimit};
      if (setrlimit(RLIMIT_AS, &limit) != 0)
        _exit(122);
    }
    // The group first: once the user is switched, the group can no longer be.
    if (options.groupId >= 0 &&
        (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(options.groupId)) != 0))
      _exit(123);
    if (options.userId >= 0 && setuid(static_cast<uid_t>(options.userId)) != 0)
      _exit(124);
    // A pending alarm survives exec, and its default action ends the program.
    if (options.timeoutSeconds != 0)
      alarm(options.timeoutSeconds);
    execFmat(args);
  }
  // The parent reads the files only after the child has exited, so they are complete.
  int status = 0;
  waitpid(pid, &status, 0);
  RunResult r;
  r.out = drain(open(outPath.c_str(), O_RDONLY));
  r.err = drain(open(errPath.c_str(), O_RDONLY));
  // Casting to signed char turns 255 into -1 and 247 into -9, while the setup codes 120 to 124
  // stay positive. A signal gives 1000 plus its number.
  r.status =
      WIFEXITED(status) ? static_cast<signed char>(WEXITSTATUS(status)) : 1000 + WTERMSIG(status);
  return r;
}

TerminalRun runFmatOnTerminal(const std::vector<std::string>& args,
                              const TerminalOptions& options) {
  // Rows are fixed at 24; only the width varies per test.
  winsize size{};
  size.ws_row = 24;
  size.ws_col = options.columns;
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0)
    throw std::runtime_error("openpty failed");
  // Raw: the test sees exactly the bytes the program wrote, with no line-end translation.
  termios mode{};
  tcgetattr(slave, &mode);
  cfmakeraw(&mode);
  tcsetattr(slave, TCSANOW, &mode);
  int pipeEnds[2] = {-1, -1};
  // With the read end already closed, the program's writes to standard output hit a broken pipe.
  if (options.outputToClosedPipe) {
    if (pipe(pipeEnds) != 0)
      throw std::runtime_error("pipe failed");
    close(pipeEnds[0]);
  }
  const pid_t pid = fork();
  if (pid == 0) {
    close(master);
    // A new session whose controlling terminal is the slave, as in an interactive shell.
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(options.outputToClosedPipe ? pipeEnds[1] : slave, 1);
    dup2(slave, 2);
    // The slave is kept open if it happens to be one of descriptors 0 to 2 itself.
    if (slave > 2)
      close(slave);
    if (options.outputToClosedPipe)
      close(pipeEnds[1]);
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0)
      _exit(120);
    if (options.term)
      setenv("TERM", options.term, 1);
    else
      unsetenv("TERM");
    // A fixed 60-second alarm ends a hung program, so the read loop below terminates.
    alarm(60);
    execFmat(args);
  }
  // The parent must drop its slave copy, or reading the master would block after the child exits
  // instead of ending with EIO.
  close(slave);
  if (options.outputToClosedPipe)
    close(pipeEnds[1]);
  TerminalRun run;
  char buf[4096];
  // Reading ends with an error (EIO) once the program and its descendants closed the terminal.
  for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;)
    run.bytes.append(buf, static_cast<size_t>(n));
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  run.status =
      WIFEXITED(status) ? static_cast<signed char>(WEXITSTATUS(status)) : 1000 + WTERMSIG(status);
  return run;
}

}  // namespace testing_support
