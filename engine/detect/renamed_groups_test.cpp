// Renamed copies through whole searches: the kind and the differing lines of a group, the barrier
// a marked region makes, renamed mode against exact mode on random trees, and the differing lines
// against the files' own text read again.
#include "engine/detect/renamed_groups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/collect/language.h"

#include "engine/detect/dup_info.h"
#include "engine/detect/exact_lines.h"
#include "engine/detect/ring_buffer.h"
#include "engine/detect/search_driver.h"
#include "engine/detect/search_state.h"
#include "engine/normalize/lexer.h"
#include "engine/normalize/source_stream.h"
#include "tests/test_support.h"

namespace {

class Collect : public ReportTarget {
 public:
  void write(std::string_view t) override { text.append(t); }
  std::string text;
};

// The shape with each of its holes {0} to {2} filled with a name drawn from `names` and {3} with a
// number below `numbers`, and a line break.
std::string fillShape(std::string shape, std::mt19937& random,
                      const std::vector<std::string>& names, unsigned numbers) {
  for (int k = 0; k < 4; ++k) {
    const std::string hole = "{" + std::to_string(k) + "}";
    const std::string word =
        k == 3 ? std::to_string(random() % numbers) : names[random() % names.size()];
    for (size_t at = shape.find(hole); at != std::string::npos; at = shape.find(hole))
      shape.replace(at, hole.size(), word);
  }
  return shape + "\n";
}

Settings settingsFor(const std::string& folder, bool renamed) {
  Settings s;
  s.reset();
  s.searchPaths = {folder};
  s.recurse = 1;
  s.matchLines = 5;
  s.ignoreIdentifiers = renamed;
  s.ignoreLiterals = renamed;
  // These trees are a few short lines; what they test is matching, not the noise floor.
  s.minTokens = 0;
  return s;
}

struct Place {
  std::string file;
  int32_t first;
  int32_t last;
  std::vector<int32_t> differing;
};

struct Group {
  uint8_t kind;
  std::vector<Place> places;  // in file order
};

// The groups of a search, each with its places in file order.
std::vector<Group> groupsOf(const Settings& settings) {
  Collect out;
  Search search(settings, out);
  EXPECT_TRUE(search.run().isOk());
  std::vector<Group> groups;
  const SearchState& s = search.state();
  for (const DupInfo* g : s.groupOrder) {
    Group group{g->kind, {}};
    for (size_t i = 0; i < g->places.size(); ++i) {
      const FileStr& p = g->places[i];
      const std::string& path = s.fileList[p.fileIndex].path;
      group.places.push_back(
          {path.substr(path.rfind('/') + 1), p.lineNo, p.lineNo + p.lineSpan - 1,
           g->differingLines.empty() ? std::vector<int32_t>() : g->differingLines[i]});
    }
    std::sort(group.places.begin(), group.places.end(),
              [](const Place& a, const Place& b) { return a.file < b.file; });
    groups.push_back(std::move(group));
  }
  return groups;
}

const std::string kTotal =
    "int total(const Items& items) {\n"
    "  int total = 0;\n"
    "  for (const Item& item : items) {\n"
    "    if (item.price > 10)\n"
    "      total += item.price * 2;\n"
    "  }\n"
    "  return total;\n"
    "}\n";
const std::string kSum =
    "int sum(const Rows& rows) {\n"
    "  int sum = 0;\n"
    "  for (const Row& row : rows) {\n"
    "    if (row.cost > 20)\n"
    "      sum += row.cost * 2;\n"
    "  }\n"
    "  return sum;\n"
    "}\n";

TEST(RenamedGroups, KindAndDifferingLines) {
  testing_support::TempDir dir;
  dir.write("a.cpp", kTotal);
  dir.write("b.cpp", "// b\n" + kSum);
  dir.write("c.cpp", "int c;\n" + kTotal);

  EXPECT_TRUE(groupsOf(settingsFor(dir.path(), false)).size() == 1u) << "a and c only";
  const std::vector<Group> groups = groupsOf(settingsFor(dir.path(), true));
  ASSERT_EQ(groups.size(), 1u);
  const Group& g = groups[0];
  EXPECT_EQ(g.kind, kGroupRenamed);
  ASSERT_EQ(g.places.size(), 3u);
  // Every line but the closing braces differs between a and b; c is a's exact copy, one line down.
  EXPECT_EQ(g.places[0].differing, (std::vector<int32_t>{1, 2, 3, 4, 5, 7}));
  EXPECT_EQ(g.places[1].differing, (std::vector<int32_t>{2, 3, 4, 5, 6, 8}));
  EXPECT_TRUE(g.places[2].differing.empty());
}

TEST(RenamedGroups, AnExactCopyStaysExact) {
  testing_support::TempDir dir;
  dir.write("a.cpp", kTotal);
  dir.write("c.cpp", "int c;\n" + kTotal);
  const std::vector<Group> groups = groupsOf(settingsFor(dir.path(), true));
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].kind, kGroupExact);
  EXPECT_EQ(groups[0].places[0].differing, std::vector<int32_t>());
}

