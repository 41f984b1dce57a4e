#include "engine/detect/dup_collector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/detect/grouping.h"
#include "engine/detect/hash.h"
#include "engine/detect/identical_files.h"
#include "engine/detect/ring_buffer.h"
#include "engine/detect/search_state.h"

namespace {

// Feeds files of ready-made normalized lines straight into identical-file detection, the window
// index and grouping, the way the reader does after the lexer.
class MatchingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    searchState.reporter.resetRunState();
    settings.matchLines = 8;
  }

  void addFile(const std::string& name, const std::vector<std::string>& lines) {
    searchState.fileList.push_back(FileDetails{0, 0, 0, "/t/" + name, name});
    RingBuffer b(settings, static_cast<int32_t>(searchState.fileList.size() - 1));
    int32_t lineNo = 1;
    for (const std::string& l : lines) {
      b.addLine(lineNo, (lineNo - 1) * 10, static_cast<int32_t>(l.size()), l.data());
      ++lineNo;
    }
    finishFile(searchState, b);
    // A pass over the whole index gives what grouping each file as it came gave.
    Grouping g = groupWindows(searchState.windowIndex, settings.matchLines);
    EXPECT_EQ(g.groups.size(), searchState.groups.size());
    for (const auto& [key, group] : g.groups) {
      const auto it = searchState.groups.find(key);
      ASSERT_NE(it, searchState.groups.end());
      EXPECT_EQ(group.fragments, it->second.fragments);
      EXPECT_EQ(group.places.size(), it->second.places.size());
    }
  }

  static std::vector<std::string> numbered(const std::string& prefix, int from, int to) {
    std::vector<std::string> v;
    for (int i = from; i <= to; ++i)
      v.push_back(prefix + std::to_string(i));
    return v;
  }

  static std::vector<std::string> join(std::vector<std::string> a,
                                       const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }

  const DupInfo& onlyGroup() {
    EXPECT_EQ(searchState.groups.size(), 1u);
    return searchState.groups.begin()->second;
  }

  Settings settings;
  SearchState searchState;
};

// Finds four bytes that, appended to `prefix`, give the CRC-32 `target`. CRC-32 is affine in its
// input bits, so this is a 32x32 linear system over GF(2).
std::string forgeCrc32(const std::string& prefix, uint32_t target) {
  auto crcOf = [&](uint32_t suffix) {
    std::string s = prefix;
    for (int i = 0; i < 4; ++i)
      s += static_cast<char>(suffix >> (8 * i));
    return crc32Continue(0, s.data(), s.size());
  };
  const uint32_t base = crcOf(0);
  uint32_t cols[32];
  for (int i = 0; i < 32; ++i)
    cols[i] = crcOf(1u << i) ^ base;
  // Solve sum(x_i * cols[i]) = target ^ base by elimination on rows (bits of the result).
  uint32_t rhs = target ^ base;
  uint32_t basisVec[32] = {};   // combined column value with leading bit b
  uint32_t basisMask[32] = {};  // which input bits make it
  for (int i = 0; i < 32; ++i) {
    uint32_t v = cols[i], m = 1u << i;
    for (int b = 31; b >= 0 && v; --b) {
      if (!(v >> b & 1))
        continue;
      if (!basisVec[b]) {
        basisVec[b] = v;
        basisMask[b] = m;
        v = 0;
        break;
      }
      v ^= basisVec[b];
      m ^= basisMask[b];
    }
  }
  uint32_t x = 0;
  for (int b = 31; b >= 0; --b) {
    if (rhs >> b & 1) {
      rhs ^= basisVec[b];
      x ^= basisMask[b];
    }
  }
  std::string s = prefix;
  for (int i = 0; i < 4; ++i)
    s += static_cast<char>(x >> (8 * i));
  return s;
}

}  // namespace

TEST_F(MatchingTest, TwoFilesSharingThirtyLinesMakeOneFragment) {
  const auto shared = numbered("s", 1, 30);
  addFile("a.c", join(numbered("a", 1, 5), shared));
  addFile("b.c", join(numbered("b", 1, 9), shared));
  const DupInfo& g = onlyGroup();
  ASSERT_EQ(g.places.size(), 2u);
  EXPECT_EQ(g.places[0].fileIndex, 1);  // here first, then the earlier place
  EXPECT_EQ(g.places[0].lineNo, 10);
  EXPECT_EQ(g.places[0].lineSpan, 30);
  EXPECT_EQ(g.places[1].fileIndex, 0);
  EXPECT_EQ(g.places[1].lineNo, 6);
  EXPECT_EQ(g.places[1].filePos, 50);
  EXPECT_EQ(searchState.reporter.fragmentsFound, 1);
  EXPECT_EQ(searchState.reporter.filesCollected, 2);
  EXPECT_EQ(searchState.reporter.linesCollected, 35 + 39);
}

