#include "engine/collect/file_scanner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/detect/search_state.h"
#include "engine/report/fatal_error.h"
#include "tests/test_support.h"

namespace {

namespace stdfs = std::filesystem;
using Paths = std::vector<std::string>;

// Keeps what the walk tells the user, and stands for a report written into a file.
class RecordingTarget : public ReportTarget {
 public:
  void write(std::string_view) override {}
  void warn(const std::string& message) override { warnings.push_back(message); }
  bool reportFileId(platform::FileId& id) override {
    id = reportFile;
    return hasReportFile;
  }

  Paths warnings;
  platform::FileId reportFile;
  bool hasReportFile = false;
};

// Builds small trees in a temporary folder and runs the walk over them. Each file holds a line
// with its own path, so no file is dropped as a copy of another unless a test means it to be.
class FileScannerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    searchState.clear();
    searchState.reporter.resetRunState();
    searchState.reporter.target = &target;
  }

  void TearDown() override {
    searchState.reporter.target = nullptr;
    searchState.clear();
    searchState.reporter.resetRunState();
    // A folder left without permissions could not be emptied.
    for (const std::string& folder : lockedFolders)
      ::chmod(folder.c_str(), 0700);
  }

  void makeFile(const std::string& path, const std::string& text) {
    stdfs::create_directories(stdfs::path(root + path).parent_path());
    std::ofstream(root + path, std::ios::binary) << text;
  }
  void makeFile(const std::string& path) { makeFile(path, "line of " + path + "\n"); }
  void makeFolder(const std::string& path) { stdfs::create_directories(root + path); }
  void makeLink(const std::string& target, const std::string& path) {
    stdfs::create_symlink(target, root + path);
  }
  void makeFifo(const std::string& path) { ASSERT_EQ(::mkfifo((root + path).c_str(), 0600), 0); }
  void lockFolder(const std::string& path) {
    lockedFolders.push_back(root + path);
    ASSERT_EQ(::chmod((root + path).c_str(), 0), 0);
  }

  // Runs one search over `paths` (relative to the root unless absolute).
  void scan(const Paths& paths) {
    target.warnings.clear();
    searchState.clear();
    searchState.reporter.resetRunState();
    settings.searchPaths.clear();
    for (const std::string& path : paths) {
      settings.searchPaths.push_back(path.starts_with('/') ? path : root + path);
    }
    FileScanner scanner(settings, searchState);
  }

  // The accepted files, relative to the root.
  Paths found() const {
    Paths paths;
    for (const FileDetails& file : searchState.fileList)
      paths.push_back(relative(file.path));
    return paths;
  }

  std::string relative(const std::string& path) const {
    return path.starts_with(root) ? path.substr(root.size()) : "outside: " + path;
  }

  // The excluded-file list with the root taken out of every path.
  std::string excluded() const {
    std::string text = searchState.reporter.excludedList;
    for (size_t at; (at = text.find(root)) != std::string::npos;)
      text.erase(at, root.size());
    return text;
  }

  // How often each folder's file pass was asked for.
  std::map<std::string, size_t> requests() const {
    std::map<std::string, size_t> counts;
    for (const auto& [folder, patterns] : searchState.scannedFolders)
      counts[folder] = patterns.size();
    return counts;
  }

  testing_support::TempDir dir;
  const std::string root = dir.path();
  SearchState searchState;
  Settings settings;
  Paths lockedFolders;
  RecordingTarget target;
};

