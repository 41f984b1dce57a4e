// The counted lines of a file as they came, before names or literals became placeholders: just
// enough to tell, of two places whose placeholder text is equal line by line, which lines differ
// in their own text, and how many tokens a place holds, without reading the file again.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/detect/file_str.h"
#include "engine/detect/hash.h"

// A line's own text as ExactLines keeps it, from the CRC-32C of its text: its length folded in.
inline uint32_t exactLineHashOf(uint32_t crc32c, int32_t length) {
  return crc32c ^ (static_cast<uint32_t>(length) * 0x9E3779B1u);
}

class ExactLines {
 public:
  // Takes the next counted line: a hash of its own text, the source line it began on, and the
  // tokens of its text as matched (with placeholders).
  void add(uint32_t hash, int32_t lineNo, int32_t tokens) {
    const auto at = static_cast<int32_t>(hashes_.size());
    const int64_t step = hashes_.empty() ? -1 : static_cast<int64_t>(lineNo) - lastLineNo_;
    uint8_t packed = kFarStep;
    if (step >= 0 && step < kFarStep)
      packed = static_cast<uint8_t>(step);
    else
      far_.emplace_back(at, lineNo);
    if (tokens >= 0 && tokens < static_cast<int32_t>(kManyTokens)) {
      packed = static_cast<uint8_t>(packed | tokens << kStepBits);
    } else {
      packed = static_cast<uint8_t>(packed | kManyTokens << kStepBits);
      manyTokens_.emplace_back(at, tokens);
    }
    hashes_.push_back(hash);
    packed_.push_back(packed);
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

  // Calls visit(i, lineNo) for each counted line i of place p, which began on source line lineNo:
  // from the line the place's first window starts at, each line that begins on or before the
  // place's last source line, until visit returns false.
  template <typename Visit>
  void forEachLineOf(const FileStr& p, Visit&& visit) const {
    const int64_t last = static_cast<int64_t>(p.lineNo) + p.lineSpan - 1;
    int32_t lineNo = p.lineNo;
    for (size_t i = static_cast<size_t>(std::max(lineOfWindow(p.lineIndex), 0));
         i < size() && lineNo <= last; ++i) {
      if (!visit(i, lineNo))
        return;
      if (i + 1 < size())
        lineNo = nextLineNo(i, lineNo);
    }
  }

  size_t size() const { return packed_.size(); }
  bool empty() const { return packed_.empty(); }
  // REQUIRES: the hashes are still kept (dropHashes() not called).
  uint32_t hash(size_t i) const { return hashes_[i]; }
  // The source line counted line i + 1 began on, given that counted line i began on `lineNo`.
  int32_t nextLineNo(size_t i, int32_t lineNo) const {
    const unsigned step = packed_[i + 1] & kFarStep;
    return step != kFarStep ? lineNo + static_cast<int32_t>(step)
                            : lookUp(far_, static_cast<int32_t>(i + 1));
  }
  // The source line counted line 0 began on. REQUIRES: !empty().
  int32_t firstLineNo() const { return far_.front().second; }
  // The tokens of counted line i.
  int32_t tokens(size_t i) const {
    const unsigned t = packed_[i] >> kStepBits;
    return t != kManyTokens ? static_cast<int32_t>(t)
                            : lookUp(manyTokens_, static_cast<int32_t>(i));
  }

  // Gives back the room that growing left over: the lines of every file are kept to the end of
  // the walk.
  void shrink() {
    hashes_.shrink_to_fit();
    packed_.shrink_to_fit();
    far_.shrink_to_fit();
    manyTokens_.shrink_to_fit();
    runs_.shrink_to_fit();
  }
  // Gives back the hashes, once the renamed groups are marked; lines and tokens stay.
  void dropHashes() { std::vector<uint32_t>().swap(hashes_); }

 private:
  // Each counted line packs its step from the line before (the source lines from the start of
  // that line to its own) in the low bits and its tokens in the high ones; most lines follow
  // closely and hold a few tokens. A step or a count too large for its bits, a step backwards,
  // and the first line's step are kFarStep and kManyTokens, and far_ and manyTokens_ hold them.
  static constexpr unsigned kStepBits = 3;
  static constexpr uint8_t kFarStep = (1u << kStepBits) - 1;
  static constexpr unsigned kManyTokens = (1u << (8 - kStepBits)) - 1;

  static int32_t lookUp(const std::vector<std::pair<int32_t, int32_t>>& table, int32_t at) {
    const auto it = std::lower_bound(table.begin(), table.end(), at,
                                     [](const auto& e, int32_t v) { return e.first < v; });
    return it->second;
  }

  // Per counted line.
  std::vector<uint32_t> hashes_;
  std::vector<uint8_t> packed_;
  // (counted line, line number), by counted line.
  std::vector<std::pair<int32_t, int32_t>> far_;
  // (counted line, tokens), by counted line.
  std::vector<std::pair<int32_t, int32_t>> manyTokens_;
  int32_t lastLineNo_ = 0;
  // (window number, counted line) of each window that starts further on than the window before
  // it plus one line, by window number; and that distance.
  std::vector<std::pair<int32_t, int32_t>> runs_;
  int64_t shift_ = 0;
};
