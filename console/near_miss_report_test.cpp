// Kinds of group in every report: a near-miss group says so, and which lines differ, in each
// format, and the documents stay valid for their readers (the schema, the SARIF multitool).
#include <gtest/gtest.h>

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

// a.c holds 20 lines; b.c the same with line 11 changed: one near-miss group with --max-gap=1.
class KindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string a, b;
    for (int i = 1; i <= 20; ++i) {
      const std::string line = "int v_" + std::to_string(i) + " = " + std::to_string(i * 7) + ";\n";
      a += line;
      b += i == 11 ? "int changed = 0;\n" : line;
    }
    dir.write("a.c", a);
    dir.write("b.c", b);
  }

  TempDir dir;
};

TEST_F(KindTest, TextReportMarksOnlyNearMissGroups) {
  const auto plain = runFmat({"a.c", "b.c"}, dir.path());
  // Without --max-gap the report carries no "copy:" marker at all.
  EXPECT_EQ(plain.out.find("copy:"), std::string::npos);
  const auto joined = runFmat({"--max-gap=1", "a.c", "b.c"}, dir.path());
  EXPECT_EQ(joined.status, 0);
  EXPECT_NE(joined.out.find("Found 2 similar fragments up to 20 lines long in the following "
                            "file(s):\r\na.c, line(s) 1\r\nb.c, line(s) 1\r\n"
                            "Near-miss copy: line 11 differs\r\n"),
            std::string::npos)
      << joined.out;
}

TEST_F(KindTest, GccNamesTheKindAndTheLines) {
  const auto gcc = runFmat({"--format=gcc", "--max-gap=1", "a.c", "b.c"}, dir.path());
  EXPECT_EQ(gcc.status, 0);
  // The group key is not written out in the test. It is taken from a JSON run over the same files,
  // so the gcc tag must carry the same key as the JSON report.
  const std::string key = Json::parse(
      runFmat({"--format=json", "--max-gap=1", "a.c", "b.c"}, dir.path()).out)["groups"][0]["key"];
  const std::string tag = " [near-miss group " + key + "]\n";
  // The first place is the warning and the other is a note pointing back to it. Each path is the
  // temporary directory followed by the file name.
  EXPECT_EQ(gcc.out, dir.path() +
                         "a.c:1:1: warning: near-miss duplicated code, 20 lines, also in 1 other "
                         "place, line 11 differs" +
                         tag + dir.path() +
                         "b.c:1:1: note: near-miss duplicate of the code above, 20 lines, line "
                         "11 differs" +
                         tag);
}

TEST_F(KindTest, JsonCarriesKindAndDifferingLinesAndTheSchemaHolds) {
  TempDir out;
  const std::string reportFile = out.path() + "r.json";
  // The report goes to a file with -o, because the schema check below reads a file.
  ASSERT_EQ(
      runFmat({"--format=json", "--max-gap=1", "-o", reportFile, "a.c", "b.c"}, dir.path()).status,
      0);
  const Json doc = Json::parse(readFile(reportFile));
  ASSERT_EQ(doc["groups"].size(), 1u);
  EXPECT_EQ(doc["groups"][0]["kind"], "near-miss");
  for (const Json& p : doc["groups"][0]["places"])
    EXPECT_EQ(p["differingLines"], Json::array({11}));
  expectSchemaHolds("engine/report/json_report.schema.json", reportFile);

  // The other readers' formats say it too.
  const auto codeclimate =
      runFmat({"--format=codeclimate", "--max-gap=1", "a.c", "b.c"}, dir.path());
  EXPECT_TRUE(Json::parse(codeclimate.out)[0]["description"].get<std::string>().starts_with(
      "Near-miss duplicated code (20 lines)"));
  const auto markdown = runFmat({"--format=markdown", "--max-gap=1", "a.c", "b.c"}, dir.path());
  EXPECT_NE(markdown.out.find("(near-miss, `"), std::string::npos);
  EXPECT_NE(markdown.out.find(" (line 11 differs)\n"), std::string::npos) << markdown.out;
  const auto html = runFmat({"--format=html", "--max-gap=1", "a.c", "b.c"}, dir.path());
  EXPECT_NE(html.out.find("\"near-miss\""), std::string::npos);
  // The HTML page holds the differing lines as one array per place, here one for each of the two
  // places.
  EXPECT_NE(html.out.find("[[11],[11]]"), std::string::npos);
}

TEST_F(KindTest, SarifCarriesKindAndDifferingLinesAndPassesTheMultitool) {
  TempDir out;
  const std::string sarif = out.path() + "r.sarif";
  ASSERT_EQ(
      runFmat({"--format=sarif", "--max-gap=1", "-o", sarif, "a.c", "b.c"}, dir.path()).status, 0);
  const Json log = Json::parse(readFile(sarif));
  const Json& properties = log["runs"][0]["results"][0]["properties"];
  EXPECT_EQ(properties["kind"], "near-miss");
  EXPECT_EQ(properties["differingLines"], Json::parse("[[11],[11]]"));
  // The checks above run even without the multitool; only the multitool check is skipped when it
  // is not configured.
  if (sarifMultitool().empty())
    GTEST_SKIP() << "FMAT_SARIF_MULTITOOL is not set";
  expectMultitoolFindsNothing(sarif);
}

// --min-tokens leaves a group of closing brackets out of the gate too.
TEST(MinTokensGate, TheThresholdCountsOnlyTheGroupsKept) {
  TempDir dir;
  std::string brackets;
  for (const char* line : {"}", "};", "})", "}}", "]", ");", "];", ")", "}]", "])"})
    brackets += std::string(line) + "\n";
  // Each file starts with a line of its own, then the same ten bracket lines follow.
  dir.write("a.c", "int a;\n" + brackets);
  dir.write("b.c", "int b;\n" + brackets);
  // Status 1 shows that the bracket group alone crosses --threshold=10.
  EXPECT_EQ(runFmat({"--threshold=10", "a.c", "b.c"}, dir.path()).status, 1);
  // With --min-tokens=18 that group is dropped before the gate counts, so the status is 0 and
  // nothing is reported.
  const auto kept = runFmat({"--threshold=10", "--min-tokens=18", "a.c", "b.c"}, dir.path());
  EXPECT_EQ(kept.status, 0);
  EXPECT_NE(kept.out.find("Found 0 similar fragments."), std::string::npos) << kept.out;
}

}  // namespace