TEST_F(FileScannerTest, VisitsEachSubtreeBeforeItsFoldersOwnFiles) {
  // Made out of order, so that the walk's own sorting shows.
  makeFile("D/S2/k1.txt");
  makeFile("D/S1/T1/h1.txt");
  makeFile("D/S1/g1.txt");
  makeFile("D/f1.txt");
  settings.recurse = 1;
  settings.matchLines = 11;
  scan({"D"});
  EXPECT_EQ(found(), (Paths{"D/f1.txt", "D/S1/T1/h1.txt", "D/S1/g1.txt", "D/S2/k1.txt"}));
  EXPECT_EQ(searchState.reporter.foldersScanned, 4);
  EXPECT_EQ(searchState.reporter.examinedCount, 4);

  settings.recurse = 0;
  scan({"D"});
  EXPECT_EQ(found(), Paths{"D/f1.txt"});
  EXPECT_EQ(searchState.reporter.foldersScanned, 1);
}

TEST_F(FileScannerTest, FolderIsTheSameHoweverItIsWritten) {
  makeFile("D/a.txt");
  makeFile("D/b.txt");
  makeFile("D/S/c.txt");
  for (const char* spelling : {"D", "D/", "D//", "D/.", "D/./", "D/S/.."}) {
    SCOPED_TRACE(spelling);
    scan({spelling});
    EXPECT_EQ(found(), (Paths{"D/a.txt", "D/b.txt"}));
    EXPECT_EQ(requests(), (std::map<std::string, size_t>{{root + "D/", 1}}));
  }
}

TEST_F(FileScannerTest, RelativePathIsTakenFromTheCurrentFolder) {
  makeFile("D/a.txt");
  makeFile("D/S/b.txt");
  const stdfs::path saved = stdfs::current_path();
  stdfs::current_path(root + "D/S");
  settings.recurse = 1;
  settings.searchPaths = {"..", "../S/../*.txt"};
  { FileScanner scanner(settings, searchState); }
  stdfs::current_path(saved);
  EXPECT_EQ(found(), (Paths{"D/a.txt", "D/S/b.txt"}));
}

TEST_F(FileScannerTest, PatternsApplyToFilesOnly) {
  makeFile("D/a.txt");
  makeFile("D/a.cpp");
  makeFile("D/b.TXT");
  makeFile("D/S/c.txt");
  makeFile("D/S/c.h");
  makeFile("D/x.txt.d/d.txt");
  settings.recurse = 1;
  scan({"D/*.txt"});
  EXPECT_EQ(found(), (Paths{"D/a.txt", "D/b.TXT", "D/S/c.txt", "D/x.txt.d/d.txt"}));
}

TEST_F(FileScannerTest, SingleFileWithRecurseFindsItsNamesakesBelow) {
  makeFile("D/a.txt");
  makeFile("D/b.txt");
  makeFile("D/S/a.txt");
  makeFile("D/S/c.txt");
  makeFile("D/S/T/A.TXT");
  settings.excludeSameNameFiles = 0;
  settings.recurse = 1;
  scan({"D/a.txt"});
  EXPECT_EQ(found(), (Paths{"D/a.txt", "D/S/T/A.TXT", "D/S/a.txt"}));

  settings.recurse = 0;
  scan({"D/a.txt"});
  EXPECT_EQ(found(), Paths{"D/a.txt"});
}

