#include "engine/detect/window_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "config/settings.h"
#include "engine/detect/live_index.h"
#include "engine/detect/search_driver.h"
#include "engine/detect/search_state.h"
#include "engine/normalize/read_ahead.h"
#include "tests/test_support.h"

namespace {

// Takes the report and says nothing: the test reads the search's groups directly.
class Silent : public ReportTarget {
 public:
  void write(std::string_view) override {}
};

std::vector<FileStr> fileWindows(int count, uint32_t keyBase, int64_t posBase) {
  std::vector<FileStr> v;
  for (int i = 0; i < count; ++i) {
    FileStr w;
    w.key = keyBase + static_cast<uint32_t>(i);
    w.key2 = ~w.key;
    w.lineIndex = i;
    w.filePos = posBase + int64_t{1000} * i;
    w.lineNo = 3 * i + 1;
    w.lineSpan = 8 + i % 5;
    v.push_back(w);
  }
  return v;
}

// The first place of `w`'s key, or fileIndex -1.
FileStr firstOf(const WindowIndex& index, const FileStr& w) {
  FileStr first;
  if (!index.findFirst(w.fullKey(), first))
    first.fileIndex = -1;
  return first;
}

// window() leaves the keys out: `keys` false skips them.
void expectPlace(const FileStr& got, const FileStr& want, int32_t fileIndex, bool keys = true) {
  if (keys) {
    EXPECT_EQ(got.key, want.key);
    EXPECT_EQ(got.key2, want.key2);
  }
  EXPECT_EQ(got.fileIndex, fileIndex);
  EXPECT_EQ(got.lineIndex, want.lineIndex);
  EXPECT_EQ(got.filePos, want.filePos);
  EXPECT_EQ(got.lineNo, want.lineNo);
  EXPECT_EQ(got.lineSpan, want.lineSpan);
}

}  // namespace

// Enough windows to grow the table many times; positions past 4 GiB in one file. Every key gives
// back the whole place it was first seen at, whatever the order files come in; removing that file
// moves the key on to its next place in file order, and replacing a file changes only its own.
TEST(WindowIndexTest, FirstPlacesFollowAddsRemovesAndReplaces) {
  WindowIndex index;
  const auto a = fileWindows(30000, 0, 0);
  const auto b = fileWindows(30000, 10000, int64_t{5} << 32);
  const auto c = fileWindows(100, 0, 7);
  index.addFile(2, b, 0);
  index.addFile(0, a, 0);  // comes before file 2: takes over keys 10000 to 29999
  index.addFile(3, c, 0);
  EXPECT_EQ(index.keyCount(), 40000u);
  EXPECT_EQ(index.windowTotal(), 60100u);
  for (const FileStr& w : b) {
    SCOPED_TRACE(w.key);
    if (w.key < 30000)
      expectPlace(firstOf(index, w), a[w.key], 0);
    else
      expectPlace(firstOf(index, w), w, 2);
  }
  // Every window of a file links to its key's first place.
  FileStr place, first;
  EXPECT_FALSE(index.window(3, 5, place, first));
  expectPlace(place, c[5], 3, false);
  expectPlace(first, a[5], 0, false);
  EXPECT_FALSE(index.window(2, 0, place, first));
  expectPlace(first, a[10000], 0, false);
  EXPECT_TRUE(index.window(2, 20000, place, first));
  EXPECT_EQ(index.keyOf(3, 7), c[7].fullKey());

  index.removeFile(0);
  EXPECT_EQ(index.keyCount(), 30100u);
  for (const FileStr& w : a) {
    SCOPED_TRACE(w.key);
    if (w.key < 100)
      expectPlace(firstOf(index, w), c[w.key], 3);
    else if (w.key >= 10000)
      expectPlace(firstOf(index, w), b[w.key - 10000], 2);
    else
      EXPECT_EQ(firstOf(index, w).fileIndex, -1);
  }
  EXPECT_TRUE(index.window(3, 5, place, first));
  EXPECT_TRUE(index.window(2, 0, place, first));
  EXPECT_EQ(index.keyOf(2, 0), b[0].fullKey());

  // File 3 shrinks to keys 0 to 49 and file 2 to nothing.
  index.replaceFile(3, fileWindows(50, 0, 7), 0);
  index.replaceFile(2, {}, 0);
  EXPECT_EQ(index.keyCount(), 50u);
  EXPECT_EQ(index.windowTotal(), 50u);
  expectPlace(firstOf(index, c[49]), c[49], 3);
  EXPECT_EQ(firstOf(index, c[50]).fileIndex, -1);
  EXPECT_EQ(index.files(), (std::vector<int32_t>{2, 3}));
  index.removeFile(2);
  index.removeFile(3);
  EXPECT_EQ(index.keyCount(), 0u);
  EXPECT_TRUE(index.files().empty());
  index.clear();
}

