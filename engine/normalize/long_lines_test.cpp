// Long lines: the languages beyond the six read a line of up to 1 MiB whole, and a file past that,
// or with a control byte, is excluded with a reason that says which. The six keep their limit.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/test_support.h"

using testing_support::runFmat;
using testing_support::TempDir;

namespace {

// One line of minified script, `size` bytes long, ended by a line break.
std::string minifiedLine(size_t size) {
  std::string line;
  for (int i = 0; line.size() + 16 < size; ++i)
    line += "v" + std::to_string(i % 1000) + "=f(" + std::to_string(i) + ");";
  line.resize(size, ' ');
  return line + "\n";
}

std::string codeLines(const char* prefix, int n) {
  std::string text;
  for (int i = 0; i < n; ++i)
    text += "let " + std::string(prefix) + std::to_string(i) + " = g(" + std::to_string(i) + ");\n";
  return text;
}

TEST(LongLinesTest, ReadWholeBeyondTheSixExcludedPastTheLimitOrForABinaryByte) {
  TempDir dir;
  // Two scripts share a 100 KB line and the lines around it; their first lines differ, so they
  // are not copies of each other.
  const std::string shared = codeLines("s", 4) + minifiedLine(100 * 1024) + codeLines("t", 4);
  dir.write("t/a.js", "let a = 1;\n" + shared);
  dir.write("t/b.js", "let b = 2;\n" + shared);
  dir.write("t/long.js", codeLines("u", 3) + minifiedLine(2 * 1024 * 1024));
  dir.write("t/nul.js", codeLines("w", 3) + std::string("x\0y;\n", 5));
  // The six keep the design's limit and wording.
  dir.write("t/wide.c", "int " + std::string(3300, 'x') + ";\n");

  const std::string t = dir.path() + "t/";
  const auto text = runFmat({"--languages=all", "-v", "-r", "t"}, dir.path());
  EXPECT_EQ(text.status, 0) << text.err;
  for (const std::string& excluded : {"Excluded file " + t + "long.js - line too long\r\n",
                                      "Excluded file " + t + "nul.js - binary\r\n",
                                      "Excluded file " + t + "wide.c - binary (non-text)\r\n"})
    EXPECT_NE(text.out.find(excluded), std::string::npos) << excluded << "\n" << text.out;
  EXPECT_EQ(
      text.err,
      "fmat: 3 files not searched: 1 with a line over 3,200 bytes, 1 with a line over 1 MiB, 1 "
      "binary (non-text)\n");

  const auto json = runFmat({"--languages=all", "-r", "t", "--format=json"}, dir.path());
  ASSERT_EQ(json.status, 0) << json.err;
  const auto doc = nlohmann::json::parse(json.out);
  // JSON gives the precise reason for every language.
  std::map<std::string, std::string> reasons;
  for (const auto& e : doc["excluded"])
    reasons[e["path"].get<std::string>()] = e["reason"].get<std::string>();
  EXPECT_EQ(reasons, (std::map<std::string, std::string>{{t + "long.js", "line too long"},
                                                         {t + "nul.js", "binary"},
                                                         {t + "wide.c", "line too long"}}));
  // The shared lines, the long one among them, are found in both scripts.
  ASSERT_EQ(doc["groups"].size(), 1u) << json.out;
  const auto& places = doc["groups"][0]["places"];
  ASSERT_EQ(places.size(), 2u);
  EXPECT_EQ(places[0]["path"], t + "a.js");
  EXPECT_EQ(places[1]["path"], t + "b.js");
  EXPECT_EQ(places[0]["startLine"], 2);
  EXPECT_EQ(places[0]["endLine"], 10);

  // The text report quotes the long line whole, as one line, so the lines after it keep their
  // numbers; the review comment cuts it short rather than leave the group out.
  const auto pair = runFmat({"--languages=all", "-v", "t/a.js", "t/b.js"}, dir.path());
  EXPECT_NE(pair.out.find("0005 " + minifiedLine(100 * 1024)), std::string::npos);
  EXPECT_NE(pair.out.find("0009 let t3 = g(3);\n"), std::string::npos) << pair.out.substr(0, 400);
  const auto markdown =
      runFmat({"--languages=all", "--format=markdown", "t/a.js", "t/b.js"}, dir.path());
  EXPECT_NE(markdown.out.find("let t3 = g(3);\n```"), std::string::npos);
  EXPECT_LT(markdown.out.size(), size_t{8000});
}

}  // namespace