TEST_F(FileScannerTest, LaterRequestsForAFolderTakeOnlyFilesNotYetExamined) {
  makeFile("D/a.cpp");
  makeFile("D/a.h");
  makeFile("D/b.h");
  makeFile("T/util.h");
  makeFile("T/lib/A.java");
  makeFile("T/lib/b.h");
  struct Row {
    Paths paths;
    uint8_t recurse;
    Paths found;
  };
  const Row rows[] = {
      {{"D/*.cpp", "D/*.h"}, 0, {"D/a.cpp", "D/a.h", "D/b.h"}},
      // What the shell makes of D/*.h.
      {{"D/a.h", "D/b.h"}, 0, {"D/a.h", "D/b.h"}},
      {{"D", "D/b.h", "D/*"}, 0, {"D/a.cpp", "D/a.h", "D/b.h"}},
      {{"D/*.h", "D"}, 0, {"D/a.h", "D/b.h", "D/a.cpp"}},
      // The recursive walk of the first path already asked for T/lib with "util.h".
      {{"T/util.h", "T/lib/*.java"}, 1, {"T/util.h", "T/lib/A.java"}},
      {{"T", "T/lib/b.h"}, 1, {"T/util.h", "T/lib/A.java", "T/lib/b.h"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.paths.front() + " " + row.paths.back());
    settings.recurse = row.recurse;
    settings.excludeSameNameFiles = 0;
    scan(row.paths);
    EXPECT_EQ(found(), row.found);
    // A file read twice would be listed as a copy of itself.
    EXPECT_EQ(excluded(), "");
    EXPECT_EQ(searchState.reporter.examinedCount, static_cast<int32_t>(row.found.size()));
    EXPECT_EQ(searchState.reporter.foldersScanned, row.recurse ? 2 : 1);
    EXPECT_EQ(target.warnings, Paths{});
  }
  EXPECT_EQ(searchState.scannedFolders.at(root + "T/lib/"), (Paths{"*", "b.h"}));
}

TEST_F(FileScannerTest, TheReportFileIsNeverSearched) {
  makeFile("D/a.txt");
  makeFile("D/report.txt", "half a report\n");
  makeFile("D/S/b.txt");
  makeLink(root + "D/report.txt", "D/S/link.txt");
  ASSERT_TRUE(platform::fileId(root + "D/report.txt", target.reportFile));
  target.hasReportFile = true;
  settings.recurse = 1;
  scan({"D"});
  EXPECT_EQ(found(), (Paths{"D/a.txt", "D/S/b.txt"}));
  EXPECT_EQ(excluded(), "");
  EXPECT_EQ(searchState.reporter.examinedCount, 2);
  // Named on its own, it is still not searched, and was found, so nothing to warn about.
  scan({"D/report.txt"});
  EXPECT_EQ(found(), Paths{});
  EXPECT_EQ(searchState.reporter.examinedCount, 0);
  EXPECT_EQ(target.warnings, Paths{});
}

TEST_F(FileScannerTest, OverlappingPathsReadNoFileTwice) {
  makeFile("D/a.txt");
  makeFile("D/S/b.txt");
  makeFile("D/S/T/c.txt");
  settings.recurse = 1;
  scan({"D/S", "D"});
  EXPECT_EQ(found(), (Paths{"D/S/b.txt", "D/S/T/c.txt", "D/a.txt"}));
  EXPECT_EQ(excluded(), "");
  EXPECT_EQ(searchState.reporter.foldersScanned, 3);
  EXPECT_EQ(requests(), (std::map<std::string, size_t>{
                            {root + "D/", 1}, {root + "D/S/", 2}, {root + "D/S/T/", 2}}));
}

TEST_F(FileScannerTest, FolderKeysAreCaseSensitive) {
  makeFile("Src/a.txt");
  makeFile("src/b.txt");
  scan({"Src", "src"});
  EXPECT_EQ(found(), (Paths{"Src/a.txt", "src/b.txt"}));
  EXPECT_EQ(searchState.reporter.foldersScanned, 2);
}

TEST_F(FileScannerTest, PathThatNamesNothingFindsNothingAndSaysSo) {
  makeFile("D/a.txt");
  makeFolder("E");
  struct Row {
    const char* path;
    uint8_t recurse;
  };
  // A path ending in '/' that names no folder leaves an empty pattern.
  const Row rows[] = {{"missing", 0},  {"missing/x.txt", 0}, {"missing/x.txt", 1}, {"missing/", 0},
                      {"missing/", 1}, {"D/none*.txt", 1},   {"D/a.txt/", 0},      {"D/a.txt/", 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.path) + (row.recurse ? " recursive" : ""));
    settings.recurse = row.recurse;
    scan({row.path});
    EXPECT_TRUE(searchState.fileList.empty());
    EXPECT_EQ(searchState.reporter.examinedCount, 0);
    EXPECT_EQ(searchState.reporter.excludedList, "");
    EXPECT_EQ(searchState.reporter.foldersScanned, 1);
    EXPECT_EQ(target.warnings, Paths{"nothing found at \"" + root + row.path + "\""});
  }
  // An empty folder is not a mistake.
  scan({"E"});
  EXPECT_EQ(target.warnings, Paths{});
}

