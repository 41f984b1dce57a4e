/*
 * Tests that applyReportStyle sets the bundle of report settings for each style from 0 to 4, and
 * that reportStyleName gives "Unknown" for a style outside them.
 */
#include "config/settings.h"

#include <gtest/gtest.h>

TEST(SettingsTest, ReportStyleBundles) {
  struct Row {
    uint8_t style;
    int32_t reportLines;
    uint8_t listExcluded, showSettings, showAll;
  } rows[] = {
      {0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {2, 4, 0, 0, 0}, {3, 4, 1, 1, 0}, {4, 999999, 1, 1, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.style));
    Settings s;
    // Set to 10 first, so the rows show that styles 0 and 1 reset reportLines to 0 instead of
    // keeping it.
    s.reportLines = 10;
    s.applyReportStyle(row.style);
    EXPECT_EQ(s.reportStyle, row.style);
    EXPECT_EQ(s.reportLines, row.reportLines);
    EXPECT_EQ(s.listExcludedFiles, row.listExcluded);
    EXPECT_EQ(s.showSettings, row.showSettings);
    EXPECT_EQ(s.showAllMatchPlaces, row.showAll);
  }
  EXPECT_STREQ(reportStyleName(0), "Compiler style");
  EXPECT_STREQ(reportStyleName(4), "Full");
  EXPECT_STREQ(reportStyleName(7), "Unknown");
}
