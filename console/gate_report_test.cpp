// End-to-end tests of copies as results, the baseline's rule of contained text and place count,
// and gating from a git revision.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/test_support.h"

using testing_support::expectMultitoolFindsNothing;
using testing_support::expectSchemaHolds;
using testing_support::readFile;
using testing_support::runFmat;
using testing_support::sarifMultitool;
using testing_support::TempDir;

namespace {

using Json = nlohmann::json;

std::string numbered(const std::string& word, int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i)
    text += word + "_" + std::to_string(i) + " = " + std::to_string(i * 7) + ";\n";
  return text;
}

// Each group as kind, then its places as "path below base:first-last", with " new" on new places.
std::vector<std::string> jsonGroups(const Json& doc, const std::string& base) {
  std::vector<std::string> groups;
  for (const Json& g : doc["groups"]) {
    std::string text = g["kind"].get<std::string>() + " " + std::to_string(g["lines"].get<int>());
    for (const Json& p : g["places"]) {
      text += " " + p["path"].get<std::string>().substr(base.size()) + ":" +
              std::to_string(p["startLine"].get<int>()) + "-" +
              std::to_string(p["endLine"].get<int>());
      if (p.value("new", false))
        text += " new";
    }
    groups.push_back(text);
  }
  return groups;
}

// a.c is copied to b.c and sub/a.c (same name: read with -d); c.c and d.c share 9 lines; two empty
// files are identical but hold no code.
class CopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string a = "int a;\n\n" + numbered("alpha", 1, 9);  // 11 source lines, 10 counted
    dir.write("a.c", a);
    dir.write("b.c", a);
    dir.write("sub/a.c", "int a;\n" + numbered("alpha", 1, 9) + "\n\n");  // 12 source lines
    dir.write("c.c", "int c;\n" + numbered("beta", 1, 9));
    dir.write("d.c", numbered("beta", 1, 9) + "int d;\n");
    dir.write("e.c", "");
    dir.write("f.c", "");
  }
  TempDir dir;
};

TEST_F(CopyTest, EveryMachineFormatReportsEachSetOfIdenticalFilesAsOneGroup) {
  TempDir out;
  const std::string reportFile = out.path() + "r.json";
  ASSERT_EQ(runFmat({"-rd", "--format=json", "-o", reportFile, "."}, dir.path()).status, 0);
  const Json doc = Json::parse(readFile(reportFile));
  // The copy group first (30 lines in three places against 18 in two), places in walk order.
  EXPECT_EQ(jsonGroups(doc, dir.path()),
            (std::vector<std::string>{"copy 10 a.c:1-11 b.c:1-11 sub/a.c:1-12",
                                      "exact 9 c.c:2-10 d.c:1-9"}));
  const std::string copyKey = doc["groups"][0]["key"];
  EXPECT_EQ(copyKey.size(), 16u);
  EXPECT_EQ(doc["groups"][0]["fragments"], 0);
  EXPECT_EQ(doc["summary"]["copiedLines"], 11 + 12 + 0);
  // Duplicated: a.c, b.c, sub/a.c whole, and 9 lines in each of c.c and d.c.
  EXPECT_EQ(doc["summary"]["duplicatedLines"], 11 + 11 + 12 + 18);
  expectSchemaHolds("engine/report/json_report.schema.json", reportFile);

  const Json log = Json::parse(runFmat({"-rd", "--format=sarif", "."}, dir.path()).out);
  const Json& copy = log["runs"][0]["results"][0];
  EXPECT_EQ(copy["properties"]["kind"], "copy");
  EXPECT_EQ(copy["partialFingerprints"]["fragmatchGroupKey/v1"], copyKey);
  EXPECT_EQ(copy["relatedLocations"].size(), 2u);
  EXPECT_EQ(copy["message"]["text"], "This file's 10 normalized lines are identical in 3 files.");
  EXPECT_EQ(log["runs"][0]["results"][1]["properties"]["kind"], "exact");

  const std::string base = dir.path();
  EXPECT_EQ(runFmat({"-rd", "--format=gcc", "."}, dir.path()).out,
            base + "a.c:1:1: warning: copied file, 11 lines, also in 2 other places [copy group " +
                copyKey + "]\n" + base +
                "b.c:1:1: note: copy of the file above, 11 lines [copy group " + copyKey + "]\n" +
                base + "sub/a.c:1:1: note: copy of the file above, 12 lines [copy group " +
                copyKey + "]\n" + base +
                "c.c:2:1: warning: duplicated code, 9 lines, also in 1 other place [exact group " +
                doc["groups"][1]["key"].get<std::string>() + "]\n" + base +
                "d.c:1:1: note: duplicate of the code above, 9 lines [exact group " +
                doc["groups"][1]["key"].get<std::string>() + "]\n");

  // The text report still lists copies among the excluded files only.
  const std::string text = runFmat({"-rdv", "."}, dir.path()).out;
  EXPECT_NE(text.find("Found 1 similar fragment.\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Excluded file " + base + "b.c - copy of " + base + "a.c\r\n"),
            std::string::npos);
}