TEST_F(FileScannerTest, FollowsLinksButEndsCycles) {
  makeFile("D/a.txt");
  makeFile("D/S/b.txt");
  makeLink("..", "D/S/up");
  makeLink(".", "D/S/self");
  makeFile("E/e.txt");
  makeLink(root + "E", "D/L");
  makeLink(root + "D", "E/back");
  settings.recurse = 1;
  scan({"D"});
  // Every file once: reading one twice would list the second reading as a copy.
  EXPECT_EQ(found(), (Paths{"D/a.txt", "D/L/e.txt", "D/S/b.txt"}));
  EXPECT_EQ(excluded(), "");
  EXPECT_EQ(searchState.reporter.foldersScanned, 3);
}

TEST_F(FileScannerTest, LinkedFolderReachedTwiceOffThePathIsWalkedTwice) {
  // Only the folders on the way down stop the walk; a folder reached again elsewhere is searched
  // again, and its files are then copies.
  makeFile("E/e.txt");
  makeFolder("D");
  makeLink(root + "E", "D/L1");
  makeLink(root + "E", "D/L2");
  settings.excludeSameNameFiles = 0;
  settings.recurse = 1;
  scan({"D"});
  EXPECT_EQ(found(), Paths{"D/L1/e.txt"});
  EXPECT_EQ(excluded(), "Excluded file D/L2/e.txt - copy of D/L1/e.txt\r\n");
}

TEST_F(FileScannerTest, SpecialFilesAreListedButNeverOpened) {
  makeFile("D/a.txt");
  makeFifo("D/pipe.txt");
  makeFifo("D/pipe");
  makeLink("nowhere", "D/dead.txt");
  settings.recurse = 1;
  // Reading a FIFO would wait for a writer forever; end the test program instead of hanging.
  ::alarm(60);
  scan({"D"});
  ::alarm(0);
  EXPECT_EQ(found(), (Paths{"D/a.txt", "D/dead.txt", "D/pipe.txt"}));
  EXPECT_EQ(excluded(),
            "Excluded file D/dead.txt - can't open\r\n"
            "Excluded file D/pipe - extension unknown\r\n"
            "Excluded file D/pipe.txt - can't open\r\n");
  EXPECT_EQ(searchState.reporter.examinedCount, 4);
}

TEST_F(FileScannerTest, ExclusionsAreListedInTheOrderFound) {
  makeFile("D/a.zzz");
  makeFile("D/b.txt", "shared text\n");
  makeFile("D/c.txt", "shared text\n");
  makeFile("D/d.txt", "text\x01 binary\n");
  makeFifo("D/e.txt");
  makeFile("D/S/B.TXT");
  settings.recurse = 1;
  ::alarm(60);
  scan({"D"});
  ::alarm(0);
  EXPECT_EQ(excluded(),
            "Excluded file D/a.zzz - extension unknown\r\n"
            "Excluded file D/c.txt - copy of D/b.txt\r\n"
            "Excluded file D/d.txt - binary (non-text)\r\n"
            "Excluded file D/e.txt - can't open\r\n"
            "Excluded file D/S/B.TXT - same name as D/b.txt\r\n");
  EXPECT_EQ(searchState.reporter.excludedCount, 5);
  EXPECT_EQ(searchState.reporter.examinedCount, 6);
  EXPECT_EQ(found(), (Paths{"D/b.txt", "D/d.txt", "D/e.txt"}));
}

