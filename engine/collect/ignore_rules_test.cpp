/*
 * Tests globMatch on a table of pattern, path and folder cases and on patterns dense with stars,
 * then IgnoreRules in two ways: with --exclude patterns matched against the path below the current
 * root, and with git's rules read from a real repository that the test creates through the shell.
 * The git tests need a git command on the path, since run hands the command to std::system. Each
 * IgnoreRules test calls setRoot before skips, because patterns and git rules are both taken
 * relative to that root.
 */
#include "engine/collect/ignore_rules.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/test_support.h"

using testing_support::TempDir;

namespace {

// Each row gives the expected result of globMatch for one pattern, path and folder flag, and
// SCOPED_TRACE prints the pattern and path of any row that fails.
TEST(GlobMatch, Cases) {
  struct Row {
    const char* pattern;
    const char* path;
    bool isFolder;
    bool matches;
  };
  const Row rows[] = {
      {"*.cpp", "a.cpp", false, true},
      {"*.cpp", "src/a.cpp", false, false},  // '*' stays within one name
      {"src/*.h", "src/x.h", false, true},
      {"a?c", "abc", false, true},
      {"a?c", "a/c", false, false},        // '?' is never '/'
      {"**/*.cpp", "a.cpp", false, true},  // "**/" may be no folder at all
      {"**/*.cpp", "x/y/z/a.cpp", false, true},
      {"**/gen", "lib/gen", true, true},
      {"**/gen", "lib/generated", true, false},
      {"build/**", "build/x/y.o", false, true},
      {"build/**", "build", true, true},  // nothing inside is searched: not entered at all
      {"build/**", "build", false, false},
      {"src/**/test_*.cpp", "src/test_a.cpp", false, true},
      {"src/**/test_*.cpp", "src/a/b/test_a.cpp", false, true},
      {"src/**/test_*.cpp", "lib/src/test_a.cpp", false, false},
      {"a**b", "a/x/b", false, true},
      {"third_party", "third_party", true, true},
      {"out/", "out", true, true},  // a final '/' matches folders only
      {"out/", "out", false, false},
      {"*.CPP", "a.cpp", false, false},  // case counts, as in the file system
      {"", "a", false, false},
      {"*", "", false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.pattern) + " ~ " + row.path);
    EXPECT_EQ(globMatch(row.pattern, row.path, row.isFolder), row.matches);
  }
}

TEST(GlobMatch, ManyStarsStayFast) {
  // Without the memo this takes exponential time.
  const std::string path(200, 'a');
  // The 200-byte path of 'a' has no 'b', so every split of the stars must fail before the pattern
  // is rejected.
  EXPECT_FALSE(globMatch("*a*a*a*a*a*a*a*a*a*a*a*a*b", path, false));
  EXPECT_FALSE(globMatch("**a**a**a**a**a**a**a**a**b", path, false));
}

TEST(IgnoreRules, PatternsMatchBelowTheRoot) {
  IgnoreRules rules({"gen/**", "**/*.tmp"}, false);
  rules.setRoot("/src/");
  EXPECT_TRUE(rules.active());
  EXPECT_TRUE(rules.skips("/src/gen/a.cpp", false));
  EXPECT_TRUE(rules.skips("/src/x/y/a.tmp", false));
  EXPECT_FALSE(rules.skips("/src/lib/gen/a.cpp", false));
  // The root's own name is not part of what the pattern sees.
  rules.setRoot("/src/gen/");
  EXPECT_FALSE(rules.skips("/src/gen/a.cpp", false));
  EXPECT_FALSE(IgnoreRules({}, false).active());
}

// Returns std::system's status as is; the tests treat 0 as success.
int run(const std::string& command) {
  return std::system(command.c_str());
}

TEST(IgnoreRules, GitRulesNestedAndNegated) {
  TempDir dir;
  const std::string root = dir.path();
  // The root is put in single quotes so that a temporary path with spaces reaches git as one
  // argument.
  ASSERT_EQ(run("git init -q '" + root + "'"), 0);
  dir.write(".gitignore", "build/\n*.log\n");
  dir.write("src/.gitignore", "gen_*.cpp\n!gen_keep.cpp\n");
  dir.write("src/gen_a.cpp", "x\n");
  dir.write("src/gen_keep.cpp", "x\n");
  dir.write("src/main.cpp", "x\n");
  dir.write("build/out.cpp", "x\n");
  dir.write("app.log", "x\n");

  // No patterns are given, so every skip here comes from git's rules.
  IgnoreRules rules({}, true);
  rules.setRoot(root + "src/");
  EXPECT_TRUE(rules.skips(root + "src/gen_a.cpp", false));
  EXPECT_FALSE(rules.skips(root + "src/gen_keep.cpp", false));
  EXPECT_FALSE(rules.skips(root + "src/main.cpp", false));
  // Rules of the folders above the search path hold too: they are the work tree's.
  EXPECT_TRUE(rules.skips(root + "src/x.log", false));
  rules.setRoot(root);
  EXPECT_TRUE(rules.skips(root + "build", true));
  // The work tree's own .git folder is passed over under git rules, although no .gitignore names
  // it.
  EXPECT_TRUE(rules.skips(root + ".git", true));
  EXPECT_TRUE(rules.skips(root + "app.log", false));
  EXPECT_FALSE(rules.skips(root + "src", true));
}

TEST(IgnoreRules, OutsideAWorkTreeNothingIsSkipped) {
  TempDir dir;
  dir.write("a.log", "x\n");
  IgnoreRules rules({}, true);
  // With no work tree above the root, git rules hold nothing, so even a folder named .git is
  // examined.
  rules.setRoot(dir.path());
  EXPECT_FALSE(rules.skips(dir.path() + "a.log", false));
  EXPECT_FALSE(rules.skips(dir.path() + ".git", true));
}

}  // namespace