// The multitool is fetched by the test command (scripts/test.sh); a plain ctest run skips this.
TEST_F(CopyTest, SarifWithCopiesAndNewPlacesPassesTheMultitool) {
  if (sarifMultitool().empty())
    GTEST_SKIP() << "FMAT_SARIF_MULTITOOL is not set";
  TempDir out;
  const std::string baseline = out.path() + "baseline.json";
  ASSERT_EQ(runFmat({"-rd", "--format=json", "-o", baseline, "."}, dir.path()).status, 0);
  dir.write("g.c", "int a;\n\n" + numbered("alpha", 1, 9));
  const std::string sarif = out.path() + "r.sarif";
  ASSERT_EQ(
      runFmat({"-rd", "--format=sarif", "--baseline=" + baseline, "-o", sarif, "."}, dir.path())
          .status,
      0);
  ASSERT_NE(readFile(sarif).find("\"new\":true"), std::string::npos);
  expectMultitoolFindsNothing(sarif);
}

TEST_F(CopyTest, CopiesCountTowardTheThreshold) {
  TempDir only;
  only.write("a.c", numbered("alpha", 1, 10));
  only.write("b.c", numbered("alpha", 1, 10));
  only.write("u.c", numbered("unique", 1, 10));
  // 20 of 30 lines duplicated: 66.67 %.
  const struct {
    std::string format;
    const char* threshold;
    int status;
  } rows[] = {{"text", "0", 1},   {"json", "0", 1},  {"gcc", "66", 1},
              {"sarif", "66", 1}, {"text", "67", 0}, {"json", "67", 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.format + " " + row.threshold);
    EXPECT_EQ(runFmat({"--format=" + row.format, std::string("--threshold=") + row.threshold, "."},
                      only.path())
                  .status,
              row.status);
  }
  EXPECT_NE(runFmat({"--threshold=67", "."}, only.path())
                .out.find("Duplicated lines: 20 of 30 (66.67%), threshold 67%."),
            std::string::npos);
}

// The baseline's rule: old only when a baseline group contains the text with as many places.
TEST(BaselineRuleTest, FurtherCopiesAreNewShortenedAndSplitGroupsAreNot) {
  const std::string shared = numbered("shared", 1, 20);
  const std::string head = numbered("shared", 1, 10);
  const std::string tail = numbered("shared", 11, 20);
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // written over the first tree
    bool keysOnly;  // the baseline as an earlier layout wrote it, without lineHashes
    std::vector<std::string> groups;
  } rows[] = {
      {"unchanged", {}, false, {}},
      {"third copy",
       {{"c.c", "int c;\n" + shared}},
       false,
       {"exact 20 a.c:2-21 b.c:1-20 c.c:2-21 new"}},
      {"shortened", {{"b.c", head + "int b;\n"}}, false, {}},
      {"split", {{"b.c", head + "int split_here;\n" + tail + "int b;\n"}}, false, {}},
      {"grown in both",
       {{"a.c", "int a;\n" + shared + "more_1 = 1;\n"}, {"b.c", shared + "more_1 = 1;\n"}},
       false,
       {"exact 21 a.c:2-22 new b.c:1-21 new"}},
      {"third copy, old layout", {{"c.c", "int c;\n" + shared}}, true, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    dir.write("a.c", "int a;\n" + shared);
    dir.write("b.c", shared + "int b;\n");
    TempDir keep;
    const std::string baseline = keep.path() + "baseline.json";
    ASSERT_EQ(runFmat({"--format=json", "-o", baseline, "."}, dir.path()).status, 0);
    if (row.keysOnly) {
      Json doc = Json::parse(readFile(baseline));
      for (Json& g : doc["groups"])
        g.erase("lineHashes");
      keep.write("baseline.json", doc.dump());
    }
    for (const auto& [name, content] : row.files)
      dir.write(name, content);
    const auto r =
        runFmat({"--format=json", "--baseline=" + baseline, "--threshold=0", "."}, dir.path());
    EXPECT_EQ(r.status, row.groups.empty() ? 0 : 1);
    const Json doc = Json::parse(r.out);
    EXPECT_EQ(jsonGroups(doc, dir.path()), row.groups);
  }
}

