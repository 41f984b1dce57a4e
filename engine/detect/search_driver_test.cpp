#include "engine/detect/search_driver.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <thread>

#include "engine/detect/search_state.h"
#include "tests/test_support.h"

namespace {

class Collect : public ReportTarget {
 public:
  void write(std::string_view t) override { text.append(t); }
  std::string text;
};

Settings settingsFor(const std::string& folder, uint8_t format) {
  Settings s;
  s.reset();
  s.reportFormat = format;
  s.searchPaths = {folder};
  return s;
}

// Both phases, as the front ends run them.
std::string searchText(const Settings& s) {
  Collect out;
  Search search(s, out);
  EXPECT_TRUE(search.run().isOk());
  return out.text;
}

// The elapsed time may differ between two runs over the same files.
std::string withoutTime(std::string text) {
  const size_t at = text.find("Time spent ");
  if (at != std::string::npos)
    text.erase(at, text.find('.', at) - at);
  return text;
}

// Two files sharing a run of lines, and a third repeating part of it, under `dir`.
void makeTree(testing_support::TempDir& dir, const std::string& tag) {
  std::string shared;
  for (int i = 0; i < 12; ++i)
    shared += tag + " line " + std::to_string(i) + " = " + std::to_string(i * i) + ";\n";
  dir.write("a.c", "int a;\n" + shared);
  dir.write("b.c", shared + "int b;\n");
  dir.write("sub/c.c", shared.substr(0, shared.size() / 2) + "int c;\n");
}

// The window saves its text report as JSON or SARIF afterwards; that must be the document a
// search in that format writes, and nothing when the last report is not whole.
TEST(SearchReportAs, GivesTheDocumentOfASearchInThatFormat) {
  testing_support::TempDir dir;
  std::string shared;
  for (int i = 0; i < 9; ++i)
    shared += "line " + std::to_string(i) + " = " + std::to_string(i * i) + ";\n";
  dir.write("a.c", "int a;\n" + shared);
  dir.write("b.c", shared + "int b;\n");
  for (const uint8_t format : {kFormatJson, kFormatSarif, kFormatGcc}) {
    SCOPED_TRACE(static_cast<int>(format));
    const std::string direct = searchText(settingsFor(dir.path(), format));
    Collect shown;
    Search search(settingsFor(dir.path(), kFormatText), shown);
    ASSERT_TRUE(search.run().isOk());
    EXPECT_NE(shown.text.find("Found 1 similar fragment."), std::string::npos);
    const std::string textReport = shown.text;
    Collect saved;
    ASSERT_TRUE(search.reportAs(format, saved));
    EXPECT_EQ(shown.text, textReport);
    if (format == kFormatGcc) {
      EXPECT_EQ(saved.text, direct);
      continue;
    }
    nlohmann::json a = nlohmann::json::parse(saved.text);
    nlohmann::json b = nlohmann::json::parse(direct);
    if (format == kFormatJson) {
      a["summary"].erase("seconds");
      b["summary"].erase("seconds");
    }
    EXPECT_EQ(a, b);
  }
  Collect out;
  Search collectedOnly(settingsFor(dir.path(), kFormatText), out);
  ASSERT_TRUE(collectedOnly.collect().isOk());
  EXPECT_NE(collectedOnly.result(), nullptr);
  Collect saved;
  EXPECT_FALSE(collectedOnly.reportAs(kFormatJson, saved));
  EXPECT_EQ(saved.text, "");
}

// Each search owns its state: two running at once on their own threads give exactly the reports
// each gives alone.
TEST(Search, TwoSearchesAtOnceGiveTheirOwnReports) {
  testing_support::TempDir first;
  testing_support::TempDir second;
  makeTree(first, "alpha");
  makeTree(second, "beta");
  Settings a = settingsFor(first.path(), kFormatText);
  a.recurse = 1;
  a.matchLines = 4;
  Settings b = settingsFor(second.path(), kFormatJson);
  b.recurse = 1;
  b.matchLines = 5;
  const std::string aloneA = searchText(a);
  const std::string aloneB = searchText(b);
  ASSERT_NE(aloneA.find("similar fragments"), std::string::npos);
  for (int round = 0; round < 4; ++round) {
    std::string atOnceA;
    std::string atOnceB;
    std::thread other([&] { atOnceB = searchText(b); });
    atOnceA = searchText(a);
    other.join();
    EXPECT_EQ(withoutTime(atOnceA), withoutTime(aloneA));
    nlohmann::json docA = nlohmann::json::parse(atOnceB);
    nlohmann::json docB = nlohmann::json::parse(aloneB);
    docA["summary"].erase("seconds");
    docB["summary"].erase("seconds");
    EXPECT_EQ(docA, docB);
  }
}

// A fatal error ends the search, not the process: the status carries the message, and the
// report holds only what came before it (the text of the message is the front end's to write).
TEST(Search, FatalErrorsComeBackAsAStatus) {
  testing_support::TempDir dir;
  dir.write("a.c", "int a;\n");
  struct Row {
    const char* name;
    int32_t matchLines;
    std::string baseline;
    const char* message;
  };
  const Row rows[] = {
      {"too many lines", 64, "", "Too large minimal lines number"},
      {"baseline missing", 8, dir.path() + "none.json", "Can't use baseline file \""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Settings s = settingsFor(dir.path(), kFormatText);
    s.matchLines = row.matchLines;
    s.baselineFile = row.baseline;
    s.showSettings = 1;
    Collect out;
    Search search(s, out);
    const Status status = search.run();
    ASSERT_TRUE(status.isFatal());
    EXPECT_EQ(status.exitCode(), 255);
    EXPECT_TRUE(status.message().starts_with(row.message)) << status.message();
    EXPECT_TRUE(out.text.starts_with("Current settings:\r\n"));
    EXPECT_EQ(out.text.find("Examined"), std::string::npos);
    EXPECT_EQ(search.result(), nullptr);
  }
}

}  // namespace
