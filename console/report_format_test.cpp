// End-to-end tests of the report formats, CI gating and what the walk passes over.
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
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
// A group as a list of (path below the base directory, first line), in the order given.
using Places = std::vector<std::pair<std::string, int>>;
using Groups = std::vector<Places>;

std::string numbered(const std::string& word, int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i)
    text += word + " " + std::to_string(i) + " = value_" + std::to_string(i * 7) + ";\n";
  return text;
}

// Three groups: one of 10 lines in three files, one of 9 lines in two, one within one file.
// A file of an unknown kind is excluded. One name is not valid UTF-8.
class FormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string six = numbered("alpha", 1, 10);
    const std::string five = numbered("beta", 1, 9);
    dir.write("a.c", "int a;\n" + six + "int a2;\n" + five);
    dir.write("sub/b.c", six + "int b;\n");
    dir.write("sub/c\xff.c", "int c;\n" + five + "int c2;\n" + six + "x\n");
    dir.write("d.c", numbered("gamma", 1, 8) + "int d;\n" + numbered("gamma", 1, 8));
    dir.write("notes.xyz", "unknown\n");
  }

  // Groups and places of the Full text report (place lists with every place, file by file).
  Groups textGroups(const std::string& report) const {
    Groups groups;
    std::istringstream in(report);
    std::string line;
    std::string file;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r')
        line.pop_back();
      if (line.starts_with("Found ")) {
        groups.emplace_back();
        continue;
      }
      std::smatch m;
      std::string numbers;
      if (std::regex_match(line, m, std::regex("(.+), line\\(s\\) ([0-9 ]+)"))) {
        file = m[1];
        numbers = m[2];
      } else if (!groups.empty() && std::regex_match(line, m, std::regex(" ([0-9 ]+)"))) {
        numbers = m[1];
      } else {
        continue;
      }
      std::istringstream ns(numbers);
      int n;
      while (ns >> n)
        groups.back().emplace_back(file, n);
    }
    return groups;
  }

  std::string below(const std::string& path) const {
    EXPECT_TRUE(path.starts_with(dir.path())) << path;
    return path.substr(dir.path().size());
  }

  std::string fullText() const { return runFmat({"-ra", "."}, dir.path()).out; }

  TempDir dir;
};

// The JSON report read back, paths by their exact bytes.
Groups jsonGroups(const Json& doc, const std::string& base) {
  Groups groups;
  for (const Json& g : doc["groups"]) {
    groups.emplace_back();
    for (const Json& p : g["places"]) {
      std::string path = p["path"];
      if (p.contains("pathBytes")) {
        // Decoded by a program of its own, as a reader of the report would.
        const std::string cmd = "printf %s '" + p["pathBytes"].get<std::string>() + "' | base64 -d";
        FILE* pipe = popen(cmd.c_str(), "r");
        char buf[4096];
        const size_t n = std::fread(buf, 1, sizeof buf, pipe);
        pclose(pipe);
        path.assign(buf, n);
      }
      groups.back().emplace_back(path.substr(base.size()), p["startLine"].get<int>());
    }
  }
  return groups;
}