TEST_F(FileScannerTest, UnusualNamesArePassedAsTheyAre) {
  const std::string folder = "sp ace %d\xff";
  const Paths names = {"%s%n.txt", "100%.txt", "a  b.txt", "caf\xe9.txt", "\xe4\xf6.txt"};
  for (const std::string& name : names)
    makeFile(folder + "/" + name);
  settings.recurse = 1;
  scan({folder});
  Paths expected;
  for (const std::string& name : names)
    expected.push_back(folder + "/" + name);
  EXPECT_EQ(found(), expected);
  EXPECT_EQ(searchState.fileList.back().name, "\xe4\xf6.txt");
}

TEST_F(FileScannerTest, FolderNameEndingInBackslashKeepsItsFiles) {
  makeFile("D/odd\\/x.txt");
  settings.recurse = 1;
  scan({"D"});
  EXPECT_EQ(found(), Paths{"D/odd\\/x.txt"});
  scan({"D/odd\\"});
  EXPECT_EQ(found(), Paths{"D/odd\\/x.txt"});
}

TEST_F(FileScannerTest, FolderThatCannotBeListedIsPassedOver) {
  if (::geteuid() == 0)
    GTEST_SKIP() << "permissions do not apply to root";
  makeFile("D/a.txt");
  makeFile("D/locked/x.txt");
  makeFile("D/z/y.txt");
  lockFolder("D/locked");
  settings.recurse = 1;
  scan({"D"});
  EXPECT_EQ(found(), (Paths{"D/a.txt", "D/z/y.txt"}));
  EXPECT_EQ(excluded(), "");
  EXPECT_EQ(searchState.reporter.foldersScanned, 3);
  EXPECT_EQ(target.warnings,
            Paths{"cannot read folder \"" + root + "D/locked/\": Permission denied"});
  // Said once, though both passes and a second search path list it; and no "nothing found".
  scan({"D/locked", "D/locked/x.txt"});
  EXPECT_EQ(target.warnings,
            Paths{"cannot read folder \"" + root + "D/locked/\": Permission denied"});
}

// Cancels as soon as the first file has been accepted, the way a Cancel button pressed during a
// search reaches the walk.
class CancelAfterFirstFile : public ReportTarget {
 public:
  explicit CancelAfterFirstFile(SearchState& state) : state(state) {}
  void write(std::string_view) override {}
  void processEvents() override {
    if (!state.fileList.empty())
      state.reporter.cancelled = true;
  }
  SearchState& state;
};

TEST_F(FileScannerTest, CancellationStopsBeforeTheNextEntry) {
  makeFile("D/a.txt");
  makeFile("D/b.txt");
  makeFile("D/S/c.txt");
  makeFile("E/e.txt");
  CancelAfterFirstFile target(searchState);
  settings.recurse = 1;
  searchState.clear();
  searchState.reporter.resetRunState();
  searchState.reporter.target = &target;
  settings.searchPaths = {root + "D", root + "E"};
  { FileScanner scanner(settings, searchState); }
  EXPECT_EQ(found(), Paths{"D/a.txt"});
  EXPECT_EQ(searchState.reporter.examinedCount, 1);
  // Later search paths are still expanded: their folders count, but no entry is looked at.
  EXPECT_EQ(searchState.reporter.foldersScanned, 2);
  EXPECT_EQ(searchState.scannedFolders.count(root + "E/"), 1u);
  EXPECT_EQ(searchState.scannedFolders.count(root + "D/S/"), 0u);
}

TEST_F(FileScannerTest, PathTooLongEndsTheRunWithAFatalError) {
  settings.searchPaths = {"/" + std::string(platform::kMaxPath, 'a')};
  try {
    FileScanner scanner(settings, searchState);
    ADD_FAILURE() << "the walk went on";
  } catch (const FatalError& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with("Invalid path specified: /aaaa")) << e.what();
    EXPECT_EQ(e.reason(), std::strerror(ENAMETOOLONG));
  }
}

}  // namespace
