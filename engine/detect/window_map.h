// The search-wide window map: window key -> first place the window was seen.
//
// Every window of a large tree passes through it, so it is built for size: an open-addressing
// table of 12-byte slots (the 64-bit key and a 32-bit window number) and, per window of every
// matched file, 12 bytes of place (line number, span, low half of the file position). A file's
// windows get consecutive numbers, so the file of a number is found by a binary search over the
// files' first numbers, and its line index by the distance from that first number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/detect/file_str.h"

class WindowMap {
 public:
  // Numbers the windows of the file being matched (all of one file, in file order). Call once
  // per file, before its windows are looked up.
  void addFile(const std::vector<FileStr>& windows);
  // When the key of `window` (one of the last file added) is known, sets `first` to the place it
  // was first seen and returns true; otherwise remembers the window as that place.
  bool findOrAdd(const FileStr& window, FileStr& first);
  // Starts loading the slot where the key of `window` would be looked up, so that a lookup a few
  // windows later finds it in the cache. Only a hint: the table may grow meanwhile.
  void prefetch(const FileStr& window) const {
    if (capacity_ > 0)
      __builtin_prefetch(&slots_[slotOf(window.fullKey())]);
  }

  size_t size() const { return count_; }
  // Gives all memory back.
  void clear();

 private:
  struct Slot {
    uint32_t keyHigh;
    uint32_t keyLow;
    uint32_t number;  // kEmpty: a free slot
  };
  struct Place {
    int32_t lineNo;
    int32_t lineSpan;
    uint32_t filePosLow;
  };
  static constexpr uint32_t kEmpty = UINT32_MAX;
  static constexpr size_t kChunk = size_t{1} << 20;

  size_t slotOf(uint64_t key) const;
  void grow();
  FileStr placeOf(uint64_t key, uint32_t number) const;

  std::unique_ptr<Slot[]> slots_;
  size_t capacity_ = 0;
  size_t count_ = 0;
  // Places by window number, in chunks so that growing never copies them.
  std::vector<std::unique_ptr<Place[]>> places_;
  uint32_t placeCount_ = 0;
  // First window number and index of every file added, in order.
  std::vector<std::pair<uint32_t, int32_t>> files_;
  // The high half of file positions, which changes only in files over 4 GiB: (first window
  // number, high half) wherever it differs from the window before.
  std::vector<std::pair<uint32_t, uint32_t>> highRuns_;
  uint32_t lastHigh_ = 0;
};
