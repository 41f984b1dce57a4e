// The window index: every window of every file it holds, by key and by file.
//
// A search asks one thing of it: for each window, the first place its key occurs, in file order
// (files by id, then windows by line). A live index also forgets: a file's windows can be removed
// or replaced, and every key keeps its true first place.
//
// Every window of a large tree is kept, so it is built for size (the kernel: 20 million windows,
// 17 million keys). Per window 12 bytes: line number, low half of the file position, and one link;
// a window's span follows from the line number of the window that starts at its last line. Per
// distinct key one 12-byte slot of an open-addressing table (the 64-bit key and the number of its
// first window). A window's link names the first window of its key; the first window's own link
// holds 31 bits of its key instead, enough to find its slot again. So no key is stored twice and
// the first place of any window is one step away. The table is split into segments that grow one
// at a time, so that growing never holds two copies of the whole table: that moment was the
// search's peak of memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/detect/file_str.h"

class WindowIndex {
 public:
  // Adds the windows of file `id` (all of one file, in file order; their fileIndex is ignored),
  // each `windowLines` counted lines long: the last line of window k is the first of window
  // k + windowLines - 1. Spans that do not follow that rule are kept as given.
  // REQUIRES: 0 <= id, and id holds no windows in the index.
  void addFile(int32_t id, const std::vector<FileStr>& windows, int32_t windowLines);
  // Forgets every window of file `id`; the keys they were first at move on to their next place.
  // Cost: a slot per window, plus one pass over every window of the index when a key the file
  // was first at has other places (the pass finds each such key's next place and relinks it).
  void removeFile(int32_t id);
  // The same as removeFile then addFile, reusing the file's numbers where the windows fit (more
  // windows take new numbers; the old ones stay unused). Adding a file before others costs one
  // pass over the index when it takes a key's first place from another file.
  void replaceFile(int32_t id, const std::vector<FileStr>& windows, int32_t windowLines);

  // Adding files after every other one, in two steps, so that several threads can share the
  // second: reserveFile takes everything of addFile but the keys, and linkKeys then enters the
  // windows whose keys lie in segments [from, to) (segmentOf). Calls of linkKeys on disjoint
  // segment ranges may run at once, for any files reserved before; calls on one range must come in
  // file order. Each returns the keys it added, which countKeys then records.
  // REQUIRES (reserveFile): id is above every id holding windows.
  static constexpr int kSegments = 256;
  void reserveFile(int32_t id, const std::vector<FileStr>& windows, int32_t windowLines);
  size_t linkKeys(int32_t id, const std::vector<FileStr>& windows, int from, int to);
  void countKeys(size_t added) { count_ += added; }
  // The segment, in [0, kSegments), of a key.
  static int segmentOf(uint64_t key) {
    return static_cast<int>((hashBits(key) * 0x9E3779B1u) >> (32 - kSegmentBits));
  }

  // The first place of `key` (CRC-32 high, second hash low); false when no window has it.
  bool findFirst(uint64_t key, FileStr& first) const;
  // Files holding windows, by ascending id.
  std::vector<int32_t> files() const;
  // Number of windows of file `id` (0 when it holds none).
  int32_t windowCount(int32_t id) const;
  // Window `lineIndex` of file `id`, and whether it is the first place of its key; when it is
  // not, `first` is set to that place. The key fields of both are left 0: see keyOf.
  bool window(int32_t id, int32_t lineIndex, FileStr& place, FileStr& first) const;
  // The key of window `lineIndex` of file `id`.
  uint64_t keyOf(int32_t id, int32_t lineIndex) const;

  size_t keyCount() const { return count_; }
  size_t windowTotal() const { return liveWindows_; }
  // Gives all memory back.
  void clear();