std::string percentDecoded(const std::string& uri) {
  std::string out;
  for (size_t i = 0; i < uri.size(); ++i) {
    if (uri[i] == '%' && i + 2 < uri.size()) {
      out += static_cast<char>(std::stoi(uri.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += uri[i];
    }
  }
  return out;
}

TEST_F(FormatTest, EveryFormatListsTheGroupsAndPlacesOfTheFullReport) {
  const Groups expected = textGroups(fullText());
  ASSERT_EQ(expected.size(), 3u);
  ASSERT_EQ(expected[0].size(), 3u);

  const auto json = runFmat({"-r", "--format=json", "."}, dir.path());
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.out.find('\r'), std::string::npos);  // LF line ends, and no header line
  ASSERT_TRUE(json.out.starts_with("{")) << json.out;
  const Json doc = Json::parse(json.out);
  EXPECT_EQ(jsonGroups(doc, dir.path()), expected);

  const auto sarif = runFmat({"-r", "--format=sarif", "."}, dir.path());
  EXPECT_EQ(sarif.status, 0);
  EXPECT_EQ(sarif.out.find('\r'), std::string::npos);
  const Json log = Json::parse(sarif.out);
  Groups sarifGroups;
  const std::string baseUri = "file://" + dir.path();
  for (const Json& result : log["runs"][0]["results"]) {
    Json locations = result["locations"];
    for (const Json& l : result["relatedLocations"])
      locations.push_back(l);
    sarifGroups.emplace_back();
    for (const Json& l : locations) {
      const std::string uri = l["physicalLocation"]["artifactLocation"]["uri"];
      sarifGroups.back().emplace_back(percentDecoded(uri).substr(baseUri.size()),
                                      l["physicalLocation"]["region"]["startLine"].get<int>());
    }
    EXPECT_EQ(result["partialFingerprints"]["fragmatchGroupKey/v1"],
              doc["groups"][sarifGroups.size() - 1]["key"]);
  }
  EXPECT_EQ(sarifGroups, expected);

  const auto gcc = runFmat({"-r", "--format=gcc", "."}, dir.path());
  EXPECT_EQ(gcc.status, 0);
  Groups gccGroups;
  std::istringstream in(gcc.out);
  std::string line;
  const std::regex pattern("(.+):([0-9]+):([0-9]+): (warning|note): (.+)");
  while (std::getline(in, line)) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, pattern)) << line;
    if (m[4] == "warning")
      gccGroups.emplace_back();
    ASSERT_FALSE(gccGroups.empty());
    gccGroups.back().emplace_back(below(m[1]), std::stoi(m[2]));
  }
  EXPECT_EQ(gccGroups, expected);
}

TEST_F(FormatTest, JsonCountsEqualTheTextReportsAndTheSchemaHolds) {
  TempDir out;
  const std::string reportFile = out.path() + "r.json";
  const auto json = runFmat({"-r", "--format=json", "-o", reportFile, "."}, dir.path());
  const std::string text = fullText();
  EXPECT_EQ(json.out, "");  // the header stays out of standard output too
  const Json doc = Json::parse(readFile(reportFile));
  const Json& s = doc["summary"];
  const std::string counts =
      "Examined " + std::to_string(s["examinedFiles"].get<int>()) + " files in " +
      std::to_string(s["scannedFolders"].get<int>()) + " folders. " +
      std::to_string(s["excludedFiles"].get<int>()) + " file excluded. \r\n" +
      std::to_string(s["processedLines"].get<int>()) + " lines processed in " +
      std::to_string(s["processedFiles"].get<int>()) + " files. Found " +
      std::to_string(s["fragments"].get<int>()) + " similar fragments.";
  EXPECT_NE(text.find(counts), std::string::npos) << counts << "\n" << text;
  EXPECT_EQ(doc["excluded"], Json::parse(R"([{"path":")" + dir.path() +
                                         R"(notes.xyz","reason":"extension unknown"}])"));
  EXPECT_EQ(doc["baseDirectory"], dir.path());
  EXPECT_TRUE(s["threshold"].is_null());

  expectSchemaHolds("engine/report/json_report.schema.json", reportFile);
}

// The multitool is fetched by the test command (scripts/test.sh) into a cache folder; a plain
// ctest run without it skips this check.
TEST_F(FormatTest, SarifPassesTheMultitoolWithoutErrorOrWarning) {
  if (sarifMultitool().empty())
    GTEST_SKIP() << "FMAT_SARIF_MULTITOOL is not set";
  TempDir out;
  const std::string sarif = out.path() + "r.sarif";
  ASSERT_EQ(runFmat({"-r", "--format=sarif", "-o", sarif, "."}, dir.path()).status, 0);
  expectMultitoolFindsNothing(sarif);
}

TEST(GroupKeyTest, StableUnderEditsElsewhereInTheFile) {
  TempDir dir;
  const std::string shared = numbered("shared", 1, 9);
  dir.write("a.c", "int a;\n" + shared);
  dir.write("b.c", shared + "int b;\n");
  const Json before = Json::parse(runFmat({"--format=json", "."}, dir.path()).out);
  dir.write("a.c", "int a;\n" + numbered("added", 1, 3) + "\n\n" + shared + "int tail;\n");
  const Json after = Json::parse(runFmat({"--format=json", "."}, dir.path()).out);
  ASSERT_EQ(before["groups"].size(), 1u);
  ASSERT_EQ(after["groups"].size(), 1u);
  EXPECT_EQ(before["groups"][0]["places"][0]["startLine"], 2);
  EXPECT_EQ(after["groups"][0]["places"][0]["startLine"], 7);
  EXPECT_EQ(before["groups"][0]["key"], after["groups"][0]["key"]);
}

