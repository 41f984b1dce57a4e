// Near-miss joins, end to end through a search: which matches join, what the joined group holds,
// and that the report does not depend on the number of threads.
#include "engine/detect/near_miss.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <numeric>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/detect/search_driver.h"
#include "engine/detect/search_state.h"
#include "engine/report/group_text.h"
#include "tests/test_support.h"

namespace {

using Json = nlohmann::json;

class Collect : public ReportTarget {
 public:
  void write(std::string_view t) override { text.append(t); }
  std::string text;
};

Settings settingsFor(const std::string& folder, int32_t maxGap) {
  Settings s;
  s.reset();
  s.reportFormat = kFormatJson;
  s.searchPaths = {folder};
  s.maxGap = maxGap;
  return s;
}

Json searchJson(const Settings& s) {
  Collect out;
  Search search(s, out);
  EXPECT_TRUE(search.run().isOk());
  Json doc = Json::parse(out.text);
  doc["summary"].erase("seconds");
  return doc;
}

// Lines "int name_k = k * 7;" for k in [from, to], each line unlike any other.
std::vector<std::string> lines(const std::string& name, int from, int to) {
  std::vector<std::string> out;
  for (int k = from; k <= to; ++k)
    out.push_back("int " + name + "_" + std::to_string(k) + " = " + std::to_string(k * 7) + ";");
  return out;
}

std::string text(const std::vector<std::string>& l) {
  std::string t;
  for (const std::string& line : l)
    t += line + "\n";
  return t;
}

// (file name, start line, end line, differing lines) of each place of a group.
struct Place {
  std::string file;
  int start;
  int end;
  std::vector<int> differing;
  bool operator==(const Place&) const = default;
};

void PrintTo(const Place& p, std::ostream* out) {
  *out << p.file << ":" << p.start << "-" << p.end << " differing";
  for (const int line : p.differing)
    *out << " " << line;
}

std::vector<Place> placesOf(const Json& group, const std::string& base) {
  std::vector<Place> out;
  for (const Json& p : group["places"]) {
    Place place{p["path"].get<std::string>().substr(base.size()),
                p["startLine"].get<int>(),
                p["endLine"].get<int>(),
                {}};
    if (p.contains("differingLines"))
      place.differing = p["differingLines"].get<std::vector<int>>();
    out.push_back(place);
  }
  return out;
}

// Thirty lines in a.c; b.c (and c.c) the same with an edit at line 15.
TEST(NearMiss, JoinsAcrossAnInsertedADeletedOrAChangedLine) {
  const std::vector<std::string> base = lines("v", 1, 30);
  auto edited = [&](int kind, const std::string& tag) {
    std::vector<std::string> l = base;
    if (kind == 0)
      l.insert(l.begin() + 15, "int inserted_" + tag + " = 1;");
    else if (kind == 1)
      l.erase(l.begin() + 14);
    else
      l[14] = "int changed_" + tag + " = 2;";
    return l;
  };
  struct Row {
    const char* name;
    int kind;    // 0 inserted, 1 deleted, 2 changed
    int copies;  // edited copies beside a.c
    std::vector<Place> places;
  };
  const Row rows[] = {
      {"inserted", 0, 1, {{"a.c", 1, 30, {}}, {"b.c", 1, 31, {16}}}},
      {"deleted", 1, 1, {{"a.c", 1, 30, {15}}, {"b.c", 1, 29, {}}}},
      {"changed", 2, 1, {{"a.c", 1, 30, {15}}, {"b.c", 1, 30, {15}}}},
      {"changed, 3 places",
       2,
       2,
       {{"a.c", 1, 30, {15}}, {"b.c", 1, 30, {15}}, {"c.c", 1, 30, {15}}}},
      {"inserted, 3 places",
       0,
       2,
       {{"a.c", 1, 30, {}}, {"b.c", 1, 31, {16}}, {"c.c", 1, 31, {16}}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    testing_support::TempDir dir;
    dir.write("a.c", text(base));
    dir.write("b.c", text(edited(row.kind, "b")));
    if (row.copies > 1)
      dir.write("c.c", text(edited(row.kind, "c")));
    const Json exact = searchJson(settingsFor(dir.path(), 0));
    ASSERT_EQ(exact["groups"].size(), 2u);
    for (const Json& g : exact["groups"])
      EXPECT_EQ(g["kind"], "exact");

    const Json joined = searchJson(settingsFor(dir.path(), 1));
    ASSERT_EQ(joined["groups"].size(), 1u);
    const Json& g = joined["groups"][0];
    EXPECT_EQ(g["kind"], "near-miss");
    EXPECT_EQ(placesOf(g, dir.path()), row.places);
    // The joined group is the first part's: its key, and both parts' fragments.
    EXPECT_EQ(g["key"], exact["groups"][0]["places"][0]["startLine"] == 1
                            ? exact["groups"][0]["key"]
                            : exact["groups"][1]["key"]);
    EXPECT_EQ(g["fragments"], exact["summary"]["fragments"]);
    EXPECT_EQ(joined["summary"]["fragments"], exact["summary"]["fragments"]);
    EXPECT_EQ(joined["summary"]["groups"], 1);
    int covered = 0;
    for (const Place& p : row.places)
      covered += p.end - p.start + 1;
    EXPECT_EQ(joined["summary"]["duplicatedLines"], covered);
  }
}

// What does not join: a gap wider than the limit, and a place that does not continue.
TEST(NearMiss, AWideGapOrAPlaceThatStopsKeepsTheMatchesApart) {
  struct Row {
    const char* name;
    int maxGap;
    bool thirdStops;
    size_t groups;
    const char* kind;
  };
  const Row rows[] = {
      {"two changed lines, gap 1", 1, false, 2, "exact"},
      {"two changed lines, gap 2", 2, false, 1, "near-miss"},
      {"third place stops", 2, true, 2, "exact"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    testing_support::TempDir dir;
    std::vector<std::string> base = lines("v", 1, 30);
    dir.write("a.c", text(base));
    base[14] = "int changed = 1;";
    base[15] = "int changed_too = 2;";
    dir.write("b.c", text(base));
    if (row.thirdStops) {
      // c.c shares the first part only: the second part has two places, the first three.
      std::vector<std::string> c = lines("v", 1, 14);
      const std::vector<std::string> other = lines("other", 1, 16);
      c.insert(c.end(), other.begin(), other.end());
      dir.write("c.c", text(c));
    }
    const Json doc = searchJson(settingsFor(dir.path(), row.maxGap));
    ASSERT_EQ(doc["groups"].size(), row.groups);
    for (const Json& g : doc["groups"])
      EXPECT_EQ(g["kind"], row.kind);
  }
}

// Matches on either side of a marked region stay apart: the region is code its owners accepted,
// and since no window spans it, the windows on either side do not count the lines between.
TEST(NearMiss, AMarkedRegionBetweenTheMatchesKeepsThemApart) {
  testing_support::TempDir dir;
  auto file = [](std::vector<std::string> between) {
    std::vector<std::string> l = lines("v", 1, 12);
    l.insert(l.end(), between.begin(), between.end());
    const std::vector<std::string> second = lines("w", 1, 12);
    l.insert(l.end(), second.begin(), second.end());
    return text(l);
  };
  dir.write("a.c", file(lines("a", 1, 2)));
  std::vector<std::string> b = lines("b", 1, 9);
  b.insert(b.end(), {"// fragmatch:off", "int accepted = 1;", "// fragmatch:on"});
  dir.write("b.c", file(b));
  const Json doc = searchJson(settingsFor(dir.path(), 3));
  ASSERT_EQ(doc["groups"].size(), 2u);
  for (const Json& g : doc["groups"])
    EXPECT_EQ(g["kind"], "exact");
}

// A chain of three matches joins into one group, and the report is the same for every --jobs.
TEST(NearMiss, ChainsJoinAndTheReportIsTheSameForEveryJobCount) {
  testing_support::TempDir dir;
  const std::vector<std::string> base = lines("v", 1, 40);
  dir.write("a.c", text(base));
  std::vector<std::string> b = base;
  b[12] = "int changed_1 = 1;";
  b.insert(b.begin() + 27, "int inserted = 2;");
  dir.write("b.c", text(b));
  dir.write("sub/c.c", text(b) + "int c_only = 3;\n");  // not a copy of b.c
  dir.write("sub/d.c", text(lines("w", 1, 20)) + text(lines("w", 1, 20)));
  Settings s = settingsFor(dir.path(), 2);
  s.recurse = 1;
  s.jobs = 1;
  const Json one = searchJson(s);
  // b.c and c.c are equal up to c's last line, but their windows pair with a.c's where they can,
  // so their own match comes in two parts that touch: they join, and stay exact.
  const std::vector<std::vector<Place>> expected = {
      {{"a.c", 1, 40, {13}}, {"b.c", 1, 41, {13, 28}}, {"sub/c.c", 1, 41, {13, 28}}},
      {{"b.c", 6, 35, {}}, {"sub/c.c", 6, 35, {}}},
  };
  std::vector<std::vector<Place>> found;
  for (const Json& g : one["groups"]) {
    if (g["places"][0]["path"].get<std::string>().ends_with("d.c"))
      continue;
    EXPECT_EQ(g["kind"], found.empty() ? "near-miss" : "exact");
    EXPECT_EQ(g["places"][0].contains("differingLines"), found.empty());
    found.push_back(placesOf(g, dir.path()));
  }
  EXPECT_EQ(found, expected);
  for (const uint32_t jobs : {2u, 8u}) {
    s.jobs = jobs;
    EXPECT_EQ(searchJson(s), one) << jobs;
  }
}

// For random trees of edited copies, each group found without joins lies within a group found
// with them: a join only widens places and merges groups.
TEST(NearMiss, EveryExactGroupLiesWithinAGroupOfTheJoinedReport) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    testing_support::TempDir dir;
    const std::vector<std::string> base = lines("t", 1, 50);
    int unique = 0;
    for (int f = 0; f < 4; ++f) {
      std::vector<std::string> l;
      for (const std::string& line : base) {
        const unsigned roll = random() % 100;
        if (roll < 5)
          continue;  // deleted
        if (roll < 10)
          l.push_back("int u_" + std::to_string(++unique) + " = 0;");  // changed
        else
          l.push_back(line);
        if (roll >= 95)
          l.push_back("int i_" + std::to_string(++unique) + " = 0;");  // inserted
      }
      dir.write("f" + std::to_string(f) + ".c", text(l));
    }
    Settings exactSettings = settingsFor(dir.path(), 0);
    exactSettings.matchLines = 4;
    Settings joinedSettings = exactSettings;
    joinedSettings.maxGap = 1 + static_cast<int32_t>(seed % 3);
    const Json exact = searchJson(exactSettings);
    const Json joined = searchJson(joinedSettings);
    EXPECT_EQ(joined["summary"]["fragments"], exact["summary"]["fragments"]);
    for (const Json& e : exact["groups"]) {
      const std::vector<Place> parts = placesOf(e, dir.path());
      bool within = false;
      for (const Json& j : joined["groups"]) {
        const std::vector<Place> whole = placesOf(j, dir.path());
        within = std::all_of(parts.begin(), parts.end(), [&](const Place& p) {
          return std::any_of(whole.begin(), whole.end(), [&](const Place& w) {
            return w.file == p.file && w.start <= p.start && p.end <= w.end;
          });
        });
        if (within)
          break;
      }
      EXPECT_TRUE(within) << e.dump();
    }
  }
}

// --min-tokens leaves out a group of braces and keeps a real one; the counts follow.
TEST(MinTokens, DropsAGroupOfBracesAndTheCountsFollow) {
  testing_support::TempDir dir;
  // Ten lines of closing brackets, 17 tokens in all; each real line "int v_1 = 7;" has five.
  std::string braces;
  for (const char* line : {"}", "};", "})", "}}", "]", ");", "];", ")", "}]", "])"})
    braces += std::string(line) + "\n";
  const std::string real = text(lines("v", 1, 10));
  dir.write("a.c", "int a;\n" + braces + "int a2;\n" + real);
  dir.write("b.c", "int b;\n" + braces + "int b2;\n" + real);
  Settings s = settingsFor(dir.path(), 0);
  const Json all = searchJson(s);
  ASSERT_EQ(all["groups"].size(), 2u);
  struct Row {
    int32_t minTokens;
    size_t groups;
  };
  for (const Row row : {Row{17, 2}, Row{18, 1}, Row{50, 1}, Row{51, 0}}) {
    SCOPED_TRACE(row.minTokens);
    s.minTokens = row.minTokens;
    const Json doc = searchJson(s);
    ASSERT_EQ(doc["groups"].size(), row.groups);
    EXPECT_EQ(doc["summary"]["groups"], row.groups);
    int covered = 0;
    int fragments = 0;
    for (const Json& g : doc["groups"]) {
      EXPECT_EQ(g["lines"], 10);
      covered += 20;
      fragments += g["fragments"].get<int>();
    }
    EXPECT_EQ(doc["summary"]["duplicatedLines"], covered);
    EXPECT_DOUBLE_EQ(doc["summary"]["duplicatedPercent"].get<double>(),
                     covered * 100.0 / doc["summary"]["processedLines"].get<double>());
    EXPECT_EQ(doc["summary"]["fragments"], fragments);
    EXPECT_EQ(doc["summary"]["baselineGroups"], 0);
  }
}

// Reading names as placeholders brings a token floor unless --min-tokens says otherwise: the
// braces are alike in both modes, the renamed copy (50 tokens, the floor itself) only in one.
TEST(MinTokens, RenamedModeHasAFloorByDefault) {
  testing_support::TempDir dir;
  std::string braces;
  for (const char* line : {"}", "};", "})", "}}", "]", ");", "];", ")", "}]", "])"})
    braces += std::string(line) + "\n";
  dir.write("a.c", braces + "for;\n" + text(lines("v", 1, 10)));
  dir.write("b.c", braces + "while;\n" + text(lines("w", 1, 10)));
  struct Row {
    bool renamed;
    int32_t minTokens;
    std::vector<std::string> kinds;
  };
  const Row rows[] = {
      {false, kMinTokensUnset, {"exact"}},
      {true, kMinTokensUnset, {"renamed"}},
      {true, 0, {"exact", "renamed"}},
      {true, 51, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.renamed << " " << row.minTokens);
    Settings s = settingsFor(dir.path(), 0);
    s.ignoreIdentifiers = row.renamed;
    s.minTokens = row.minTokens;
    const Json doc = searchJson(s);
    std::vector<std::string> kinds;
    for (const Json& g : doc["groups"])
      kinds.push_back(g["kind"]);
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, row.kinds);
  }
}

// The floor weighs a joined group whole: two renamed parts of 50 and 45 tokens, each under a
// floor of 51, join into one of 100 that stays, with both parts' fragments and differing lines.
TEST(MinTokens, AJoinedGroupIsWeighedWhole) {
  testing_support::TempDir dir;
  dir.write("a.c", text(lines("v", 1, 20)));
  std::vector<std::string> b = lines("w", 1, 20);
  b[10] = "return;";
  dir.write("b.c", text(b));
  std::vector<int> everyLine(20);
  std::iota(everyLine.begin(), everyLine.end(), 1);
  Settings s = settingsFor(dir.path(), 1);
  s.ignoreIdentifiers = true;
  s.minTokens = 0;
  const Json all = searchJson(s);
  ASSERT_EQ(all["groups"].size(), 1u);
  for (const auto& [minTokens, groups] :
       {std::pair{50, 1u}, std::pair{51, 1u}, std::pair{100, 1u}, std::pair{101, 0u}}) {
    SCOPED_TRACE(minTokens);
    s.minTokens = minTokens;
    const Json doc = searchJson(s);
    ASSERT_EQ(doc["groups"].size(), groups);
    if (groups == 0) {
      EXPECT_EQ(doc["summary"]["fragments"], 0);
      EXPECT_EQ(doc["summary"]["duplicatedLines"], 0);
      continue;
    }
    EXPECT_EQ(doc, all);
    const Json& g = doc["groups"][0];
    EXPECT_EQ(g["kind"], "near-miss");
    EXPECT_EQ(placesOf(g, dir.path()),
              (std::vector<Place>{{"a.c", 1, 20, everyLine}, {"b.c", 1, 20, everyLine}}));
    EXPECT_EQ(g["fragments"], doc["summary"]["fragments"]);
  }
}

// A place after a marked region counts its own lines' tokens, not those of the lines before the
// region (a place names its first window, and windows are not numbered across the region).
TEST(MinTokens, APlaceAfterAMarkedRegionCountsItsOwnLines) {
  testing_support::TempDir dir;
  std::string before;
  for (int k = 0; k < 6; ++k)
    before += "int value_" + std::to_string(k) + " = compute(alpha, beta, gamma);\n";
  // Ten lines of 38 tokens in all, unlike each other with names as placeholders too.
  std::string small;
  for (const char* line :
       {"x;", "x();", "x[1];", "x=1;", "x+=1;", "*x;", "!x;", "x--;", "--x;", "x.y;"})
    small += std::string(line) + "\n";
  dir.write("a.c", before + "// fragmatch:off\nint q;\n// fragmatch:on\n" + small);
  dir.write("b.c", "void f();\n" + small);
  for (const bool renamed : {false, true}) {
    for (const auto& [minTokens, groups] : {std::pair{38, 1u}, std::pair{39, 0u}}) {
      SCOPED_TRACE(testing::Message() << renamed << " " << minTokens);
      Settings s = settingsFor(dir.path(), 0);
      s.ignoreIdentifiers = renamed;
      s.minTokens = minTokens;
      EXPECT_EQ(searchJson(s)["groups"].size(), groups);
    }
  }
}

TEST(MinTokens, CountsWordsAndOtherBytes) {
  struct Row {
    const char* text;
    int64_t tokens;
  };
  const Row rows[] = {
      {"", 0},         {"}", 1},       {"  } ;", 2},
      {"a_1+=b2;", 5}, {"x->y", 4},    {"caf\xc3\xa9 = 3", 3},
      {"\"\"", 2},     {"f(a, b)", 6}, {"\t\v", 0},
  };
  for (const Row& row : rows)
    EXPECT_EQ(countTokens(row.text, std::string_view(row.text).size()), row.tokens) << row.text;
}

}  // namespace
