// fmat over trees that a careless walk would hang on, crash on or lose files in: link cycles,
// special files, odd names, folders deeper than any path can name, huge lines and huge line counts.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "config/settings.h"
#include "engine/collect/language.h"
#include "engine/detect/search_state.h"
#include "platform/fs.h"
#include "tests/test_support.h"

namespace {

using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::TempDir;

// Longer than any search here may take; a walk caught in a cycle or a blocked open ends by it.
constexpr unsigned kTimeoutSeconds = 300;

// Ten lines that several files share, so that the report holds one group whose places are
// named by the odd file names.
const std::string kSharedFragment =
    "int shared(int a, int b) {\n"
    "  int total = 0;\n"
    "  for (int i = 0; i < a; ++i) {\n"
    "    total += i * b;\n"
    "    if (total > 1000) {\n"
    "      total -= 1000;\n"
    "    }\n"
    "  }\n"
    "  return total;\n"
    "}\n";

std::string uniqueText(const std::string& tag) {
  return "int " + tag + "_value = 1;\n";
}

void writeOrDie(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    ASSERT_GT(n, 0) << std::strerror(errno);
    done += static_cast<size_t>(n);
  }
}

// Writes `count` copies of `piece` without holding the whole file in memory.
void writeRepeated(const std::string& path, const std::string& head, const std::string& piece,
                   size_t count, const std::string& tail) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << path;
  writeOrDie(fd, head);
  std::string chunk;
  const size_t perChunk = std::max<size_t>(1, (1 << 20) / piece.size());
  for (size_t i = 0; i < perChunk; ++i)
    chunk += piece;
  for (size_t left = count; left > 0;) {
    const size_t n = std::min(left, perChunk);
    writeOrDie(fd, n == perChunk ? chunk : chunk.substr(0, n * piece.size()));
    left -= n;
  }
  writeOrDie(fd, tail);
  ::close(fd);
}

void bindSocket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path) << "socket path too long: " << path;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
      << std::strerror(errno);
  ::close(fd);
}

// Folders nested below `top` until the path is well past what the system can name, made one
// level at a time relative to the level above. Each level holds a file of its own. Returns the
// levels' full paths (each with its trailing '/'), deepest last.
std::vector<std::string> makeDeepNest(const std::string& top, const std::string& levelName) {
  std::vector<std::string> levels;
  int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY);
  EXPECT_GE(fd, 0);
  std::string path = top + "/";
  while (path.size() < 2 * platform::kMaxPath) {
    EXPECT_EQ(::mkdirat(fd, levelName.c_str(), 0755), 0) << std::strerror(errno);
    const int next = ::openat(fd, levelName.c_str(), O_RDONLY | O_DIRECTORY);
    EXPECT_GE(next, 0);
    ::close(fd);
    fd = next;
    path += levelName + "/";
    const std::string name = "f" + std::to_string(levels.size()) + ".c";
    const int file = ::openat(fd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(file, 0);
    writeOrDie(file, uniqueText("deep" + std::to_string(levels.size())));
    ::close(file);
    levels.push_back(path);
  }
  ::close(fd);
  return levels;
}

// Removes the folder `name` of the folder `parentFd` with everything in it, by file descriptors:
// below a nest deeper than a path can name, no path reaches the files.
void removeTreeAt(int parentFd, const char* name) {
  const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (fd < 0) {
    ::unlinkat(parentFd, name, 0);
    return;
  }
  DIR* folder = ::fdopendir(fd);
  if (folder == nullptr) {
    ::close(fd);
    return;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(folder)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      names.push_back(entry->d_name);
  }
  for (const std::string& n : names)
    removeTreeAt(::dirfd(folder), n.c_str());
  ::closedir(folder);
  ::unlinkat(parentFd, name, AT_REMOVEDIR);
}

// Removes a nest made by makeDeepNest when the test ends, before its TempDir (which walks by
// paths) tries to.
class DeepNestRemover {
 public:
  explicit DeepNestRemover(std::string path) : path_(std::move(path)) {}
  ~DeepNestRemover() { removeTreeAt(AT_FDCWD, path_.c_str()); }
  DeepNestRemover(const DeepNestRemover&) = delete;
  DeepNestRemover& operator=(const DeepNestRemover&) = delete;

 private:
  std::string path_;
};

// Counts how often `what` occurs in `text`.
size_t occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