// A marked region breaks the run of lines: the lines before and after it form no window together.
TEST(RenamedGroups, AMarkedRegionIsABarrier) {
  std::string lines;
  for (int i = 0; i < 8; ++i)
    lines += "x" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
  const size_t half = lines.size() / 2;  // four lines each side
  testing_support::TempDir dir;
  dir.write("a.c", lines);
  for (const char* between : {"// fragmatch:off\n// fragmatch:on\n", "\n\n#include <x>\n"}) {
    SCOPED_TRACE(between);
    dir.write("b.c", lines.substr(0, half) + between + lines.substr(half) + "int b;\n");
    Settings s = settingsFor(dir.path(), false);
    s.ignoreImports = 1;
    const std::vector<Group> groups = groupsOf(s);
    // A blank line or an import left out lets the copy through; a region does not.
    EXPECT_EQ(groups.size(), between[0] == '/' ? 0u : 1u);
  }
}

// Random trees of a few shapes of line with random names and numbers: every place of exact mode
// lies within a place of renamed mode, and the report is the same for one thread and four.
TEST(RenamedGroups, RenamedModeFindsEveryExactGroup) {
  const char* shapes[] = {"{0} = {1} + {2};", "if ({0} > {3}) {", "  {1} += {0} * {3};",     "}",
                          "return {2};",      "{0}({1}, {3});",   "while ({1} < {3}) {0}++;"};
  const std::vector<std::string> names = {"a", "b", "total", "sum"};
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    testing_support::TempDir dir;
    std::vector<std::string> block;
    for (int i = 0; i < 9; ++i)
      block.push_back(shapes[random() % 7]);
    const auto fill = [&](const std::string& shape) { return fillShape(shape, random, names, 3); };
    // The block as copied word for word into some files, and with other words into the rest.
    std::string copied;
    for (const std::string& shape : block)
      copied += fill(shape);
    for (int f = 0; f < 5; ++f) {
      std::string text;
      for (int i = 0; i < 6; ++i)
        text += fill(shapes[random() % 7]);
      if (f % 2 == 0) {
        text += copied;
      } else {
        for (const std::string& shape : block)
          text += fill(shape);
      }
      for (int i = 0; i < 6; ++i)
        text += fill(shapes[random() % 7]);
      dir.write("f" + std::to_string(f) + ".c", text);
    }
    const std::vector<Group> exact = groupsOf(settingsFor(dir.path(), false));
    const std::vector<Group> renamed = groupsOf(settingsFor(dir.path(), true));
    EXPECT_FALSE(exact.empty());
    EXPECT_TRUE(std::any_of(renamed.begin(), renamed.end(),
                            [](const Group& g) { return g.kind == kGroupRenamed; }));
    for (const Group& e : exact) {
      EXPECT_EQ(e.kind, kGroupExact);
      for (const Place& p : e.places) {
        bool within = false;
        for (const Group& r : renamed) {
          for (const Place& q : r.places)
            within = within || (q.file == p.file && q.first <= p.first && p.last <= q.last);
        }
        EXPECT_TRUE(within) << p.file << ":" << p.first << "-" << p.last;
      }
    }
    Settings one = settingsFor(dir.path(), true);
    one.reportFormat = kFormatJson;
    one.jobs = 1;
    Settings four = one;
    four.jobs = 4;
    Collect a;
    Collect b;
    EXPECT_TRUE(Search(one, a).run().isOk());
    EXPECT_TRUE(Search(four, b).run().isOk());
    EXPECT_EQ(a.text.substr(a.text.find("\"groups\":[")),
              b.text.substr(b.text.find("\"groups\":[")));
  }
}

