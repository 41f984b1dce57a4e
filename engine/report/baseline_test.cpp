/*
 * Builds a three-group baseline and checks isOld against a table of cases: whole and partial
 * contained text, a head shared by two groups, an extra place, lines out of order, a key-only
 * group and empty lines.
 */
#include "engine/report/baseline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Fills the places with distinct paths; empty lines give a key-only group, as a report without
// line hashes would load.
BaselineGroup group(uint64_t key, std::vector<uint32_t> lines, size_t places) {
  BaselineGroup g;
  g.key = key;
  g.hasLines = !lines.empty();
  g.lines = std::move(lines);
  for (size_t i = 0; i < places; ++i)
    g.paths.push_back("f" + std::to_string(i));
  return g;
}

TEST(BaselineTest, OldOnlyWhenAGroupContainsTheTextWithAsManyPlaces) {
  Baseline baseline;
  baseline.add(group(1, {10, 11, 12, 13, 14, 15, 16, 17}, 2));
  // This group shares the head {10,11,12,13} with group 1 but has 3 places, so that head with 3
  // places is old through it, and {99} is found only here.
  baseline.add(group(2, {10, 11, 12, 13, 99}, 3));
  baseline.add(group(3, {}, 2));  // an earlier layout: the key alone
  const struct {
    const char* name;
    std::vector<uint32_t> lines;
    uint64_t key;
    size_t places;
    bool old;
    uint64_t closest;  // 0: none
  } rows[] = {
      {"the same text", {10, 11, 12, 13, 14, 15, 16, 17}, 7, 2, true, 1},
      {"a middle part", {12, 13, 14}, 7, 2, true, 1},
      {"the shared head, in the group with more places", {10, 11, 12, 13}, 7, 3, true, 2},
      {"a further place", {12, 13, 14}, 7, 3, false, 1},
      {"a single line", {99}, 7, 1, true, 2},
      {"longer than any", {10, 11, 12, 13, 14, 15, 16, 17, 18}, 7, 2, false, 0},
      {"not in order", {11, 10}, 7, 2, false, 0},
      {"a key the earlier layout lists", {50, 51}, 3, 9, true, 0},
      {"no text, a key with lines", {}, 1, 2, true, 1},
      {"no text, no such key", {}, 8, 2, false, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const BaselineGroup* closest = nullptr;
    EXPECT_EQ(baseline.isOld(row.lines, row.key, row.places, closest), row.old);
    // closest is compared only for new groups; a closest key of 0 in the table stands for null.
    if (!row.old) {
      EXPECT_EQ(closest == nullptr ? 0 : closest->key, row.closest);
    }
  }
}

}  // namespace
