// One group of similar fragments.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/detect/file_str.h"

// What makes the places of a group alike.
enum : uint8_t {
  kGroupExact = 0,     // equal runs of normalized lines
  kGroupCopy = 1,      // whole files with equal normalized content, one place per file
  kGroupRenamed = 2,   // equal only with names or literals read as placeholders
  kGroupNearMiss = 3,  // matches of the same places joined across gaps of a few lines
};

struct DupInfo {
  // Group key: the window key of the first window of the fragment that created the group.
  uint32_t key = 0;
  uint32_t key2 = 0;
  // key and key2 as one 64-bit value: the group's content key, the same in every run over the same
  // fragment text wherever it sits in its files.
  uint64_t fullKey() const { return static_cast<uint64_t>(key) << 32 | key2; }
  // The place with the greatest span; the earliest added among equals.
  FileStr longest;
  // The group's places in the order they were added.
  std::vector<FileStr> places;
  // Fragments (pairs of places) that fed the group; the summary's fragment count is their sum, so
  // a group left out of a report takes exactly these out of the count.
  int32_t fragments = 0;
  // kGroup...; a copy's key is the files' content key and it feeds no fragment count.
  uint8_t kind = kGroupExact;
  // Copies only: the files' normalized (counted) lines.
  int32_t normalizedLines = 0;
  // Renamed and near-miss groups only: for each place (same index as `places`), the source line
  // numbers within it whose text differs from the matching lines of the other places, ascending.
  std::vector<std::vector<int32_t>> differingLines;

  DupInfo() = default;
  DupInfo(const DupInfo& other);
  DupInfo& operator=(const DupInfo& other);
  DupInfo(DupInfo&&) noexcept = default;
  DupInfo& operator=(DupInfo&&) noexcept = default;

  // Appends place p unless a place of the same file already starts within matchLines counted
  // lines of it.
  void addPlace(const FileStr& p, int32_t matchLines);

 private:
  // Most groups hold two places and scan them directly; a group past kIndexFrom places (a lone
  // brace can gather tens of thousands) finds same-file neighbours through nearIndex instead.
  static constexpr size_t kIndexFrom = 16;
  // (file index, lineIndex / matchLines) -> lineIndex of the group's place in that bucket. The
  // places of one file are at least matchLines apart, so a bucket holds at most one of them and
  // every place that could be near p sits in p's bucket or one of its two neighbours.
  struct NearIndex {
    int32_t matchLines = 0;
    std::unordered_map<uint64_t, int32_t> bucketLine;
  };
  std::unique_ptr<NearIndex> nearIndex;

  bool hasNearPlace(const FileStr& p, int64_t lo, int64_t hi) const;
  void indexPlace(const FileStr& p);
  void buildIndex(int32_t matchLines);
};

// The report order of groups: a comes before b. Total, so any sort gives the same sequence.
bool groupBefore(const DupInfo& a, const DupInfo& b);