TEST_F(MatchingTest, ADifferentLineSplitsTheFragment) {
  auto other = numbered("s", 1, 30);
  other[14] = "different";
  addFile("a.c", numbered("s", 1, 30));
  addFile("b.c", other);
  ASSERT_EQ(searchState.groups.size(), 2u);
  std::vector<int32_t> spans;
  for (const auto& [key, g] : searchState.groups)
    spans.push_back(g.longest.lineSpan);
  std::sort(spans.begin(), spans.end());
  EXPECT_EQ(spans, (std::vector<int32_t>{14, 15}));
  EXPECT_EQ(searchState.reporter.fragmentsFound, 2);
}

TEST_F(MatchingTest, TwentyIdenticalLinesInOneFile) {
  addFile("a.c", std::vector<std::string>(20, "same"));
  const DupInfo& g = onlyGroup();
  ASSERT_EQ(g.places.size(), 2u);
  EXPECT_EQ(g.places[0].lineIndex, 8);
  EXPECT_EQ(g.places[1].lineIndex, 0);
  EXPECT_EQ(g.longest.lineSpan, 8);
  EXPECT_EQ(searchState.reporter.fragmentsFound, 5);
}

TEST_F(MatchingTest, ARepeatCloserThanTheWindowIsIgnored) {
  auto lines = join(numbered("r", 1, 8), numbered("r", 1, 8));
  addFile("far.c", join(join(numbered("r", 1, 8), numbered("x", 1, 12)), numbered("r", 1, 8)));
  EXPECT_EQ(onlyGroup().places.size(), 2u);
  searchState.clear();
  // Five lines apart: the second run overlaps the first window, so no pair is made.
  addFile("near.c", join(numbered("q", 1, 5), std::vector<std::string>(8, "q")));
  addFile("near2.c", join({"z"}, join(numbered("r", 1, 8), numbered("r", 4, 8))));
  EXPECT_TRUE(searchState.groups.empty());
  (void)lines;
}

TEST_F(MatchingTest, ThreeCopiesPairWithTheFirstPlace) {
  settings.matchLines = 4;
  const auto fragment = numbered("f", 1, 12);
  addFile("f1.c", join({"one"}, fragment));
  addFile("f2.c", join({"two", "2"}, fragment));
  addFile("f3.c", join({"three", "3", "3"}, fragment));
  const DupInfo& g = onlyGroup();
  ASSERT_EQ(g.places.size(), 3u);
  EXPECT_EQ(g.places[0].fileIndex, 1);
  EXPECT_EQ(g.places[1].fileIndex, 0);
  EXPECT_EQ(g.places[2].fileIndex, 2);
}

TEST_F(MatchingTest, WholeFileCopiesAreExcluded) {
  addFile("a.c", numbered("a", 1, 20));
  addFile("b.c", numbered("b", 1, 20));
  addFile("c.c", numbered("a", 1, 20));
  addFile("empty1.c", {});
  addFile("empty2.c", {""});
  EXPECT_EQ(searchState.fileList.size(), 3u);
  EXPECT_EQ(searchState.reporter.excludedList,
            "Excluded file /t/c.c - copy of /t/a.c\r\n"
            "Excluded file /t/empty2.c - copy of /t/empty1.c\r\n");
  EXPECT_EQ(searchState.reporter.excludedCount, 2);
  EXPECT_TRUE(searchState.groups.empty());
  EXPECT_EQ(searchState.reporter.filesCollected, 3);
}

TEST_F(MatchingTest, ACrc32CollisionIsNeitherPairedNorACopy) {
  settings.matchLines = 1;
  const std::string a = "int value = compute(alpha);";
  const std::string b =
      forgeCrc32("long other = different(beta)", crc32Continue(0, a.data(), a.size()));
  ASSERT_NE(a, b);
  ASSERT_EQ(crc32Continue(0, a.data(), a.size()), crc32Continue(0, b.data(), b.size()));
  addFile("a.c", {a});
  addFile("b.c", {b});
  EXPECT_EQ(searchState.fileList.size(), 2u);  // not a copy
  EXPECT_EQ(searchState.reporter.excludedCount, 0);
  EXPECT_TRUE(searchState.groups.empty());  // not paired
  // The same line again does pair, so the test above is not passing by accident.
  addFile("c.c", {a, "x"});
  EXPECT_EQ(searchState.groups.size(), 1u);
}

