#include "server/workspace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "config/languages.h"
#include "engine/detect/search_driver.h"
#include "engine/report/report_format.h"
#include "tests/test_support.h"

namespace {

class Silent : public ReportTarget {
 public:
  void write(std::string_view) override {}
};

std::string describe(const std::vector<WorkspaceGroup>& groups) {
  std::string text;
  for (const WorkspaceGroup& g : groups) {
    text += g.kind + " " + std::to_string(g.key) + " lines " + std::to_string(g.lines) + ":";
    for (const WorkspacePlace& p : g.places) {
      text += " " + p.path + ":" + std::to_string(p.startLine) + "-" + std::to_string(p.endLine);
    }
    text += "\n";
  }
  return text;
}

// What a fresh search gives: its groups (places named by `rename` of their paths) and figures.
struct Fresh {
  std::vector<WorkspaceGroup> groups;
  int64_t files = 0;
  int64_t lines = 0;
  int64_t duplicatedLines = 0;
};

Fresh freshSearch(Settings settings, const std::map<std::string, std::string>& rename) {
  Silent host;
  Search search(settings, host);
  EXPECT_TRUE(search.collect().isOk());
  Fresh out;
  const SearchResult& result = *search.result();
  out.files = result.counters.filesCollected;
  out.lines = result.counters.linesCollected;
  out.duplicatedLines = result.summary.duplicatedLines;
  for (const DupInfo* group : result.groupsWithCopies) {
    WorkspaceGroup g;
    g.key = group->fullKey();
    g.kind = groupKindName(*group);
    g.lines = group->longest.lineSpan;
    for (const FileStr& place : group->places) {
      const std::string& path = result.pathOf(place);
      const auto renamed = rename.find(path);
      g.places.push_back({renamed == rename.end() ? path : renamed->second, place.lineNo,
                          static_cast<int32_t>(lastCoveredLine(place))});
    }
    out.groups.push_back(std::move(g));
  }
  return out;
}

// A workspace of a few folders that an editor and the disk change step by step at random, and a
// fresh search over a copy of what the workspace holds after each step.
class Session {
 public:
  Session(uint32_t seed, int32_t matchLines) : rng_(seed) {
    settings_.matchLines = matchLines;
    settings_.jobs = 1;
    for (int i = 0; i < 8; ++i)
      writeDisk(randomName(), randomText());
    workspace_ = std::make_unique<Workspace>(settings_, std::vector<std::string>{root_.path()});
  }

  Workspace& workspace() { return *workspace_; }

  // The editor types, saves, closes, creates; the disk changes under it.
  void step() {
    const int op = static_cast<int>(rng_() % 10);
    const std::string path = op < 8 && !known_.empty() ? pick() : randomName();
    switch (op) {
      case 0:
      case 1:
      case 2:
      case 8:  // an unsaved text, perhaps of a file not yet on disk
        workspace_->update(path, randomText());
        buffers_[path] = true;
        break;
      case 3:  // saved
        if (buffers_.erase(path) != 0)
          writeDisk(path, workspace_->textOf(path));
        workspace_->revert(path);
        break;
      case 4:  // closed unsaved
        buffers_.erase(path);
        workspace_->revert(path);
        break;
      case 5:
      case 9:  // changed or created on disk
        writeDisk(path, randomText());
        if (!buffers_.contains(path))
          workspace_->revert(path);
        break;
      default:  // deleted
        std::remove(path.c_str());
        known_.erase(std::remove(known_.begin(), known_.end(), path), known_.end());
        buffers_.erase(path);
        workspace_->remove(path);
        break;
    }
  }

  // A fresh search over the files the workspace holds, in its order, with their texts.
  Fresh fresh(const std::string& snippet = {}) {
    testing_support::TempDir copy;
    Settings s = settings_;
    s.recurse = 0;
    s.excludeSameNameFiles = 0;
    std::map<std::string, std::string> rename;
    for (const std::string& path : workspace_->files()) {
      const std::string mirrored =
          copy.write("w/" + path.substr(root_.path().size()), workspace_->textOf(path));
      s.searchPaths.push_back(mirrored);
      rename[mirrored] = path;
    }
    if (!snippet.empty()) {
      const std::string path = copy.write("snippet/snippet.c", snippet);
      s.searchPaths.push_back(path);
      rename[path] = "";
    }
    return freshSearch(s, rename);
  }

