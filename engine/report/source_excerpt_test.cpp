// Quoting reads each file a block at a time: the quotes must be what reading it a byte at a time
// gives, wherever a line, a long line's pieces or the end of the file fall against the blocks.
#include "engine/report/source_excerpt.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

// The quote read through a stream, one byte at a time.
std::string quotedByBytes(const std::string& path, int64_t filePos, int32_t lineSpan,
                          int32_t reportLines, bool wholeLines) {
  std::string text;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr)
    return text;
  if (reportLines <= 0 || fseeko(f, static_cast<off_t>(filePos), SEEK_SET) != 0) {
    std::fclose(f);
    return text;
  }
  const int64_t span = lineSpan;
  const int64_t a = reportLines;
  const bool cut = 2 * a + 2 < span;
  const size_t limit = wholeLines ? SIZE_MAX : 3189;
  for (int64_t k = 1; k <= span; ++k) {
    std::string line;
    int c = 0;
    while (line.size() < limit && (c = std::getc(f)) != EOF) {
      line += static_cast<char>(c);
      if (c == '\n')
        break;
    }
    if (line.empty())
      break;
    if (!cut || k <= a || k > span - a) {
      char number[8];
      std::snprintf(number, sizeof number, "%04d ", static_cast<int>(k % 10000));
      text += number + line;
    }
    if (cut && k == a) {
      const int64_t skipped = span - 2 * a;
      text +=
          "..." + std::to_string(skipped) + (skipped == 1 ? " line" : " lines") + " skipped...\r\n";
    }
  }
  std::fclose(f);
  return text;
}

TEST(SourceExcerptTest, QuotesWhatReadingByteByByteQuotes) {
  testing_support::TempDir dir;
  // Lines of every length around the block size, CR LF ends, a line of several pieces, and a last
  // line with no line feed.
  std::string mixed;
  for (int i = 0; i < 400; ++i)
    mixed += std::string(static_cast<size_t>(i * 37 % 150), 'a' + static_cast<char>(i % 26)) +
             (i % 3 == 0 ? "\r\n" : "\n");
  mixed += std::string(9000, 'x') + "\n" + std::string(3189, 'y') + "\n" + std::string(3190, 'z') +
           "\nend";
  std::string shortLines;
  for (int i = 0; i < 3000; ++i)
    shortLines += "l" + std::to_string(i) + "\n";
  const std::vector<std::string> files = {dir.write("mixed.c", mixed),
                                          dir.write("short.c", shortLines),
                                          dir.write("empty.c", ""), dir.write("blank.c", "\n\n\n")};
  struct Case {
    int64_t filePos;
    int32_t lineSpan;
    int32_t reportLines;
  };
  const std::vector<Case> cases = {
      {0, 1, 1},          {0, 5, 2},         {0, 6, 2},      {0, 7, 2},       {0, 500, 3},
      {0, 500, 1000},     {3, 40, 1},        {8190, 30, 4},  {8191, 300, 8},  {8192, 3, 1},
      {12345, 2000, 50},  {1000000, 5, 2},   {-1, 5, 2},     {0, 0, 3},       {0, 5, 0},
      {0, 2147483647, 2}, {16000, 400, 100}, {19000, 30, 2}, {20000, 12, 12},
  };
  for (const std::string& path : files) {
    for (const Case& c : cases) {
      for (const bool whole : {false, true}) {
        EXPECT_EQ(sourceExcerpt(path, c.filePos, c.lineSpan, c.reportLines, whole),
                  quotedByBytes(path, c.filePos, c.lineSpan, c.reportLines, whole))
            << path << " at " << c.filePos << ", " << c.lineSpan << " lines, " << c.reportLines
            << (whole ? " whole" : " in pieces");
      }
    }
  }
  EXPECT_EQ(sourceExcerpt(dir.path() + "missing.c", 0, 3, 1), "");
  EXPECT_EQ(sourceExcerpt(dir.path(), 0, 3, 1), "");
}

}  // namespace
