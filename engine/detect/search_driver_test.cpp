#include "engine/detect/search_driver.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/detect/search_state.h"
#include "tests/test_support.h"

namespace {

class Collect : public ReportTarget {
 public:
  void write(std::string_view t) override { text.append(t); }
  std::string text;
};

// Both phases in the window's way: the report goes to the target the front end installed.
std::string search(Settings& s, const std::string& folder, uint8_t format) {
  Collect out;
  searchState.reporter.target = &out;
  searchState.reporter.resetRunState();
  s.reset();
  s.reportFormat = format;
  s.searchPaths = {folder};
  if (runSearch(s, kPhaseCollect) == kSearchOk)
    runSearch(s, kPhaseReport);
  searchState.reporter.target = nullptr;
  return out.text;
}

// The window saves its text report as JSON or SARIF afterwards; that must be the document a
// search in that format writes, and nothing when the last report is not whole.
TEST(LastReportAs, GivesTheDocumentOfASearchInThatFormat) {
  testing_support::TempDir dir;
  std::string shared;
  for (int i = 0; i < 9; ++i)
    shared += "line " + std::to_string(i) + " = " + std::to_string(i * i) + ";\n";
  dir.write("a.c", "int a;\n" + shared);
  dir.write("b.c", shared + "int b;\n");
  Settings s;
  for (const uint8_t format : {kFormatJson, kFormatSarif, kFormatGcc}) {
    SCOPED_TRACE(static_cast<int>(format));
    const std::string direct = search(s, dir.path(), format);
    const std::string text = search(s, dir.path(), kFormatText);
    EXPECT_NE(text.find("Found 1 similar fragment."), std::string::npos);
    Collect shown;
    searchState.reporter.target = &shown;
    const std::string saved = lastReportAs(format);
    EXPECT_EQ(searchState.reporter.target, &shown);
    EXPECT_EQ(shown.text, "");
    searchState.reporter.target = nullptr;
    if (format == kFormatGcc) {
      EXPECT_EQ(saved, direct);
      continue;
    }
    // Elapsed time may differ between the two searches.
    nlohmann::json a = nlohmann::json::parse(saved);
    nlohmann::json b = nlohmann::json::parse(direct);
    if (format == kFormatJson) {
      a["summary"].erase("seconds");
      b["summary"].erase("seconds");
    }
    EXPECT_EQ(a, b);
  }
  s.reset();
  s.searchPaths = {dir.path()};
  ASSERT_EQ(runSearch(s, kPhaseCollect), kSearchOk);
  EXPECT_EQ(lastReportAs(kFormatJson), "");
  resetSearchState();
}

}  // namespace