// One key in three files and twice in one file: the first place is always the earliest present.
TEST(WindowIndexTest, AKeyInManyPlacesMovesToTheNextEarliest) {
  const auto one = [](int32_t lineIndex, int32_t lineNo) {
    FileStr w;
    w.key = 7;
    w.key2 = 9;
    w.lineIndex = lineIndex;
    w.filePos = lineNo * 10;
    w.lineNo = lineNo;
    w.lineSpan = 4;
    return w;
  };
  FileStr filler = one(0, 1);
  filler.key = 8;
  WindowIndex index;
  index.addFile(5, {one(0, 1)}, 0);
  index.addFile(9, {one(0, 3)}, 0);
  index.addFile(7, {filler, filler, one(2, 20), one(3, 30)}, 0);
  expectPlace(firstOf(index, one(0, 1)), one(0, 1), 5);
  index.removeFile(5);
  expectPlace(firstOf(index, one(0, 1)), one(2, 20), 7);
  FileStr place, first;
  EXPECT_FALSE(index.window(9, 0, place, first));
  expectPlace(first, one(2, 20), 7, false);
  EXPECT_FALSE(index.window(7, 3, place, first));
  EXPECT_EQ(first.lineIndex, 2);
  index.replaceFile(7, {filler}, 0);
  expectPlace(firstOf(index, one(0, 1)), one(0, 3), 9);
  index.addFile(1, {filler, one(1, 40)}, 0);
  expectPlace(firstOf(index, one(0, 1)), one(1, 40), 1);
  EXPECT_FALSE(index.window(9, 0, place, first));
  EXPECT_EQ(first.fileIndex, 1);
  EXPECT_FALSE(index.window(7, 0, place, first));
  EXPECT_EQ(first.fileIndex, 1);  // the filler too
}