 private:
  struct Slot {
    uint32_t keyHigh;
    uint32_t keyLow;
    uint32_t value;  // first window's number | kMulti, or kEmpty
  };
  struct Segment {
    std::unique_ptr<Slot[]> table;
    size_t capacity = 0;
    size_t count = 0;
  };
  struct Record {
    int32_t lineNo;
    uint32_t filePosLow;
    // kHead | 31 key bits for the first window of its key; else that first window's number.
    uint32_t link;
  };
  struct FileRange {
    uint32_t first = 0;
    uint32_t count = 0;
    uint32_t capacity = 0;
    bool live = false;
    // Lines per window; 0 when the spans are kept as given.
    int32_t windowLines = 0;
    // The last line's number of each of the last windowLines - 1 windows (whose last line starts
    // no window), or with windowLines 0 every window's span.
    std::vector<int32_t> spans;
  };
  // Where a key lives: its segment, and the slot in it.
  struct SlotRef {
    Segment* segment;
    size_t index;
    Slot& slot() const { return segment->table[index]; }
  };
  static constexpr uint32_t kEmpty = UINT32_MAX;
  static constexpr uint32_t kHead = 0x80000000u;
  // On a slot: other windows may link to the first one (set once, cleared only with the slot).
  static constexpr uint32_t kMulti = 0x80000000u;
  static constexpr uint32_t kNumberMask = 0x7FFFFFFFu;
  static constexpr size_t kChunk = size_t{1} << 20;
  static constexpr int kSegmentBits = 8;
  static_assert(kSegments == 1 << kSegmentBits);

  static uint32_t hashBits(uint64_t key) { return static_cast<uint32_t>(key) >> 1; }
  // The segment of 31 key bits, and the slot where their probe starts.
  Segment& segmentOfBits(uint32_t bits) const;
  static size_t home(const Segment& segment, uint32_t bits);
  static void grow(Segment& segment);
  // The slot that holds the key of `high` and `low`, or the empty slot where it goes (its value
  // then kEmpty), first growing the segment if one more key would fill it past three-quarters.
  static Slot& slotToEnter(Segment& segment, uint32_t bits, uint32_t high, uint32_t low);
  // The slot of `key`; segment null when absent.
  SlotRef findSlot(uint64_t key) const;
  SlotRef slotOfHead(uint32_t head) const;
  void eraseSlot(SlotRef ref);
  int32_t spanOf(const FileRange& f, int32_t lineIndex, uint32_t n) const;

  Record& rec(uint32_t n) { return chunks_[n / kChunk][n % kChunk]; }
  const Record& rec(uint32_t n) const { return chunks_[n / kChunk][n % kChunk]; }
  uint32_t allocate(int32_t id, uint32_t count);
  // The file of window number n, and its line index.
  std::pair<int32_t, int32_t> fileOf(uint32_t n) const;
  FileStr placeOf(int32_t id, int32_t lineIndex, uint32_t n) const;
  // The file's range of numbers and its spans; its high halves of positions.
  void prepareRange(int32_t id, const std::vector<FileStr>& windows, int32_t windowLines);
  void keepHighs(int32_t id, const std::vector<FileStr>& windows);
  static void keepSpans(FileRange& f, const std::vector<FileStr>& windows, int32_t windowLines);
  void linkWindows(int32_t id, const std::vector<FileStr>& windows);
  void unlinkWindows(int32_t id);
  // Gives each key of `heads` (first window number -> key) the next place it has, in file order,
  // relinking its other windows; drops keys with none left.
  void elect(const std::unordered_map<uint32_t, uint64_t>& heads);
  // Points every window that links to a key of `moved` at its value.
  void relink(const std::unordered_map<uint32_t, uint32_t>& moved);
  // Calls visit(n, record) for each window of a live file that links to an earlier one.
  template <typename Visit>
  void forEachLink(Visit&& visit);

  std::unique_ptr<Segment[]> segments_{new Segment[size_t{1} << kSegmentBits]};
  size_t count_ = 0;
  // Records by window number, in chunks so that growing never copies them.
  std::vector<std::unique_ptr<Record[]>> chunks_;
  uint32_t numbers_ = 0;
  size_t liveWindows_ = 0;
  // By file id.
  std::vector<FileRange> files_;
  // Highest id holding windows: a file added above it comes after every other, the batch case.
  int32_t lastId_ = -1;
  // First number -> file id, for every range ever given out in number order; -1 once freed.
  std::vector<std::pair<uint32_t, int32_t>> ranges_;
  // The high halves of file positions, only in files over 4 GiB: per file id, (line index, high
  // half) wherever it differs from the window before.
  std::unordered_map<int32_t, std::vector<std::pair<int32_t, uint32_t>>> highRuns_;
};