// A marked region above a group shifts the windows' numbers off the counted lines; the group's
// text must still be its own lines, so an edit above it leaves it old.
TEST(BaselineRuleTest, AnEditAboveAMarkedRegionLeavesTheGroupBelowOld) {
  const std::string shared = numbered("shared", 1, 20);
  const std::string marked = "// fragmatch:off\nint accepted;\n// fragmatch:on\n";
  TempDir dir;
  for (const char* name : {"a.c", "b.c"})
    dir.write(name, numbered(std::string("above_") + name[0], 1, 9) + marked + shared);
  TempDir keep;
  const std::string baseline = keep.path() + "baseline.json";
  ASSERT_EQ(runFmat({"--format=json", "-o", baseline, "."}, dir.path()).status, 0);
  const Json doc = Json::parse(readFile(baseline));
  ASSERT_EQ(doc["groups"].size(), 1u);
  EXPECT_EQ(doc["groups"][0]["lineHashes"].get<std::string>().size(), 20u * 8);
  for (const char* name : {"a.c", "b.c"})
    dir.write(name, numbered(std::string("edited_") + name[0], 1, 9) + marked + shared);
  const auto r =
      runFmat({"--format=json", "--baseline=" + baseline, "--threshold=0", "."}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(jsonGroups(Json::parse(r.out), dir.path()), std::vector<std::string>{});
}

TEST(BaselineRuleTest, ACopyGroupInTheBaselineCoversTheSameCopies) {
  TempDir dir;
  dir.write("a.c", numbered("alpha", 1, 10));
  dir.write("b.c", numbered("alpha", 1, 10));
  TempDir keep;
  const std::string baseline = keep.path() + "baseline.json";
  ASSERT_EQ(runFmat({"--format=json", "-o", baseline, "."}, dir.path()).status, 0);
  EXPECT_EQ(
      runFmat({"--format=gcc", "--baseline=" + baseline, "--threshold=0", "."}, dir.path()).status,
      0);
  dir.write("c.c", numbered("alpha", 1, 10));
  const auto r =
      runFmat({"--format=gcc", "--baseline=" + baseline, "--threshold=0", "."}, dir.path());
  EXPECT_EQ(r.status, 1);
  const std::string key = Json::parse(readFile(baseline))["groups"][0]["key"];
  const std::string base = dir.path();
  EXPECT_EQ(r.out,
            base + "a.c:1:1: warning: copied file, 10 lines, also in 2 other places [copy group " +
                key + "]\n" + base +
                "b.c:1:1: note: copy of the file above, 10 lines [copy group " + key + "]\n" +
                base + "c.c:1:1: note: copy of the file above, 10 lines [copy group " + key +
                ", new]\n");
}

// A repository with one commit: a.c and b.c share 20 lines, u.c has none of them.
class GitGateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shared = numbered("shared", 1, 20);
    dir.write("a.c", "int a;\n" + shared);
    dir.write("b.c", shared + "int b;\n");
    dir.write("u.c", numbered("unique", 1, 12));
    dir.write(".gitignore", "ignored.c\n");
    git("init -q");
    git("add -A");
    git("-c user.name=t -c user.email=t@t commit -q -m one");
  }

  void git(const std::string& args) const {
    ASSERT_EQ(std::system(("git -C '" + dir.path() + "' " + args + " > /dev/null").c_str()), 0)
        << args;
  }

  // The gcc report's places, "path below the tree:line" and " new", one per line.
  std::string places(const std::vector<std::string>& args, int expectedStatus) const {
    std::vector<std::string> all = {"--format=gcc", "--threshold=0"};
    all.insert(all.end(), args.begin(), args.end());
    all.push_back(".");
    const auto r = runFmat(all, dir.path());
    EXPECT_EQ(r.status, expectedStatus) << r.err;
    std::string text;
    size_t from = 0;
    while (from < r.out.size()) {
      const size_t end = r.out.find('\n', from);
      const std::string line = r.out.substr(from, end - from);
      from = end + 1;
      text += line.substr(dir.path().size(), line.find(":1: ") - dir.path().size());
      text += line.ends_with(", new]") ? " new\n" : "\n";
    }
    return text;
  }

  TempDir dir;
  std::string shared;
};