TEST(FileTableTest, SameNameAndCopyRulesFollowTheFilesPresent) {
  FileTable t;
  const int32_t a = t.add("/x/A.c", "A.C", true, 1);
  const int32_t b = t.add("/y/a.c", "A.C", true, 2);   // same name as a
  const int32_t c = t.add("/y/c.c", "C.C", true, 2);   // not a copy of b: b is passed over
  const int32_t d = t.add("/y/d.c", "D.C", true, 1);   // copy of a
  const int32_t e = t.add("/y/e.c", "E.C", false, 0);  // unread
  const int32_t f = t.add("/z/f.c", "", true, 1);      // rule off for its name; copy of a
  EXPECT_EQ(t.role(a), FileTable::Role::kCompared);
  EXPECT_EQ(t.role(b), FileTable::Role::kSameName);
  EXPECT_EQ(t.originalOf(b), a);
  EXPECT_EQ(t.role(c), FileTable::Role::kCompared);
  EXPECT_EQ(t.role(d), FileTable::Role::kCopy);
  EXPECT_EQ(t.originalOf(d), a);
  EXPECT_EQ(t.role(e), FileTable::Role::kUnread);
  EXPECT_EQ(t.role(f), FileTable::Role::kCopy);
  EXPECT_EQ(t.find("/y/d.c"), d);

  t.remove(a);
  EXPECT_EQ(t.role(b), FileTable::Role::kCompared);
  EXPECT_EQ(t.role(c), FileTable::Role::kCopy);
  EXPECT_EQ(t.originalOf(c), b);
  EXPECT_EQ(t.role(d), FileTable::Role::kCompared);
  EXPECT_EQ(t.originalOf(f), d);
  EXPECT_EQ(t.find("/x/A.c"), -1);
  // Ids are never given again.
  EXPECT_EQ(t.add("/x/A.c", "A.C", true, 1), 6);
  EXPECT_EQ(t.ids(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
}

namespace {

// A small random tree that changes step by step, kept both on disk (for a fresh search) and in a
// live index (files named so that the walk's order is the order they were added in).
class Differential {
 public:
  Differential(uint32_t seed, int32_t matchLines) : rng_(seed), live_(matchLines) {
    settings_.matchLines = matchLines;
    settings_.jobs = 1;
  }

  void step() {
    const int op = static_cast<int>(rng_() % 10);
    if (paths_.empty() || op < 4) {
      char name[32];
      std::snprintf(name, sizeof name, "f%04d.c", next_++);
      const std::string path = dir_.write(name, randomText());
      const int32_t id = live_.add(path, upper(name), readContent(path));
      paths_[id] = path;
      return;
    }
    auto it = paths_.begin();
    std::advance(it, static_cast<long>(rng_() % paths_.size()));
    if (op < 8) {
      writeFile(it->second, randomText());
      live_.replace(it->first, readContent(it->second));
    } else {
      std::remove(it->second.c_str());
      live_.remove(it->first);
      paths_.erase(it);
    }
  }

  // Groups of the live index and of a fresh search, as text that names files by path.
  std::string liveGroups() const {
    Grouping g = live_.groups();
    std::vector<const DupInfo*> order;
    for (const auto& [key, group] : g.groups)
      order.push_back(&group);
    std::sort(order.begin(), order.end(),
              [](const DupInfo* a, const DupInfo* b) { return groupBefore(*a, *b); });
    return describe(order, g.fragments, [&](int32_t id) { return live_.files().path(id); });
  }

  std::string searchGroups() {
    Settings s = settings_;
    s.searchPaths = {dir_.path()};
    Silent host;
    Search search(s, host);
    EXPECT_TRUE(search.collect().isOk());
    const SearchState& state = search.state();
    return describe(state.groupOrder, state.reporter.fragmentsFound,
                    [&](int32_t index) { return state.fileList[index].path; });
  }

 private:
  template <typename PathOf>
  static std::string describe(const std::vector<const DupInfo*>& order, int32_t fragments,
                              PathOf pathOf) {
    std::string text = "fragments " + std::to_string(fragments) + "\n";
    const auto place = [&](const FileStr& p) {
      return pathOf(p.fileIndex) + ":" + std::to_string(p.lineIndex) + "/" +
             std::to_string(p.lineNo) + "+" + std::to_string(p.lineSpan) + "@" +
             std::to_string(p.filePos) + "#" + std::to_string(p.fullKey());
    };
    for (const DupInfo* g : order) {
      text += "group " + std::to_string(g->fullKey()) + " x" + std::to_string(g->fragments) +
              " longest " + place(g->longest) + "\n";
      for (const FileStr& p : g->places)
        text += "  " + place(p) + "\n";
    }
    return text;
  }

  static std::string upper(std::string s) {
    for (char& c : s)
      c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return s;
  }

  static void writeFile(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }

  FileContent readContent(const std::string& path) const {
    LexedFile lexed = lexFile(settings_, path, kLangCpp);
    FileContent c;
    c.read = lexed.outcome == LexedFile::Outcome::kOk;
    if (c.read) {
      c.contentKey = static_cast<uint64_t>(lexed.buffer->fileCrc) << 32 | lexed.buffer->fileCrc2;
      c.windows = std::move(lexed.buffer->windows);
    }
    return c;
  }

  // Lines from a small pool, so that windows repeat within and across files; now and then a run
  // of an earlier text, a whole earlier text (a copy, sometimes differing only in blanks), an
  // empty file, or a binary one.
  std::string randomText() {
    static const char* const kPool[] = {"a = 1;", "b = 2;",    "c(a, b);", "}",
                                        "{",      "return a;", "// note",  ""};
    const int kind = static_cast<int>(rng_() % 12);
    if (kind == 0)
      return "";
    if (kind == 1)
      return std::string("x\0y\n", 4);
    if (kind <= 3 && !texts_.empty()) {
      std::string copy = texts_[rng_() % texts_.size()];
      if (kind == 3)
        copy = "  " + copy;  // blanks only: still a copy
      return copy;
    }
    std::string text;
    const int lines = static_cast<int>(rng_() % 24);
    for (int i = 0; i < lines; ++i) {
      if (rng_() % 8 == 0 && !texts_.empty()) {
        const std::string& other = texts_[rng_() % texts_.size()];
        const size_t from = other.empty() ? 0 : rng_() % other.size();
        text += other.substr(
            other.rfind('\n', from) == std::string::npos ? 0 : other.rfind('\n', from) + 1);
        continue;
      }
      const uint32_t r = rng_() % 12;
      text += r < 8 ? std::string(kPool[r]) : "u" + std::to_string(rng_() % 1000) + "();";
      text += "\n";
    }
    texts_.push_back(text);
    return text;
  }

  testing_support::TempDir dir_;
  std::mt19937 rng_;
  Settings settings_;
  LiveIndex live_;
  std::map<int32_t, std::string> paths_;
  std::vector<std::string> texts_;
  int next_ = 0;
};

}  // namespace

// Random trees, random adds, replaces and removes: after every step the live index's groups (keys,
// places, their order, the order of groups, the fragment count) are a fresh search's on the files.
TEST(LiveIndexTest, GroupsEqualAFreshSearchAfterEveryStep) {
  size_t groups = 0;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Differential d(seed, static_cast<int32_t>(2 + seed % 4));
    for (int step = 0; step < 25; ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      d.step();
      const std::string fresh = d.searchGroups();
      ASSERT_EQ(d.liveGroups(), fresh);
      for (size_t at = fresh.find("\ngroup "); at != std::string::npos;
           at = fresh.find("\ngroup ", at + 1))
        ++groups;
    }
  }
  // The trees hold enough duplicates for the comparison to mean something.
  EXPECT_GT(groups, 2000u);
}
