#include "engine/detect/window_matcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/detect/grouping.h"
#include "engine/detect/search_state.h"
#include "engine/detect/window_index.h"

namespace {

constexpr int32_t kLines = 4;

// Files made of runs copied from a shared pool of keys, between windows of keys of their own, so
// that fragments of every length start and end in the same file, across files and across the
// matcher's batches. One file lies past 4 GiB.
std::vector<std::vector<FileStr>> makeFiles(int files, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<uint32_t> pool(4000);
  for (uint32_t& k : pool)
    k = random();
  std::vector<std::vector<FileStr>> out;
  for (int f = 0; f < files; ++f) {
    std::vector<uint32_t> keys;
    const size_t length = 50 + random() % 900;
    while (keys.size() < length) {
      if (random() % 3 == 0) {
        keys.push_back(random());
        continue;
      }
      const size_t from = random() % pool.size();
      const size_t run = 1 + random() % 40;
      for (size_t i = from; i < std::min(pool.size(), from + run); ++i)
        keys.push_back(pool[i]);
    }
    std::vector<FileStr> windows;
    const int64_t base = f == files / 2 ? int64_t{5} << 32 : 0;
    for (size_t k = 0; k < keys.size(); ++k) {
      FileStr w;
      w.key = keys[k];
      w.key2 = keys[k] * 2654435761u;
      w.lineIndex = static_cast<int32_t>(k);
      w.lineNo = static_cast<int32_t>(2 * k + 1);
      w.lineSpan = 2 * (kLines - 1) + 1;
      w.filePos = base + static_cast<int64_t>(k) * 40;
      windows.push_back(w);
    }
    out.push_back(std::move(windows));
  }
  return out;
}

std::string describe(const FileStr& p) {
  std::ostringstream s;
  s << p.key << '/' << p.key2 << '@' << p.fileIndex << ':' << p.lineIndex << ':' << p.lineNo << '+'
    << p.lineSpan << '#' << p.filePos;
  return s.str();
}

// Everything a search goes on to read: the groups (by key, places in order), the fragment count,
// and every window's place and pair in the index.
std::string snapshot(const SearchState& s) {
  std::vector<uint64_t> keys;
  for (const auto& [key, group] : s.groups)
    keys.push_back(key);
  std::sort(keys.begin(), keys.end());
  std::ostringstream out;
  out << "fragments " << s.reporter.fragmentsFound << " keys " << s.windowIndex.keyCount()
      << " windows " << s.windowIndex.windowTotal() << '\n';
  for (const uint64_t key : keys) {
    const DupInfo& g = s.groups.at(key);
    out << key << " x" << g.fragments << " longest " << describe(g.longest) << ':';
    for (const FileStr& p : g.places)
      out << ' ' << describe(p);
    out << '\n';
  }
  for (const int32_t id : s.windowIndex.files()) {
    for (int32_t i = 0; i < s.windowIndex.windowCount(id); ++i) {
      FileStr here, there;
      const bool first = s.windowIndex.window(id, i, here, there);
      out << describe(here) << (first ? "" : " -> " + describe(there)) << ' '
          << s.windowIndex.keyOf(id, i) << '\n';
    }
  }
  return out.str();
}

// Matches the files one after the other on this thread, as a search with one job does.
std::string matchedInOrder(const std::vector<std::vector<FileStr>>& files) {
  SearchState s;
  for (size_t id = 0; id < files.size(); ++id) {
    s.windowIndex.addFile(static_cast<int32_t>(id), files[id], kLines);
    int32_t fragments = 0;
    groupFile(s.windowIndex, static_cast<int32_t>(id), kLines, s.groups, fragments);
    s.reporter.addFragments(fragments);
  }
  return snapshot(s);
}

Settings settingsWithJobs(uint32_t jobs) {
  Settings settings;
  settings.jobs = jobs;
  settings.matchLines = kLines;
  return settings;
}

}  // namespace

// Several batches' worth of windows: whatever the number of threads, the index links every window
// to the same first place and the groups get the same places in the same order, with the same
// counts, as matching one file after the other.
TEST(WindowMatcherTest, MatchesAsOneThreadDoesForAnyNumberOfThreads) {
  const auto files = makeFiles(250, 7);
  const std::string expected = matchedInOrder(files);
  ASSERT_NE(expected.find(" x"), std::string::npos);  // the fixture makes groups
  for (const uint32_t jobs : {2u, 3u, 8u}) {
    SCOPED_TRACE(jobs);
    SearchState s;
    {
      WindowMatcher matcher(settingsWithJobs(jobs), s);
      ASSERT_EQ(s.matcher, &matcher);
      for (size_t id = 0; id < files.size(); ++id)
        matcher.add(static_cast<int32_t>(id), files[id]);
      matcher.finish();
    }
    EXPECT_EQ(s.matcher, nullptr);
    EXPECT_EQ(snapshot(s), expected);
  }
}

// With one job there are no threads: files are matched as the walk accepts them.
TEST(WindowMatcherTest, OneJobLeavesMatchingToTheWalk) {
  SearchState s;
  WindowMatcher matcher(settingsWithJobs(1), s);
  EXPECT_EQ(s.matcher, nullptr);
  matcher.finish();
}

// A cancelled search, or one whose walk ended early (an error), does not wait for the files still
// to be matched: finish() returns, and so does the destructor with batches still pending.
TEST(WindowMatcherTest, CancelAndEarlyEndStopTheThreads) {
  const auto files = makeFiles(300, 11);
  {
    SearchState s;
    WindowMatcher matcher(settingsWithJobs(2), s);
    for (size_t id = 0; id < files.size(); ++id)
      matcher.add(static_cast<int32_t>(id), files[id]);
    s.reporter.setCancelled(true);
    matcher.finish();
  }
  {
    SearchState s;
    WindowMatcher matcher(settingsWithJobs(4), s);
    for (size_t id = 0; id < files.size(); ++id)
      matcher.add(static_cast<int32_t>(id), files[id]);
  }
}
