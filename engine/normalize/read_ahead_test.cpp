#include "engine/normalize/read_ahead.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

class ReadAheadTest : public ::testing::Test {
 protected:
  void SetUp() override { settings.matchLines = 2; }

  // A file of `lines` distinct lines, so that every file has its own windows.
  std::string makeFile(const std::string& name, int lines) {
    std::ofstream out(root + name);
    for (int i = 0; i < lines; ++i)
      out << "int " << name[0] << i << " = " << i << ";\n";
    return root + name;
  }

  // The result read ahead matches a direct read, window by window.
  void expectSameAsDirect(const LexedFile& got, const std::string& path) {
    const LexedFile direct = lexFile(settings, path, kLangCpp);
    ASSERT_EQ(got.outcome, direct.outcome);
    ASSERT_EQ(got.buffer != nullptr, direct.buffer != nullptr);
    if (!direct.buffer)
      return;
    EXPECT_EQ(got.buffer->fileCrc, direct.buffer->fileCrc);
    EXPECT_EQ(got.buffer->fileCrc2, direct.buffer->fileCrc2);
    EXPECT_EQ(got.buffer->lastLineNo, direct.buffer->lastLineNo);
    ASSERT_EQ(got.buffer->windows.size(), direct.buffer->windows.size());
    for (size_t i = 0; i < direct.buffer->windows.size(); ++i) {
      EXPECT_EQ(got.buffer->windows[i].fullKey(), direct.buffer->windows[i].fullKey());
      EXPECT_EQ(got.buffer->windows[i].filePos, direct.buffer->windows[i].filePos);
      EXPECT_EQ(got.buffer->windows[i].fileIndex, -1);
    }
  }

  testing_support::TempDir dir;
  const std::string root = dir.path();
  Settings settings;
};

TEST_F(ReadAheadTest, TakesPlannedFilesInOrderAndPassesOverSkippedOnes) {
  std::vector<std::string> paths;
  std::vector<ReadAhead::Planned> plan;
  for (int i = 0; i < 30; ++i) {
    paths.push_back(makeFile(
        std::string(1, static_cast<char>('a' + i % 26)) + std::to_string(i) + ".c", 1 + i * 37));
    plan.push_back({paths.back(), kLangCpp});
  }
  for (const unsigned threads : {1u, 2u, 8u}) {
    SCOPED_TRACE(threads);
    ReadAhead readAhead(settings, threads);
    // Planned in three pieces, as the walk plans folder after folder.
    readAhead.plan({plan.begin(), plan.begin() + 10});
    readAhead.planMore({plan.begin() + 10, plan.begin() + 20});
    readAhead.planMore({plan.begin() + 20, plan.end()});
    for (int i = 0; i < 30; ++i) {
      if (i % 4 == 1)
        continue;  // excluded by the walk after all: dropped when a later file is taken
      LexedFile got;
      if (readAhead.take(paths[i], kLangCpp, got)) {
        expectSameAsDirect(got, paths[i]);
      }
    }
    // Taken or passed over, a file is no longer planned.
    LexedFile none;
    EXPECT_FALSE(readAhead.take(paths[0], kLangCpp, none));
    EXPECT_FALSE(readAhead.take(paths[25], kLangCpp, none));  // passed over when 26 was taken
  }
}

TEST_F(ReadAheadTest, OtherLanguageOrNewPlanIsNotTaken) {
  const std::string a = makeFile("a.c", 50);
  const std::string b = makeFile("b.c", 50);
  const std::string gone = root + "gone.c";
  ReadAhead readAhead(settings, 1);
  readAhead.plan({{a, kLangCpp}, {gone, kLangCpp}, {b, kLangCpp}});
  LexedFile got;
  EXPECT_FALSE(readAhead.take(a, kLangJava, got));
  if (readAhead.take(gone, kLangCpp, got)) {
    EXPECT_EQ(got.outcome, LexedFile::Outcome::kCantOpen);
  }
  readAhead.plan({{a, kLangCpp}});
  EXPECT_FALSE(readAhead.take(b, kLangCpp, got));
  if (readAhead.take(a, kLangCpp, got)) {
    expectSameAsDirect(got, a);
  }
}

}  // namespace
