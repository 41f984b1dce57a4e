/*
 * Checks the platform file-system layer: wildcard matching and lexical path normalisation through
 * tables of cases, then folder listing, link following and file identity against real entries made
 * in a fresh temporary folder for each test. The fixture tests build every path as root plus a
 * name, so root is used as a folder path ending in '/'. SCOPED_TRACE names the failing row of a
 * table without stopping the others.
 */
#include "platform/fs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/test_support.h"

namespace platform {
namespace {

namespace stdfs = std::filesystem;

// A folder of its own under the system's temporary folder, removed with everything in it.
class FsFolderTest : public ::testing::Test {
 protected:
  // Writes the name and a newline; the temporary stream is closed at the end of the statement, so
  // the file is complete before the test lists or opens it.
  void makeFile(const std::string& name) { std::ofstream(root + name) << name << "\n"; }

  // Must stay declared before root: members are initialised in declaration order, and root reads
  // dir.path().
  testing_support::TempDir dir;
  const std::string root = dir.path();
};

std::vector<std::string> names(const std::vector<FolderEntry>& entries) {
  std::vector<std::string> result;
  for (const FolderEntry& entry : entries)
    result.push_back(entry.name);
  return result;
}

TEST(FsWildcard, MatchesStarAndQuestionMarkOnly) {
  struct Row {
    const char* name;
    std::string pattern;
    std::string text;
    bool match;
  };
  // Trace of "a*b*c" on "aXbYbZc": after 'a', the first star takes X when 'b' fails on it, then
  // 'b' matches; the second star takes Y, b and Z one at a time until 'c' meets 'c'. Only 'A' to
  // 'Z' are folded, so differing bytes above 127 stay different.
  const Row rows[] = {
      {"star matches everything", "*", "main.cpp", true},
      {"star matches nothing", "*", "", true},
      {"empty pattern matches only empty", "", "a", false},
      {"extension", "*.cpp", "main.cpp", true},
      {"extension case-insensitive", "*.cpp", "MAIN.CpP", true},
      {"star-dot-star needs a dot", "*.*", "Makefile", false},
      {"question mark takes one byte", "a?c", "abc", true},
      {"question mark needs a byte", "a?c", "ac", false},
      {"question mark at the end", "ab?", "ab", false},
      {"backtracking over several stars", "a*b*c", "aXbYbZc", true},
      {"star must be followed by the rest", "a*b", "aXbY", false},
      {"stars in a row", "**x", "yyx", true},
      {"trailing stars", "abc**", "abc", true},
      {"brackets are literal", "[ab].h", "[ab].h", true},
      {"brackets are no set", "[ab].h", "a.h", false},
      {"backslash is literal", "a\\*", "a\\b", true},
      {"bytes above 127 compared as they are", "\xc4.txt", "\xe4.txt", false},
      {"bytes above 127 match themselves", "*\xe9*", "caf\xe9.txt", true},
      {"plain name", "util.h", "UTIL.H", true},
      {"plain name is not a prefix", "util.h", "util.hpp", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(wildcardMatch(row.pattern, row.text), row.match);
  }
}

TEST(FsFullPath, NormalisesTheTextWithoutTouchingTheDisk) {
  struct Row {
    const char* name;
    std::string path;
    std::string expected;
  };
  // For "/../../a", each ".." at "/" changes nothing, "a" gives "/a/", and its last '/' goes
  // because the path did not end in one; "/a/.." leaves "/", which is never shortened. Only the
  // whole components "." and ".." are special.
  const Row rows[] = {
      {"absolute stays", "/a/b", "/a/b"},
      {"trailing slash kept", "/a/b/", "/a/b/"},
      {"repeated slashes collapse", "//a///b//", "/a/b/"},
      {"dot dropped", "/a/./b/.", "/a/b"},
      {"dot-dot removes the component before", "/a/b/../c", "/a/c"},
      {"never above the root", "/../../a", "/a"},
      {"root", "/", "/"},
      {"root by dot-dot", "/a/..", "/"},
      {"pattern kept as text", "/a/*.cpp", "/a/*.cpp"},
      {"names that only look like dots", "/a/.../..b", "/a/.../..b"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string out;
    ASSERT_TRUE(fullPath(row.path, out));
    EXPECT_EQ(out, row.expected);
  }
}

TEST(FsFullPath, ResolvesRelativePathsAgainstTheCurrentFolder) {
  const std::string current = stdfs::current_path().string();
  const std::string parent = stdfs::current_path().parent_path().string();
  std::string out;
  ASSERT_TRUE(fullPath("src/*.h", out));
  EXPECT_EQ(out, current + "/src/*.h");
  ASSERT_TRUE(fullPath(".", out));
  EXPECT_EQ(out, current);
  ASSERT_TRUE(fullPath("../x/", out));
  // When the parent is the root, plain concatenation would give "//x/", so the expected text
  // starts from an empty prefix instead.
  EXPECT_EQ(out, (parent == "/" ? "" : parent) + "/x/");
}

TEST(FsFullPath, RefusesEmptyAndTooLongPaths) {
  std::string out = "unchanged";
  EXPECT_FALSE(fullPath("", out));
  // The longest accepted form leaves room for the NUL.
  const std::string longest = "/" + std::string(kMaxPath - 2, 'a');
  // Worked bound: "/" plus 4094 letters is 4095 bytes, and 4095 plus the NUL equals kMaxPath, so
  // it fits; one letter more needs 4097 and is refused.
  ASSERT_TRUE(fullPath(longest, out));
  EXPECT_EQ(out.size(), kMaxPath - 1);
  out = "unchanged";
  EXPECT_FALSE(fullPath(longest + "b", out));
  // out is assigned only on success, so a refusal leaves it as it was.
  EXPECT_EQ(out, "unchanged");
  // The bound applies to the normalised form, not to what was written.
  EXPECT_TRUE(fullPath("/x/.." + longest, out));
}

// Byte-wise order puts '.' before 'B', 'Z' before '_', '_' before 'a', 'b' before '~', and the
// 0xE9 byte last, because std::string compares chars as unsigned char.
TEST_F(FsFolderTest, ListsMatchingEntriesSortedByteWise) {
  for (const char* name : {"b.cpp", "B.h", "a.CPP", "_x.cpp", "\xe9.cpp", "~.txt"})
    makeFile(name);
  stdfs::create_directory(root + "Zsub.cpp");

  std::vector<FolderEntry> entries;
  ASSERT_TRUE(listFolder(root, "*", entries));
  EXPECT_EQ(names(entries), (std::vector<std::string>{".", "..", "B.h", "Zsub.cpp", "_x.cpp",
                                                      "a.CPP", "b.cpp", "~.txt", "\xe9.cpp"}));

  // The pattern looks at names only, so the folder "Zsub.cpp" is kept, "a.CPP" matches without
  // regard to case, and "." and ".." drop out.
  ASSERT_TRUE(listFolder(root, "*.cpp", entries));
  EXPECT_EQ(names(entries),
            (std::vector<std::string>{"Zsub.cpp", "_x.cpp", "a.CPP", "b.cpp", "\xe9.cpp"}));
  EXPECT_TRUE(entries[0].isFolder);
  EXPECT_FALSE(entries[1].isFolder);

  // A folder without its trailing '/' is listed the same way.
  ASSERT_TRUE(listFolder(root.substr(0, root.size() - 1), "b*", entries));
  EXPECT_EQ(names(entries), (std::vector<std::string>{"B.h", "b.cpp"}));
}

TEST_F(FsFolderTest, TellsFoldersFromOtherEntriesFollowingLinks) {
  makeFile("file");
  stdfs::create_directory(root + "dir");
  stdfs::create_directory_symlink(root + "dir", root + "linkToDir");
  stdfs::create_symlink(root + "file", root + "linkToFile");
  stdfs::create_symlink(root + "nowhere", root + "dangling");
  ASSERT_EQ(::mkfifo((root + "fifo").c_str(), 0600), 0);

  std::vector<FolderEntry> entries;
  // Links are judged by their targets: linkToDir counts as a folder, while the dangling link,
  // whose stat fails, counts as none, like the FIFO.
  ASSERT_TRUE(listFolder(root, "*", entries));
  std::vector<std::pair<std::string, bool>> kinds;
  for (const FolderEntry& entry : entries)
    kinds.emplace_back(entry.name, entry.isFolder);
  EXPECT_EQ(kinds, (std::vector<std::pair<std::string, bool>>{{".", true},
                                                              {"..", true},
                                                              {"dangling", false},
                                                              {"dir", true},
                                                              {"fifo", false},
                                                              {"file", false},
                                                              {"linkToDir", true},
                                                              {"linkToFile", false}}));

  EXPECT_TRUE(isFolder(root + "linkToDir"));
  EXPECT_FALSE(isFolder(root + "file"));
  EXPECT_FALSE(isFolder(root + "missing"));
  EXPECT_TRUE(isRegularFile(root + "file"));
  EXPECT_TRUE(isRegularFile(root + "linkToFile"));
  EXPECT_FALSE(isRegularFile(root + "fifo"));
  EXPECT_FALSE(isRegularFile(root + "dir"));
  EXPECT_FALSE(isRegularFile(root + "dangling"));
}

TEST_F(FsFolderTest, FolderIdIsTheSameThroughALink) {
  stdfs::create_directory(root + "dir");
  stdfs::create_directory(root + "other");
  stdfs::create_directory_symlink(root + "dir", root + "link");
  FileId dir, link, other;
  ASSERT_TRUE(folderId(root + "dir", dir));
  // The trailing '/' on the link still reaches the same folder, so device and inode agree with the
  // direct path.
  ASSERT_TRUE(folderId(root + "link/", link));
  ASSERT_TRUE(folderId(root + "other", other));
  EXPECT_EQ(dir, link);
  EXPECT_FALSE(dir == other);
  makeFile("file");
  EXPECT_FALSE(folderId(root + "file", dir));
  EXPECT_FALSE(folderId(root + "missing", dir));

  // Files: the same through a link, and the same as the open descriptor's.
  stdfs::create_symlink(root + "file", root + "fileLink");
  FileId file, fileLink, open;
  ASSERT_TRUE(fileId(root + "file", file));
  ASSERT_TRUE(fileId(root + "fileLink", fileLink));
  EXPECT_EQ(file, fileLink);
  EXPECT_FALSE(fileId(root + "dir", other));
  const int fd = ::open((root + "file").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(openFileId(fd, open));
  ::close(fd);
  EXPECT_EQ(open, file);
  // Once closed, fstat fails on the descriptor, so no identity is given.
  EXPECT_FALSE(openFileId(fd, open));
}

TEST_F(FsFolderTest, FailsOnAFolderThatCannotBeListed) {
  // Both outputs start stale, to show that entries is cleared even when listing fails and that
  // failure is overwritten with an empty reason.
  std::vector<FolderEntry> entries{{"stale", false}};
  std::string failure = "stale";
  // Nothing there is not a failure worth a reason.
  EXPECT_FALSE(listFolder(root + "missing/", "*", entries, &failure));
  EXPECT_TRUE(entries.empty());
  EXPECT_EQ(failure, "");
  makeFile("file");
  // A regular file followed by '/' makes opendir fail with ENOTDIR, which also counts as nothing
  // there.
  EXPECT_FALSE(listFolder(root + "file/", "*", entries, &failure));
  EXPECT_EQ(failure, "");

  if (::geteuid() == 0)
    GTEST_SKIP() << "permissions do not apply to root";
  stdfs::create_directory(root + "locked");
  // Mode 0 makes opendir fail with EACCES, whose strerror text is the expected reason; the mode is
  // set back to 0700 afterwards so the folder can be removed with the rest.
  ASSERT_EQ(::chmod((root + "locked").c_str(), 0), 0);
  EXPECT_FALSE(listFolder(root + "locked/", "*", entries, &failure));
  EXPECT_EQ(failure, "Permission denied");
  ::chmod((root + "locked").c_str(), 0700);
}

}  // namespace
}  // namespace platform
