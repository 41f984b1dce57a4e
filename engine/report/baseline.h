// A baseline: the groups of an earlier report, against which a run's groups are old or new.
//
// A group is old only when a baseline group's text contains its text and had at least as many
// places: a group that shrank, or split in two, is still old, while a further copy of accepted
// code is new. A report that did not record its groups' text (an earlier layout) is matched by
// group key alone.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct BaselineGroup {
  uint64_t key = 0;
  // One hash per normalized line (GroupText::lineHashes()); empty with hasLines false when the
  // report did not record them.
  std::vector<uint32_t> lines;
  bool hasLines = false;
  // The file of each place, as the report wrote it.
  std::vector<std::string> paths;
};

class Baseline {
 public:
  void add(BaselineGroup group);
  bool empty() const { return groups.empty(); }
  // Whether any group recorded its text, so that a run must read its own groups' text.
  bool needsLines() const { return withLines; }

  // True when the group with these lines, key and number of places is old. Otherwise `closest`
  // is the containing group with the most places, or null: the places it accounts for are old.
  bool isOld(const std::vector<uint32_t>& lines, uint64_t key, size_t placeCount,
             const BaselineGroup*& closest) const;

 private:
  // Groups whose text holds `lines`, found through the index of the first lines.
  std::vector<const BaselineGroup*> containing(const std::vector<uint32_t>& lines) const;

  std::vector<BaselineGroup> groups;
  std::unordered_set<uint64_t> keysOnly;
  bool withLines = false;
  // Lines at the start of a lookup: up to kLead, fewer for a shorter text. Per length, the
  // positions (group, line) where that many lines begin, by their combined hash; built on use.
  static constexpr size_t kLead = 4;
  mutable std::unordered_multimap<uint64_t, std::pair<uint32_t, uint32_t>> index[kLead];
  mutable bool indexed[kLead] = {};
};

// Reads the JSON report in file. Returns false, with the reason in reason, when the file cannot be
// read or is not a Fragmatch JSON report: a baseline that silently hid nothing (or everything)
// would make a failing run look like a success.
bool loadBaseline(const std::string& file, Baseline& baseline, std::string& reason);