// 10 lines in each of two files, 8 of them shared: 16 of 20 lines, 80 %.
class GateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old = numbered("old", 1, 8);
    dir.write("a.c", "int a1;\n" + old + "int a2;\n");
    dir.write("b.c", "int b1;\nint b2;\n" + old);
  }

  TempDir dir;
  std::string old;
};

TEST_F(GateTest, ThresholdAtAboveAndBelow) {
  const struct {
    const char* threshold;
    int status;
  } rows[] = {{"80", 0}, {"79.99", 1}, {"0", 1}, {"100", 0}, {"80.0", 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.threshold);
    const auto r = runFmat({std::string("--threshold=") + row.threshold, "."}, dir.path());
    EXPECT_EQ(r.status, row.status);
    // The whole report comes first, with the figure.
    EXPECT_NE(r.out.find("Found 1 similar fragment.\r\nDuplicated lines: 16 of 20 (80.00%), "
                         "threshold " +
                         std::string(row.threshold == std::string("80.0") ? "80" : row.threshold) +
                         "%.\r\nTime spent"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("b.c, line(s) 3\r\n"), std::string::npos);
  }
  // Without a threshold the figure stays out of the text report.
  EXPECT_EQ(runFmat({"."}, dir.path()).out.find("Duplicated lines"), std::string::npos);
  const Json doc = Json::parse(runFmat({"--format=json", "--threshold=50", "."}, dir.path()).out);
  EXPECT_EQ(doc["summary"]["duplicatedLines"], 16);
  EXPECT_EQ(doc["summary"]["duplicatedPercent"], 80.0);
  EXPECT_EQ(doc["summary"]["threshold"], 50.0);
}

TEST_F(GateTest, BaselineHidesOldGroupsAndKeepsNewOnes) {
  TempDir keep;
  const std::string baseline = keep.path() + "baseline.json";
  ASSERT_EQ(runFmat({"--format=json", "-o", baseline, "."}, dir.path()).status, 0);

  // An unrelated edit shifts the old group's lines; a new duplicate appears.
  const std::string fresh = numbered("fresh", 1, 8);
  dir.write("a.c", "int moved1;\nint moved2;\nint a1;\n" + old + "int a2;\n" + fresh);
  dir.write("c.c", fresh + "int c;\n");

  const auto r = runFmat({"--baseline=" + baseline, "--threshold=30", "-a", "."}, dir.path());
  // 16 lines of the new group in 39 lines: 41 %, above 30; the old group would add 16 more.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Found 1 similar fragment.\r\nDuplicated lines: 16 of 39 (41.03%)"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("a.c, line(s) 13\r\nc.c, line(s) 1\r\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("b.c, line(s)"), std::string::npos) << r.out;

  const Json doc =
      Json::parse(runFmat({"--format=json", "--baseline=" + baseline, "."}, dir.path()).out);
  EXPECT_EQ(doc["summary"]["groups"], 1);
  EXPECT_EQ(doc["summary"]["baselineGroups"], 1);
  EXPECT_EQ(doc["summary"]["fragments"], 1);
  // Only old groups: nothing reported, and the gate passes.
  dir.write("a.c", "int a1;\n" + old + "int a2;\n");
  std::remove((dir.path() + "c.c").c_str());
  EXPECT_EQ(runFmat({"--baseline=" + baseline, "--threshold=0", "."}, dir.path()).status, 0);
}

TEST_F(GateTest, AnUnusableBaselineIsAFatalError) {
  const std::string missing = dir.path() + "no such.json";
  dir.write("sarif.json", runFmat({"--format=sarif", "."}, dir.path()).out);
  dir.write("broken.json", "{\"version\": 1, \"tool\": {\"name\": \"Fragmatch\"}, \"groups\": [");
  dir.write("badkey.json",
            R"({"version": 1, "tool": {"name": "Fragmatch"}, "groups": [{"key": "12"}]})");
  const struct {
    std::string file;
    std::string reason;
  } rows[] = {
      {missing, "No such file or directory"},
      {dir.path() + "sarif.json", "not a Fragmatch JSON report"},
      {dir.path() + "broken.json", "not a Fragmatch JSON report"},
      {dir.path() + "badkey.json", "not a Fragmatch JSON report (a group without a 16-digit key)"},
      {dir.path(), "Is a directory"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    const auto r = runFmat({"--baseline=" + row.file, "."}, dir.path());
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.err, "fmat: Can't use baseline file \"" + row.file + "\": " + row.reason + "\n");
    EXPECT_EQ(r.out.find("Found"), std::string::npos);
  }
}

// Opening the report file empties it: a baseline named again as the output would be lost.
TEST_F(GateTest, ABaselineThatIsAlsoTheOutputFileIsKept) {
  TempDir keep;
  const std::string baseline = keep.path() + "baseline.json";
  ASSERT_EQ(runFmat({"--format=json", "-o", baseline, "."}, dir.path()).status, 0);
  const std::string before = testing_support::readFile(baseline);
  const auto r =
      runFmat({"--format=json", "--baseline=" + baseline, "-o", baseline, "."}, dir.path());
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(r.err,
            "fmat: Can't use baseline file \"" + baseline + "\": it is also the output file\n");
  EXPECT_EQ(testing_support::readFile(baseline), before);
}

}  // namespace

