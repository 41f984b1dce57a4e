/*
 * Checks that WindowMap's findOrAdd returns each repeated key's full place from its earliest file.
 * It does so across many table growths and with file positions above 4 GiB. Files are added in
 * order, each followed by lookups of its own windows.
 */
#include "engine/detect/window_map.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Window i gets key keyBase + i, so keys repeat across files exactly where their bases overlap; a
// has base 0, so a[k] holds key k.
std::vector<FileStr> fileWindows(int32_t fileIndex, int count, uint32_t keyBase, int64_t posBase) {
  std::vector<FileStr> v;
  for (int i = 0; i < count; ++i) {
    FileStr w;
    w.key = keyBase + static_cast<uint32_t>(i);
    w.key2 = ~w.key;
    w.fileIndex = fileIndex;
    w.lineIndex = i;
    w.filePos = posBase + int64_t{1000} * i;
    w.lineNo = 3 * i + 1;
    w.lineSpan = 8 + i % 5;
    v.push_back(w);
  }
  return v;
}

void expectSamePlace(const FileStr& a, const FileStr& b) {
  EXPECT_EQ(a.key, b.key);
  EXPECT_EQ(a.key2, b.key2);
  EXPECT_EQ(a.fileIndex, b.fileIndex);
  EXPECT_EQ(a.lineIndex, b.lineIndex);
  EXPECT_EQ(a.filePos, b.filePos);
  EXPECT_EQ(a.lineNo, b.lineNo);
  EXPECT_EQ(a.lineSpan, b.lineSpan);
}

}  // namespace

// Enough windows to grow the table many times; positions past 4 GiB in the middle file. Every
// key comes back with the whole place it was first seen at, never a later one.
TEST(WindowMapTest, FirstPlacesSurviveGrowthAndLargeFiles) {
  WindowMap map;
  const auto a = fileWindows(0, 30000, 0, 0);
  const auto b = fileWindows(2, 30000, 10000, int64_t{5} << 32);
  const auto c = fileWindows(3, 100, 0, 7);
  FileStr first;
  map.addFile(a);
  for (const FileStr& w : a)
    ASSERT_FALSE(map.findOrAdd(w, first));
  map.addFile(b);
  for (const FileStr& w : b) {
    // Keys 10000 to 29999 were first seen in a, so the place comes back from a, not from b.
    if (w.key < 30000) {
      ASSERT_TRUE(map.findOrAdd(w, first));
      expectSamePlace(first, a[w.key]);
    } else {
      ASSERT_FALSE(map.findOrAdd(w, first));
    }
  }
  map.addFile(c);
  for (const FileStr& w : c) {
    ASSERT_TRUE(map.findOrAdd(w, first));
    expectSamePlace(first, a[w.key]);
  }
  FileStr late = b.back();
  late.fileIndex = 4;
  map.addFile({late});
  ASSERT_TRUE(map.findOrAdd(late, first));
  expectSamePlace(first, b.back());
  // Distinct keys are 0 through 39999, which is 40000; repeats add none.
  EXPECT_EQ(map.size(), 40000u);
  map.clear();
  EXPECT_EQ(map.size(), 0u);
}