// What the walk keeps of each line must tell the same lines apart as the files' own text read
// again: the reference here normalizes each file once more without placeholders and compares the
// places' counted lines one by one. The trees hold what moves line numbers between counted lines:
// long comments (more than 255 lines), lines continued over several source lines, imports left
// out and marked regions.
class ExactText : public BasicRingBuffer {
 public:
  using BasicRingBuffer::BasicRingBuffer;
  void addLine(int32_t lineNo, int64_t, int32_t length, const char* text) override {
    if (length == 0 && cfg.compressWhiteSpace)
      return;
    lines.push_back({std::string(text, static_cast<size_t>(length)), lineNo});
  }
  std::vector<std::pair<std::string, int32_t>> lines;
};

std::vector<std::vector<int32_t>> referenceDiffering(const Settings& settings, const SearchState& s,
                                                     const DupInfo& g) {
  Settings exact = settings;
  exact.ignoreIdentifiers = 0;
  exact.ignoreLiterals = 0;
  std::vector<std::vector<std::pair<std::string, int32_t>>> lines;
  for (const FileStr& p : g.places) {
    const std::string& path = s.fileList[p.fileIndex].path;
    ExactText sink(exact);
    SourceStream stream;
    EXPECT_TRUE(stream.open(path));
    EXPECT_EQ(normalizeFile(exact, readingLanguage(exact, path), sink, stream), 0);
    // A place names its first window, not its first counted line: a marked region before it
    // leaves windows out. No two counted lines of these trees begin on one source line.
    size_t i = 0;
    while (i < sink.lines.size() && sink.lines[i].second < p.lineNo)
      ++i;
    std::vector<std::pair<std::string, int32_t>> own;
    for (; i < sink.lines.size() && sink.lines[i].second < p.lineNo + p.lineSpan; ++i)
      own.push_back(sink.lines[i]);
    lines.push_back(std::move(own));
  }
  size_t first = 0;
  for (size_t i = 1; i < g.places.size(); ++i) {
    if (g.places[i] < g.places[first])
      first = i;
  }
  std::vector<std::vector<int32_t>> differing(g.places.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    for (size_t k = 0; i != first && k < std::min(lines[i].size(), lines[first].size()); ++k) {
      if (lines[i][k].first != lines[first][k].first) {
        differing[i].push_back(lines[i][k].second);
        differing[first].push_back(lines[first][k].second);
      }
    }
  }
  for (std::vector<int32_t>& d : differing) {
    std::sort(d.begin(), d.end());
    d.erase(std::unique(d.begin(), d.end()), d.end());
  }
  return differing;
}

TEST(RenamedGroups, DifferingLinesAsTheFilesOwnTextTells) {
  const char* shapes[] = {"x = {0} + {1};",
                          "if ({0} > {1}) {",
                          "}",
                          "#include <{0}.h>",
                          "call({0},\n     {1});",
                          "y = '{1}';",
                          "/* {0}\n{L}*/",
                          "// fragmatch:off\n{0}();\n// fragmatch:on"};
  const char* names[] = {"a", "b", "total", "sum"};
  int renamed = 0;
  for (unsigned seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    auto fill = [&](std::string shape) {
      const std::string words[] = {names[random() % 4], std::to_string(random() % 3),
                                   std::string(static_cast<size_t>(random() % 2 ? 300 : 3), '\n')};
      for (const auto& [hole, word] : {std::pair<std::string, const std::string&>{"{0}", words[0]},
                                       {"{1}", words[1]},
                                       {"{L}", words[2]}}) {
        for (size_t at = shape.find(hole); at != std::string::npos; at = shape.find(hole))
          shape.replace(at, hole.size(), word);
      }
      return shape + "\n";
    };
    std::vector<const char*> block;
    for (int i = 0; i < 14; ++i)
      block.push_back(shapes[random() % 8]);
    // The block word for word in half the files, with other words in the rest, each a few lines
    // further down.
    std::string copied;
    for (const char* shape : block)
      copied += fill(shape);
    testing_support::TempDir dir;
    for (int f = 0; f < 4; ++f) {
      std::string text =
          std::string(static_cast<size_t>(f), '\n') + "int f" + std::to_string(f) + ";\n";
      if (f % 2 == 0) {
        text += copied;
      } else {
        for (const char* shape : block)
          text += fill(shape);
      }
      dir.write("f" + std::to_string(f) + ".c", text);
    }
    Settings settings = settingsFor(dir.path(), true);
    settings.ignoreImports = 1;
    Collect out;
    Search search(settings, out);
    ASSERT_TRUE(search.run().isOk());
    const SearchState& s = search.state();
    for (const DupInfo* g : s.groupOrder) {
      const std::vector<std::vector<int32_t>> expected = referenceDiffering(settings, s, *g);
      const bool differs = std::any_of(expected.begin(), expected.end(),
                                       [](const std::vector<int32_t>& d) { return !d.empty(); });
      EXPECT_EQ(g->kind, differs ? kGroupRenamed : kGroupExact);
      if (differs) {
        ++renamed;
        EXPECT_EQ(g->differingLines, expected);
      }
    }
  }
  EXPECT_GT(renamed, 0);
}