namespace {

// The first line of the run summary.
std::string examinedLine(const std::string& report) {
  const size_t at = report.find("Examined ");
  return at == std::string::npos ? "" : report.substr(at, report.find('\r', at) - at);
}

TEST(PassedOverTest, ExcludePatternsBelowTheSearchPath) {
  TempDir dir;
  dir.write("src/a.c", "int a;\n");
  dir.write("src/gen/g.c", "int g;\n");
  dir.write("src/lib/gen/deep/h.c", "int h;\n");
  dir.write("src/lib/l.c", "int l;\n");
  dir.write("src/lib/notes.txt", "notes\n");
  dir.write("src/lib/data.bin", "x\n");
  const auto r = runFmat(
      {"-rv", "--exclude=**/gen", "--exclude=lib/*.txt", "--exclude=*.bin", dir.path() + "src"});
  EXPECT_EQ(r.status, 0);
  // a.c, l.c and data.bin (which only matches at the top) in src and lib; the gen folders are
  // not entered, so not counted either.
  EXPECT_EQ(examinedLine(r.out), "Examined 3 files in 2 folders. 1 file excluded. ");
  EXPECT_EQ(r.out.find("gen/"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("notes.txt"), std::string::npos) << r.out;
}

TEST(PassedOverTest, GitignoreNestedAndNegated) {
  TempDir dir;
  const std::string root = dir.path();
  ASSERT_EQ(std::system(("git init -q '" + root + "'").c_str()), 0);
  dir.write(".gitignore", "build/\n*.log.c\n");
  dir.write("src/.gitignore", "gen_*.c\n!gen_keep.c\n");
  dir.write("src/gen_a.c", "int a;\n");
  dir.write("src/gen_keep.c", "int k;\n");
  dir.write("src/main.c", "int m;\n");
  dir.write("src/x.log.c", "int x;\n");
  dir.write("build/out.c", "int o;\n");

  const auto r = runFmat({"-rv", "--gitignore", "."}, root);
  EXPECT_EQ(r.status, 0);
  // The root's .gitignore and the files gen_keep.c and main.c; build/ and .git/ are not entered.
  EXPECT_EQ(examinedLine(r.out), "Examined 4 files in 2 folders. 2 files excluded. ") << r.out;
  for (const char* name : {"gen_a.c", "x.log.c", "out.c", ".git/"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(r.out.find(name), std::string::npos) << r.out;
  }
  // Without the option everything is searched, git's own folder included.
  const auto all = runFmat({"-rv", "."}, root);
  EXPECT_NE(all.out.find(".git/"), std::string::npos);
  EXPECT_NE(examinedLine(all.out), examinedLine(r.out));
}

}  // namespace