TEST_F(GitGateTest, BaselineFromRevisionAndChangedSince) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    const char* move;      // a "git mv" before the run
    std::string fromHead;  // --baseline-from=HEAD
    std::string changed;   // --changed-since=HEAD
  } rows[] = {
      {"nothing changed", {}, nullptr, "", ""},
      {"unrelated edit", {{"u.c", numbered("unique", 1, 12) + "int more;\n"}}, nullptr, "", ""},
      // The copy makes the old group new in both; the unchanged places are listed beside it.
      {"new copy into a changed file",
       {{"u.c", numbered("unique", 1, 12) + shared}},
       nullptr,
       "a.c:2\nb.c:1\nu.c:13 new\n",
       "a.c:2\nb.c:1\nu.c:13\n"},
      {"new untracked copy",
       {{"c.c", shared}},
       nullptr,
       "a.c:2\nb.c:1\nc.c:1 new\n",
       "a.c:2\nb.c:1\nc.c:1\n"},
      // An ignored file is searched, but its lines are not changes.
      {"ignored copy",
       {{"ignored.c", "int i;\n" + shared}},
       nullptr,
       "a.c:2\nb.c:1\nignored.c:2 new\n",
       ""},
      {"renamed file", {}, "a.c moved.c", "", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    git("reset -q --hard");
    git("clean -qfdx");
    for (const auto& [name, content] : row.files)
      dir.write(name, content);
    if (row.move != nullptr)
      git(std::string("mv ") + row.move);
    EXPECT_EQ(places({"--baseline-from=HEAD"}, row.fromHead.empty() ? 0 : 1), row.fromHead);
    EXPECT_EQ(places({"--changed-since=HEAD"}, row.changed.empty() ? 0 : 1), row.changed);
  }
}

// With --gitignore the walk passes over a file committed before it was ignored; so must the search
// of the revision, or its places would pass a further copy as old.
TEST_F(GitGateTest, WithGitignoreTheRevisionLeavesOutWhatGitIgnores) {
  dir.write("t.c", shared);
  dir.write(".gitignore", "ignored.c\nt.c\n");
  git("add -f t.c .gitignore");
  git("-c user.name=t -c user.email=t@t commit -q -m two");
  dir.write("c.c", "int c;\n" + shared);
  EXPECT_EQ(places({"--gitignore", "--baseline-from=HEAD"}, 1), "a.c:2\nb.c:1\nc.c:2 new\n");
}

// A search path below the repository's top, given relative to a folder deeper still.
TEST_F(GitGateTest, ASubfolderSearchedRecursively) {
  dir.write("src/x/a.c", "int a;\n" + shared);
  dir.write("src/y/b.c", shared);
  git("add -A");
  git("-c user.name=t -c user.email=t@t commit -q -m two");
  dir.write("src/y/c.c", "int c;\n" + shared);
  const auto r = runFmat({"-r", "--format=json", "--baseline-from=HEAD", "--threshold=0", ".."},
                         dir.path() + "src/x");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(jsonGroups(Json::parse(r.out), dir.path() + "src/"),
            (std::vector<std::string>{"exact 20 x/a.c:2-21 y/b.c:1-20 y/c.c:2-21 new"}));
}

TEST_F(GitGateTest, TheWorkTreeIsNotTouched) {
  dir.write("c.c", shared);
  dir.write("a.c", "int changed;\n");
  const std::string before = testing_support::readFile(dir.path() + "a.c");
  // The code moved from a.c to c.c: still two places of the same text, so nothing is new.
  EXPECT_EQ(places({"--baseline-from=HEAD"}, 0), "");
  EXPECT_EQ(testing_support::readFile(dir.path() + "a.c"), before);
  FILE* pipe = popen(("git -C '" + dir.path() + "' status --porcelain").c_str(), "r");
  char buf[256];
  std::string status;
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0)
    status.append(buf, n);
  pclose(pipe);
  EXPECT_EQ(status, " M a.c\n?? c.c\n");
}

TEST_F(GitGateTest, ABadRevisionOrAPathOutsideAWorkTreeIsAnError) {
  TempDir outside;
  outside.write("x.c", shared);
  const struct {
    std::string option;
    std::string path;
    std::string cwd;
    std::string err;
  } rows[] = {
      {"--baseline-from=no-such-rev", ".", dir.path(),
       "fmat: --baseline-from: bad revision \"no-such-rev\": "},
      {"--changed-since=HEAD~5", ".", dir.path(),
       "fmat: --changed-since: bad revision \"HEAD~5\": "},
      {"--changed-since=HEAD", ".", outside.path(),
       "fmat: --changed-since: search path \".\" is not in a git work tree"},
      {"--baseline-from=HEAD", outside.path() + "x.c", dir.path(),
       "fmat: --baseline-from: search path \"" + outside.path() + "x.c\" is not in "},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.option + " " + row.path);
    const auto r = runFmat({"--format=json", row.option, row.path}, row.cwd);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.starts_with(row.err)) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
