#include "config/settings.h"

#include <gtest/gtest.h>

TEST(SettingsTest, DefaultsSerialiseToTheStoredLayout) {
  Settings s;
  const BasicSettings::Bytes expected = {0x6E, 0, 0, 0, 0, 0, 2, 8, 0, 0, 0, 4, 0,
                                         0,    0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0,
                                         0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(s.toBytes(), expected);
  EXPECT_TRUE(s.outputFile.empty());
  EXPECT_TRUE(s.searchPaths.empty());
  EXPECT_EQ(s.preprocessOnly, 0);
}

TEST(SettingsTest, CountsAreUnalignedLittleEndianAndRoundTrip) {
  Settings s;
  s.matchLines = 0x01020304;
  s.reportLines = -2;
  s.reserved = {1, 0xA0B0C0D0, 3, 4};
  const auto b = s.toBytes();
  EXPECT_EQ(b[7], 0x04);
  EXPECT_EQ(b[10], 0x01);
  EXPECT_EQ(b[11], 0xFE);
  EXPECT_EQ(b[14], 0xFF);
  EXPECT_EQ(b[27], 0xD0);
  BasicSettings back;
  back.fromBytes(b);
  EXPECT_EQ(back.toBytes(), b);
  EXPECT_EQ(back.matchLines, 0x01020304);
  EXPECT_EQ(back.reportLines, -2);
}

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

TEST(SettingsTest, CopiesOwnTheirPathList) {
  struct Holder : CfgUser {
    using CfgUser::CfgUser;
    const Settings& settings() const { return cfg; }
  };
  Settings s;
  s.searchPaths = {"a", "b", "c"};
  Holder h(s);
  s.searchPaths.clear();
  s.reset();
  EXPECT_EQ(h.settings().searchPaths.size(), 3u);
}