  const Settings& settings() const { return settings_; }
  const std::string& root() const { return root_.path(); }
  std::string randomText() {
    static const char* const kPool[] = {"a = 1;", "b = 2;",    "c(a, b);", "}",
                                        "{",      "return a;", "// note",  ""};
    const int kind = static_cast<int>(rng_() % 12);
    if (kind == 0)
      return "";
    if (kind <= 2 && !texts_.empty())
      return texts_[rng_() % texts_.size()];  // a copy of a whole earlier text
    std::string text;
    const int lines = static_cast<int>(rng_() % 24);
    for (int i = 0; i < lines; ++i) {
      if (rng_() % 8 == 0 && !texts_.empty()) {
        const std::string& other = texts_[rng_() % texts_.size()];
        text += other.substr(other.size() / 2);
        if (!text.empty() && text.back() != '\n')
          text += "\n";
        continue;
      }
      const uint32_t r = rng_() % 12;
      text += r < 8 ? std::string(kPool[r]) : "u" + std::to_string(rng_() % 100) + "();";
      text += "\n";
    }
    texts_.push_back(text);
    return text;
  }

 private:
  std::string pick() { return known_[rng_() % known_.size()]; }

  std::string randomName() {
    static const char* const kFolders[] = {"", "a/", "a/c/", "b/"};
    return root_.path() + kFolders[rng_() % 4] + "f" + std::to_string(rng_() % 40) + ".c";
  }

  void writeDisk(const std::string& path, const std::string& text) {
    root_.write(path.substr(root_.path().size()), text);
    if (std::find(known_.begin(), known_.end(), path) == known_.end())
      known_.push_back(path);
  }

  std::mt19937 rng_;
  testing_support::TempDir root_;
  Settings settings_;
  std::unique_ptr<Workspace> workspace_;
  std::vector<std::string> known_;
  std::map<std::string, bool> buffers_;
  std::vector<std::string> texts_;
};

// Each file's groups, the figures and a snippet's groups, from the workspace and from a fresh
// search over the same files and texts.
// Returns how many groups the files' answers and the snippet's held, so that a run can tell that
// it compared something.
size_t expectSameAsFresh(Session& session) {
  Workspace& ws = session.workspace();
  const Fresh fresh = session.fresh();
  std::string error;
  size_t compared = 0;
  for (const std::string& path : ws.files()) {
    SCOPED_TRACE(path);
    std::vector<WorkspaceGroup> mine;
    EXPECT_TRUE(ws.groupsOf(path, mine, error)) << error;
    std::vector<WorkspaceGroup> want;
    for (const WorkspaceGroup& g : fresh.groups) {
      if (std::any_of(g.places.begin(), g.places.end(),
                      [&](const WorkspacePlace& p) { return p.path == path; }))
        want.push_back(g);
    }
    EXPECT_EQ(describe(mine), describe(want));
    compared += want.size();
  }
  WorkspaceSummary summary;
  EXPECT_TRUE(ws.summary(1000000, summary, error)) << error;
  EXPECT_EQ(summary.files, fresh.files);
  EXPECT_EQ(summary.lines, fresh.lines);
  EXPECT_EQ(summary.duplicatedLines, fresh.duplicatedLines);
  EXPECT_EQ(summary.groups, static_cast<int64_t>(fresh.groups.size()));

  const std::string snippet = session.randomText();
  std::vector<WorkspaceGroup> found;
  EXPECT_TRUE(ws.query(snippet, "c++", found, error)) << error;
  std::vector<WorkspaceGroup> want;
  for (const WorkspaceGroup& g : session.fresh(snippet).groups) {
    // The snippet's first place, then the workspace's.
    const auto mine = std::find_if(g.places.begin(), g.places.end(),
                                   [](const WorkspacePlace& p) { return p.path.empty(); });
    if (mine == g.places.end())
      continue;
    WorkspaceGroup w = g;
    w.places = {*mine};
    for (const WorkspacePlace& p : g.places) {
      if (!p.path.empty())
        w.places.push_back(p);
    }
    want.push_back(std::move(w));
  }
  EXPECT_EQ(describe(found), describe(want)) << "snippet:\n" << snippet;
  return compared + want.size();
}

}  // namespace