TEST(HostileTreeTest, FullReportAccountsForEveryFile) {
  TempDir dir;
  const std::string t = dir.path() + "t/";

  // Odd names, three of them sharing a fragment.
  dir.write("t/code/with blank.c", uniqueText("blank") + kSharedFragment);
  dir.write("t/code/100%s%d%n.c", uniqueText("percent") + kSharedFragment);
  dir.write("t/code/new\nline.c", uniqueText("newline") + kSharedFragment);
  dir.write("t/code/caf\xe9\xff.c", uniqueText("high_bytes"));

  // A cycle of two folder links, and a link to the parent folder.
  dir.write("t/cycle/a/x.c", uniqueText("x"));
  dir.write("t/cycle/b/y.c", uniqueText("y"));
  ASSERT_EQ(::symlink("../b", (t + "cycle/a/to_b").c_str()), 0);
  ASSERT_EQ(::symlink("../a", (t + "cycle/b/to_a").c_str()), 0);
  dir.write("t/up/z.c", uniqueText("z"));
  ASSERT_EQ(::symlink("..", (t + "up/parent").c_str()), 0);

  // Names that are not regular files.
  dir.write("t/special/keep.c", uniqueText("keep"));
  ASSERT_EQ(::symlink("nowhere.c", (t + "special/dangling.c").c_str()), 0);
  ASSERT_EQ(::mkfifo((t + "special/fifo.c").c_str(), 0644), 0);
  bindSocket(t + "special/socket.c");

  // Sizes: one line of 10 MB (too long to be text), the same inside a comment (read to the end),
  // five million empty lines before one of code, nothing at all, and only comments.
  dir.write("t/big/empty.c", "");
  const size_t tenMegabytes = 10 << 20;
  writeRepeated(t + "big/long_line.c", "", "x = y; ", tenMegabytes / 7, "\n");
  writeRepeated(t + "big/long_comment.c", "/*", "x", tenMegabytes, "*/ int after_comment;\n");
  const size_t emptyLines = 5'000'000;
  writeRepeated(t + "big/many_lines.txt", "", "\n", emptyLines, "last line\n");
  dir.write("t/big/only_comments.c", "// one\n/* two\n   three */\n// four\n");

  // Deeper than a path can name: the levels whose path fits are searched, the rest cannot be
  // listed. The levels' names are long, so the last listable level's files still fit.
  dir.write("t/deep/top.c", uniqueText("top"));
  const DeepNestRemover remover(t + "deep");
  const std::vector<std::string> levels = makeDeepNest(t + "deep", std::string(200, 'd'));

  RunOptions options;
  options.timeoutSeconds = kTimeoutSeconds;
  const RunResult r = testing_support::runFmat({"-r", "-a", t}, options);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string& out = r.out;

  // Which levels of the nest the walk can reach: a folder is listed when its path, with the
  // trailing '/' and the terminating NUL, fits in the system's limit.
  size_t listable = 0;
  while (listable < levels.size() && levels[listable].size() + 1 <= platform::kMaxPath)
    ++listable;
  ASSERT_GT(listable, 5u);
  // The first level too deep to name is the one folder the walk tried and could not read.
  // Then, after the report, what was not searched: the special files and the dangling link among
  // the unreadable ones.
  EXPECT_EQ(r.err, "fmat: cannot read folder \"" + levels[listable] +
                       "\": File name too long\n"
                       "fmat: 6 files not searched: 2 with the same name as an earlier file (add "
                       "-d), 1 with a line over 3,200 bytes, 3 unreadable (not a regular file 2, "
                       "No such file or directory 1)\n");
  ASSERT_LT(listable, levels.size());
  // A level's file path is at most a few bytes longer than its folder's; none is on the edge.
  ASSERT_LT(levels[listable - 1].size() + 8, platform::kMaxPath);

  const std::vector<std::string> excluded = {
      t + "big/long_line.c - binary (non-text)",
      // Comments leave no counted line, so its content is that of the 0-byte file read before.
      t + "big/only_comments.c - copy of " + t + "big/empty.c",
      // Each folder of the cycle is reached once more through the other's link.
      t + "cycle/b/to_a/x.c - same name as " + t + "cycle/a/x.c",
      t + "cycle/b/y.c - same name as " + t + "cycle/a/to_b/y.c",
      t + "special/dangling.c - can't open",
      t + "special/fifo.c - can't open",
      t + "special/socket.c - can't open",
  };
  for (const std::string& line : excluded)
    EXPECT_EQ(occurrences(out, "Excluded file " + line + "\r\n"), 1u) << line;
  EXPECT_EQ(occurrences(out, "Excluded file "), excluded.size()) << out;

  // big: empty, long_comment, many_lines; code: 4; cycle: x, y (via a/to_b); deep: top.c and one
  // file per listable level; special: keep; up: z.
  const size_t read = 3 + 4 + 2 + 1 + listable + 1 + 1;
  const size_t examined = read + excluded.size();
  // t, big, code, cycle, cycle/a, cycle/a/to_b, cycle/b, cycle/b/to_a, deep, special, up, the
  // listable levels and the first level that cannot be listed. Links that lead back onto the
  // folders being walked are not entered.
  const size_t folders = 11 + listable + 1;
  // The last line number of each file read: none in the empty file, the comment file's code on
  // line 1, many_lines' last line after its empty ones, eleven lines in each of the three files
  // that share a fragment, one line in every other file.
  const size_t lines = 0 + 1 + (emptyLines + 1) + 3 * 11 + 1 + 2 + (1 + listable) + 1 + 1;
  const std::string summary = "Examined " + std::to_string(examined) + " files in " +
                              std::to_string(folders) + " folders. " +
                              std::to_string(excluded.size()) + " files excluded. \r\n" +
                              std::to_string(lines) + " lines processed in " +
                              std::to_string(read) + " files. Found 2 similar fragments.\r\n";
  EXPECT_NE(out.find(summary), std::string::npos) << out.substr(0, 2000);
  EXPECT_NE(out.find("Base directory \"" + t + "\"."), std::string::npos);

  // The group names the odd files byte for byte: a '%' is text, not a format.
  for (const char* place : {"code/100%s%d%n.c, line(s) 2", "code/new\nline.c, line(s) 2",
                            "code/with blank.c, line(s) 2"}) {
    EXPECT_NE(out.find(place), std::string::npos) << place;
  }
  // The full report quotes the whole fragment, and the report is complete.
  EXPECT_NE(out.find("0010 }\n"), std::string::npos);
  EXPECT_TRUE(out.ends_with("\r\n")) << out.substr(out.size() - std::min<size_t>(out.size(), 200));
}