// Each line packs its step and tokens in a byte; steps and counts too large for their bits, a step
// backwards and the first line come back from the side tables.
TEST(ExactLines, StepsAndTokensBeyondTheirBits) {
  struct Row {
    int32_t lineNo;
    int32_t tokens;
  };
  const std::vector<Row> rows = {{3, 0},    {4, 30},   {10, 31},    {17, 7},     {17, 1000}, {9, 2},
                                 {300, 29}, {301, 32}, {100000, 1}, {100006, 5}, {100013, 0}};
  ExactLines lines;
  for (size_t i = 0; i < rows.size(); ++i)
    lines.add(static_cast<uint32_t>(i), rows[i].lineNo, rows[i].tokens);
  lines.shrink();
  ASSERT_EQ(lines.size(), rows.size());
  EXPECT_EQ(lines.firstLineNo(), 3);
  int32_t lineNo = lines.firstLineNo();
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lineNo, rows[i].lineNo);
    EXPECT_EQ(lines.tokens(i), rows[i].tokens);
    EXPECT_EQ(lines.hash(i), i);
    if (i + 1 < rows.size())
      lineNo = lines.nextLineNo(i, lineNo);
  }
  lines.dropHashes();
  EXPECT_EQ(lines.tokens(2), 31);
}

// Marking, the token floor and the joins work on every thread over hundreds of groups: the report
// must not depend on how many threads there are, nor on which of them judged which group.
TEST(RenamedGroups, ManyGroupsGiveTheSameReportForEveryThreadCount) {
  const char* shapes[] = {
      "{0} = {1} + {2};", "if ({0} > {3}) {", "  {1} += {0} * {3};",      "}",
      "return {2};",      "{0}({1}, {3});",   "while ({1} < {3}) {0}++;", "{0}[{3}] = {1};"};
  const std::vector<std::string> names = {"a", "b", "total", "sum", "row", "item"};
  std::mt19937 random(7);
  const auto fill = [&](const std::string& shape) { return fillShape(shape, random, names, 4); };
  // Blocks of random shapes, each written into two to four files with words of its own there,
  // some with a line changed or inserted so that gaps join.
  std::vector<std::string> files(40);
  for (int b = 0; b < 900; ++b) {
    std::vector<const char*> block;
    for (int i = 0; i < 7; ++i)
      block.push_back(shapes[random() % 8]);
    const size_t copies = 2 + random() % 3;
    for (size_t c = 0; c < copies; ++c) {
      std::string& text = files[random() % files.size()];
      for (size_t i = 0; i < block.size(); ++i) {
        text += fill(block[i]);
        if (i == 3 && random() % 4 == 0)
          text += "changed(" + std::to_string(random()) + ");\n";
      }
    }
  }
  testing_support::TempDir dir;
  for (size_t f = 0; f < files.size(); ++f)
    dir.write("f" + std::to_string(f) + ".c", files[f]);
  struct Case {
    int32_t minTokens;
    int32_t maxGap;
  };
  for (const Case c : {Case{0, 0}, Case{30, 0}, Case{0, 2}, Case{30, 2}}) {
    SCOPED_TRACE(testing::Message() << "min tokens " << c.minTokens << ", gap " << c.maxGap);
    std::string first;
    for (const uint32_t jobs : {1u, 2u, 5u}) {
      Settings s = settingsFor(dir.path(), true);
      s.minTokens = c.minTokens;
      s.maxGap = c.maxGap;
      s.reportFormat = kFormatJson;
      s.jobs = jobs;
      Collect out;
      Search search(s, out);
      ASSERT_TRUE(search.run().isOk());
      if (jobs == 1) {
        // Enough groups that every thread takes some.
        EXPECT_GT(search.state().groupOrder.size(), 600u);
        first = out.text.substr(out.text.find("\"groups\":["));
        EXPECT_NE(first.find("renamed"), std::string::npos);
      } else {
        EXPECT_EQ(out.text.substr(out.text.find("\"groups\":[")), first) << jobs << " jobs";
      }
    }
  }
}

}  // namespace
