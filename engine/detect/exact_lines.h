// The counted lines of a file as they came, before names or literals became placeholders: just
// enough to tell, of two places whose placeholder text is equal line by line, which lines differ
// in their own text, without reading the file again.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/detect/hash.h"

// A line's own text as ExactLines keeps it: its CRC-32C with its length folded in.
inline uint32_t exactLineHash(const char* text, int32_t length) {
  return crc32cContinue(0, text, static_cast<size_t>(length)) ^
         (static_cast<uint32_t>(length) * 0x9E3779B1u);
}

class ExactLines {
 public:
  // Takes the next counted line: a hash of its own text, and the source line it began on.
  void add(uint32_t hash, int32_t lineNo) {
    if (!hashes_.empty()) {
      const int64_t step = static_cast<int64_t>(lineNo) - lastLineNo_;
      if (step >= 0 && step < kFar) {
        steps_.push_back(static_cast<uint8_t>(step));
      } else {
        steps_.push_back(kFar);
        far_.emplace_back(static_cast<int32_t>(hashes_.size()), lineNo);
      }
    }
    hashes_.push_back(hash);
    lastLineNo_ = lineNo;
  }

  // Takes the file's next window: its number among the file's windows, and the counted line it
  // starts at. The two part where a marked region breaks the run of lines (no window spans the
  // break), and a place names its first line by the window's number.
  void window(size_t number, int32_t line) {
    if (static_cast<int64_t>(line) - static_cast<int64_t>(number) != shift_) {
      shift_ = static_cast<int64_t>(line) - static_cast<int64_t>(number);
      runs_.emplace_back(static_cast<int32_t>(number), line);
    }
  }
  // The counted line that window `number` starts at.
  int32_t lineOfWindow(int32_t number) const {
    const auto run = std::upper_bound(runs_.begin(), runs_.end(), number,
                                      [](int32_t v, const auto& r) { return v < r.first; });
    return run == runs_.begin() ? number : (run - 1)->second + (number - (run - 1)->first);
  }

  size_t size() const { return hashes_.size(); }
  bool empty() const { return hashes_.empty(); }
  uint32_t hash(size_t i) const { return hashes_[i]; }
  // The source line counted line i + 1 began on, given that counted line i began on `lineNo`.
  int32_t nextLineNo(size_t i, int32_t lineNo) const {
    const uint8_t step = steps_[i];
    if (step != kFar)
      return lineNo + step;
    const auto at = static_cast<int32_t>(i + 1);
    size_t lo = 0;
    size_t hi = far_.size();
    while (lo < hi) {
      const size_t mid = (lo + hi) / 2;
      if (far_[mid].first < at)
        lo = mid + 1;
      else
        hi = mid;
    }
    return far_[lo].second;
  }
  // Gives back the room that growing left over: the lines of every file are kept to the end of
  // the walk.
  void shrink() {
    hashes_.shrink_to_fit();
    steps_.shrink_to_fit();
    far_.shrink_to_fit();
    runs_.shrink_to_fit();
  }

 private:
  static constexpr uint8_t kFar = 255;
  // Per counted line.
  std::vector<uint32_t> hashes_;
  // Per counted line after the first: the source lines from the start of the line before to its
  // own; kFar when that is kFar or more (or backwards), and then far_ holds its line number.
  std::vector<uint8_t> steps_;
  // (counted line, line number), by counted line.
  std::vector<std::pair<int32_t, int32_t>> far_;
  int32_t lastLineNo_ = 0;
  // (window number, counted line) of each window that starts further on than the window before
  // it plus one line, by window number; and that distance.
  std::vector<std::pair<int32_t, int32_t>> runs_;
  int64_t shift_ = 0;
};