// The id of user `nobody`, or -1 when there is none.
int nobodyId(int& group) {
  const passwd* pw = ::getpwnam("nobody");
  if (pw == nullptr)
    return -1;
  group = static_cast<int>(pw->pw_gid);
  return static_cast<int>(pw->pw_uid);
}

// True when user `uid` may run the built program (its build folder may be private to root).
bool mayRun(int uid, int gid) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const bool ok = ::setgid(static_cast<gid_t>(gid)) == 0 &&
                    ::setuid(static_cast<uid_t>(uid)) == 0 && ::access(FMAT_BINARY, X_OK) == 0;
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(HostileTreeTest, FolderThatCannotBeListedIsPassedOver) {
  RunOptions options;
  options.timeoutSeconds = kTimeoutSeconds;
  if (::geteuid() == 0) {
    // Root reads every folder whatever its mode; only another user sees the lock.
    int group = -1;
    const int user = nobodyId(group);
    if (user < 0)
      GTEST_SKIP() << "running as root and there is no user nobody to run the program as";
    if (!mayRun(user, group))
      GTEST_SKIP() << "user nobody cannot run " << FMAT_BINARY;
    options.userId = user;
    options.groupId = group;
  }
  TempDir dir;
  dir.write("t/a.c", uniqueText("a"));
  dir.write("t/locked/b.c", uniqueText("b"));
  dir.write("t/z/c.c", uniqueText("c"));
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod((dir.path() + "t/locked").c_str(), 0), 0);

  const RunResult r = testing_support::runFmat({"-r", "-a", dir.path() + "t"}, options);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Examined 2 files in 3 folders. 0 files excluded. \r\n"
                       "2 lines processed in 2 files. Found 0 similar fragments.\r\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("b.c"), std::string::npos);
  EXPECT_EQ(r.err, "fmat: cannot read folder \"" + dir.path() + "t/locked/\": Permission denied\n");
}

// A file can vanish after its folder was listed and before it is read; a run cannot be timed to
// hit that gap from outside, so the walk's two steps are taken here one at a time.
TEST(HostileTreeTest, FileDeletedAfterListingIsExcludedAndKeepsItsName) {
  TempDir dir;
  dir.write("d/gone.c", uniqueText("gone"));
  dir.write("e/GONE.C", uniqueText("other"));
  const std::string d = dir.path() + "d/";
  std::vector<platform::FolderEntry> entries;
  ASSERT_TRUE(platform::listFolder(d, "*", entries));
  ASSERT_EQ(::unlink((d + "gone.c").c_str()), 0);

  SearchState searchState;
  Reporter& reporter = searchState.reporter;
  reporter.resetRunState();
  Settings settings;
  settings.reset();
  for (const platform::FolderEntry& entry : entries) {
    if (!entry.isFolder)
      examineFile(settings, searchState, nullptr, d, entry.name);
  }
  examineFile(settings, searchState, nullptr, dir.path() + "e/", "GONE.C");

  EXPECT_EQ(reporter.examinedCount, 2);
  EXPECT_EQ(reporter.excludedList, "Excluded file " + d + "gone.c - can't open\r\n" +
                                       "Excluded file " + dir.path() + "e/GONE.C - same name as " +
                                       d + "gone.c\r\n");
  // The vanished file keeps its place in the list, as any unreadable file does.
  ASSERT_EQ(searchState.fileList.size(), 1u);
  EXPECT_EQ(searchState.fileList[0].path, d + "gone.c");
}

}  // namespace