TEST(GroupOrderTest, ProductThenSpanThenLaterFileThenLaterLine) {
  auto group = [](int32_t span, size_t places, int32_t file, int32_t line) {
    DupInfo g;
    g.longest.lineSpan = span;
    g.longest.fileIndex = file;
    g.longest.lineIndex = line;
    g.places.resize(places);
    return g;
  };
  EXPECT_TRUE(groupBefore(group(10, 3, 0, 0), group(14, 2, 0, 0)));   // 30 > 28
  EXPECT_TRUE(groupBefore(group(15, 2, 0, 0), group(10, 3, 0, 0)));   // 30 = 30, 15 > 10
  EXPECT_TRUE(groupBefore(group(10, 2, 5, 0), group(10, 2, 4, 99)));  // later file
  EXPECT_TRUE(groupBefore(group(10, 2, 4, 7), group(10, 2, 4, 6)));   // later line
  EXPECT_FALSE(groupBefore(group(10, 2, 4, 6), group(10, 2, 4, 6)));
  // Products that do not fit in 32 bits still compare right.
  EXPECT_TRUE(groupBefore(group(2000000000, 3, 0, 0), group(2000000000, 2, 0, 0)));
}

TEST(DupInfoTest, AddPlaceRejectsOverlapsAndKeepsTheFirstLongest) {
  DupInfo g;
  auto place = [](int32_t file, int32_t line, int32_t span) {
    FileStr p;
    p.fileIndex = file;
    p.lineIndex = line;
    p.lineSpan = span;
    return p;
  };
  g.longest = place(0, 0, 10);
  g.addPlace(place(0, 0, 10), 8);
  g.addPlace(place(1, 0, 12), 8);
  g.addPlace(place(2, 0, 12), 8);
  g.addPlace(place(0, 7, 40), 8);  // overlaps the first place: ignored, longest untouched
  g.addPlace(place(0, 8, 9), 8);
  ASSERT_EQ(g.places.size(), 4u);
  EXPECT_EQ(g.longest.fileIndex, 1);
  EXPECT_EQ(g.longest.lineSpan, 12);
}

// The plain rule, kept here to check the indexed search of large groups against it.
struct ModelGroup {
  FileStr longest;
  std::vector<FileStr> places;
  void addPlace(const FileStr& p, int32_t matchLines) {
    const int64_t lo = static_cast<int64_t>(p.lineIndex) - matchLines;
    const int64_t hi = static_cast<int64_t>(p.lineIndex) + matchLines;
    for (const FileStr& q : places) {
      if (q.fileIndex == p.fileIndex && q.lineIndex > lo && q.lineIndex < hi)
        return;
    }
    places.push_back(p);
    if (longest.lineSpan < p.lineSpan)
      longest = p;
  }
};

TEST(DupInfoTest, LargeGroupsKeepThePlainRule) {
  uint64_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int32_t>((seed >> 33) % n);
  };
  for (int round = 0; round < 60; ++round) {
    const int32_t matchLines = 1 + next(round % 3 == 0 ? 2 : 12);
    const uint32_t files = 1 + next(6);
    const uint32_t lines = 1 + next(round % 2 == 0 ? 50 : 3000);
    DupInfo g;
    ModelGroup m;
    for (int i = 0; i < 2000; ++i) {
      FileStr p;
      p.fileIndex = next(files);
      p.lineIndex = next(lines);
      p.lineSpan = next(40);
      p.lineNo = i;
      // Mostly the search's own matchLines; now and then another one, as a test may pass.
      const int32_t ml = next(50) == 0 ? 1 + next(20) : matchLines;
      g.addPlace(p, ml);
      m.addPlace(p, ml);
    }
    ASSERT_EQ(g.places.size(), m.places.size()) << "round " << round;
    for (size_t i = 0; i < m.places.size(); ++i) {
      ASSERT_EQ(g.places[i].fileIndex, m.places[i].fileIndex);
      ASSERT_EQ(g.places[i].lineIndex, m.places[i].lineIndex);
      ASSERT_EQ(g.places[i].lineNo, m.places[i].lineNo);
    }
    EXPECT_EQ(g.longest.lineNo, m.longest.lineNo);
    // A copy answers the same as the original.
    DupInfo copy = g;
    FileStr probe;
    probe.fileIndex = 0;
    probe.lineIndex = next(lines);
    copy.addPlace(probe, matchLines);
    g.addPlace(probe, matchLines);
    m.addPlace(probe, matchLines);
    EXPECT_EQ(copy.places.size(), m.places.size());
    EXPECT_EQ(g.places.size(), m.places.size());
  }
}

TEST(DupInfoTest, ManyPlacesOfOneLineInManyFiles) {
  DupInfo g;
  FileStr p;
  for (int32_t f = 0; f < 100000; ++f) {
    p.fileIndex = f;
    for (int32_t line = 0; line < 30; line += 3) {
      p.lineIndex = line;
      g.addPlace(p, 5);
    }
  }
  // Lines 0, 6, 12, 18, 24 of every file: each at least 5 lines from the one kept before it.
  EXPECT_EQ(g.places.size(), 500000u);
}