// Read once, the workspace answers as a search of its folder does: same walk, same order.
TEST(WorkspaceTest, FirstReadingIsASearchOfTheFolder) {
  Session session(7, 3);
  Settings s = session.settings();
  s.searchPaths = {session.root()};
  s.excludeSameNameFiles = 0;
  s.recurse = 1;
  const Fresh walked = freshSearch(s, {});
  const Fresh listed = session.fresh();
  EXPECT_EQ(describe(walked.groups), describe(listed.groups));
  EXPECT_FALSE(walked.groups.empty());
  expectSameAsFresh(session);
}

// Random edits, saves, closes, creations and deletions: after every step each file's groups, the
// figures and a snippet's groups are those of a fresh search over the same texts.
TEST(WorkspaceTest, AnswersEqualAFreshSearchAfterEveryStep) {
  size_t groups = 0;
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Session session(seed, static_cast<int32_t>(2 + seed % 3));
    for (int step = 0; step < 20; ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      session.step();
      groups += expectSameAsFresh(session);
      if (testing::Test::HasFailure())
        return;
    }
  }
  EXPECT_GT(groups, 1000u);
}

// Wildcards in the name of a file with an unsaved text are bytes of that name: they keep no other
// file out.
TEST(WorkspaceTest, WildcardsInAnEditedPathExcludeNothing) {
  testing_support::TempDir root;
  const std::string text = "a = 1;\nb = 2;\nc(a, b);\nreturn a;\n";
  const std::string star = root.write("x*.c", text + "u1();\n");
  const std::string plain = root.write("xy.c", text);
  Settings settings;
  settings.matchLines = 3;
  settings.excludePatterns = {"z*.c"};
  Workspace ws(settings, {root.path()});
  ws.update(star, text + "u2();\n");
  std::vector<WorkspaceGroup> groups;
  std::string error;
  ASSERT_TRUE(ws.groupsOf(plain, groups, error)) << error;
  ASSERT_EQ(groups.size(), 1u);
  std::vector<std::string> paths;
  for (const WorkspacePlace& p : groups[0].places)
    paths.push_back(p.path);
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{star, plain}));
}

// A folder deleted or created whole is told of by its own path; its files leave or join.
TEST(WorkspaceTest, FoldersComeAndGoWhole) {
  testing_support::TempDir root;
  const std::string text = "a = 1;\nb = 2;\nc(a, b);\nreturn a;\nu1();\n";
  root.write("a/x.c", text + "u2();\n");
  const std::string y = root.write("b/y.c", text + "u3();\n");
  Settings settings;
  settings.matchLines = 3;
  Workspace ws(settings, {root.path()});
  std::vector<WorkspaceGroup> groups;
  std::string error;
  ASSERT_TRUE(ws.groupsOf(y, groups, error)) << error;
  EXPECT_EQ(groups.size(), 1u);

  std::filesystem::remove_all(root.path() + "a");
  ws.remove(root.path() + "a");
  ASSERT_TRUE(ws.groupsOf(y, groups, error)) << error;
  EXPECT_TRUE(groups.empty());

  const std::string z = root.write("c/d/z.c", text + "u4();\n");
  ws.revert(root.path() + "c");
  ASSERT_TRUE(ws.groupsOf(y, groups, error)) << error;
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].places.back().path, y);
  EXPECT_EQ(groups[0].places.front().path, z);
}
