#include "engine/detect/window_index.h"

#include <algorithm>
#include <new>

namespace {

// A segment grows at three quarters full, by half: a smaller step than doubling keeps the table
// fuller on average.
constexpr size_t kMinCapacity = 64;
// The table is far larger than the cache and each key lands anywhere in it, so a lookup waits on
// memory; asking for the slots of the next windows early lets those waits overlap.
constexpr size_t kPrefetchAhead = 8;

}  // namespace

WindowIndex::Segment& WindowIndex::segmentOfBits(uint32_t bits) const {
  // The bits are CRC-32C bits, already well mixed; the multiplication spreads them further. Its
  // top bits choose the segment, the rest the place in it.
  return segments_[(bits * 0x9E3779B1u) >> (32 - kSegmentBits)];
}

size_t WindowIndex::home(const Segment& segment, uint32_t bits) {
  const uint32_t inSegment = (bits * 0x9E3779B1u) << kSegmentBits;
  return static_cast<size_t>((static_cast<uint64_t>(inSegment) * segment.capacity) >> 32);
}

void WindowIndex::grow(Segment& segment) {
  const size_t capacity = std::max(kMinCapacity, segment.capacity + segment.capacity / 2);
  std::unique_ptr<Slot[]> old = std::move(segment.table);
  const size_t oldCapacity = segment.capacity;
  segment.table.reset(new Slot[capacity]);
  segment.capacity = capacity;
  std::fill_n(segment.table.get(), capacity, Slot{0, 0, kEmpty});
  for (size_t i = 0; i < oldCapacity; ++i) {
    const Slot& s = old[i];
    if (s.value == kEmpty)
      continue;
    size_t j = home(segment, s.keyLow >> 1);
    while (segment.table[j].value != kEmpty)
      j = j + 1 == capacity ? 0 : j + 1;
    segment.table[j] = s;
  }
}

inline WindowIndex::Slot& WindowIndex::slotToEnter(Segment& g, uint32_t bits, uint32_t high,
                                                   uint32_t low) {
  if ((g.count + 1) * 4 > g.capacity * 3)
    grow(g);
  for (size_t j = home(g, bits);; j = j + 1 == g.capacity ? 0 : j + 1) {
    Slot& slot = g.table[j];
    if (slot.value == kEmpty || (slot.keyHigh == high && slot.keyLow == low))
      return slot;
  }
}

WindowIndex::SlotRef WindowIndex::findSlot(uint64_t key) const {
  const uint32_t bits = hashBits(key);
  Segment& g = segmentOfBits(bits);
  if (g.capacity == 0)
    return {nullptr, 0};
  const auto high = static_cast<uint32_t>(key >> 32), low = static_cast<uint32_t>(key);
  for (size_t j = home(g, bits);; j = j + 1 == g.capacity ? 0 : j + 1) {
    const Slot& s = g.table[j];
    if (s.value == kEmpty)
      return {nullptr, 0};
    if (s.keyHigh == high && s.keyLow == low)
      return {&g, j};
  }
}

WindowIndex::SlotRef WindowIndex::slotOfHead(uint32_t head) const {
  const uint32_t bits = rec(head).link & kNumberMask;
  Segment& g = segmentOfBits(bits);
  size_t j = home(g, bits);
  while ((g.table[j].value & kNumberMask) != head)
    j = j + 1 == g.capacity ? 0 : j + 1;
  return {&g, j};
}

void WindowIndex::eraseSlot(SlotRef ref) {
  // Linear probing without tombstones: every later slot of the run that may sit in the hole (its
  // home is not between the hole and itself) moves back into it.
  Segment& g = *ref.segment;
  size_t hole = ref.index;
  for (size_t j = hole;;) {
    j = j + 1 == g.capacity ? 0 : j + 1;
    const Slot& s = g.table[j];
    if (s.value == kEmpty)
      break;
    const size_t h = home(g, s.keyLow >> 1);
    const bool stays = hole <= j ? (hole < h && h <= j) : (hole < h || h <= j);
    if (!stays) {
      g.table[hole] = s;
      hole = j;
    }
  }
  g.table[hole].value = kEmpty;
  --g.count;
  --count_;
}

uint32_t WindowIndex::allocate(int32_t id, uint32_t count) {
  // Numbers are 31 bits; a tree with more windows than that would need tens of gigabytes, so
  // running out of numbers is running out of memory.
  if (count > kNumberMask - numbers_)
    throw std::bad_alloc();
  const uint32_t first = numbers_;
  while (chunks_.size() * kChunk < static_cast<size_t>(first) + count)
    chunks_.emplace_back(new Record[kChunk]);
  numbers_ += count;
  ranges_.emplace_back(first, id);
  return first;
}

std::pair<int32_t, int32_t> WindowIndex::fileOf(uint32_t n) const {
  const auto r = std::upper_bound(ranges_.begin(), ranges_.end(), n,
                                  [](uint32_t v, const auto& e) { return v < e.first; }) -
                 1;
  return {r->second, static_cast<int32_t>(n - r->first)};
}

int32_t WindowIndex::spanOf(const FileRange& f, int32_t lineIndex, uint32_t n) const {
  if (f.windowLines == 0)
    return f.spans[static_cast<size_t>(lineIndex)];
  const uint32_t last = static_cast<uint32_t>(lineIndex) + static_cast<uint32_t>(f.windowLines) - 1;
  const int32_t lastLineNo = last < f.count
                                 ? rec(n + static_cast<uint32_t>(f.windowLines) - 1).lineNo
                                 : f.spans[last - f.count];
  return lastLineNo - rec(n).lineNo + 1;
}

FileStr WindowIndex::placeOf(int32_t id, int32_t lineIndex, uint32_t n) const {
  const Record& r = rec(n);
  uint64_t high = 0;
  if (!highRuns_.empty()) {
    const auto runs = highRuns_.find(id);
    if (runs != highRuns_.end()) {
      const auto run = std::upper_bound(runs->second.begin(), runs->second.end(), lineIndex,
                                        [](int32_t v, const auto& e) { return v < e.first; });
      high = run == runs->second.begin() ? 0 : (run - 1)->second;
    }
  }
  FileStr w;
  w.fileIndex = id;
  w.lineIndex = lineIndex;
  w.filePos = static_cast<int64_t>(high << 32 | r.filePosLow);
  w.lineNo = r.lineNo;
  w.lineSpan = spanOf(files_[static_cast<size_t>(id)], lineIndex, n);
  return w;
}

void WindowIndex::addFile(int32_t id, const std::vector<FileStr>& windows, int32_t windowLines) {
  if (id > lastId_) {
    reserveFile(id, windows, windowLines);
    countKeys(linkKeys(id, windows, 0, kSegments));
    return;
  }
  prepareRange(id, windows, windowLines);
  keepHighs(id, windows);
  linkWindows(id, windows);
  lastId_ = std::max(lastId_, id);
}

void WindowIndex::prepareRange(int32_t id, const std::vector<FileStr>& windows,
                               int32_t windowLines) {
  if (static_cast<size_t>(id) >= files_.size())
    files_.resize(static_cast<size_t>(id) + 1);
  const auto count = static_cast<uint32_t>(windows.size());
  FileRange& f = files_[static_cast<size_t>(id)];
  if (f.capacity < count) {
    if (f.capacity > 0)
      std::find(ranges_.begin(), ranges_.end(), std::make_pair(f.first, id))->second = -1;
    f.first = allocate(id, count);
    f.capacity = count;
  }
  f.count = count;
  f.live = true;
  keepSpans(f, windows, windowLines);
}

void WindowIndex::keepHighs(int32_t id, const std::vector<FileStr>& windows) {
  std::vector<std::pair<int32_t, uint32_t>> highs;
  uint32_t lastHigh = 0;
  for (size_t k = 0; k < windows.size(); ++k) {
    const auto high = static_cast<uint32_t>(static_cast<uint64_t>(windows[k].filePos) >> 32);
    if (high != lastHigh) {
      highs.emplace_back(static_cast<int32_t>(k), high);
      lastHigh = high;
    }
  }
  if (!highs.empty())
    highRuns_[id] = std::move(highs);
}

void WindowIndex::reserveFile(int32_t id, const std::vector<FileStr>& windows,
                              int32_t windowLines) {
  prepareRange(id, windows, windowLines);
  keepHighs(id, windows);
  liveWindows_ += windows.size();
  lastId_ = id;
}

size_t WindowIndex::linkKeys(int32_t id, const std::vector<FileStr>& windows, int from, int to) {
  // Only this range's segments and its windows' records are written: those of other ranges may
  // be linked by other threads meanwhile. The file comes after every other one, so a key met
  // again stays where it was first seen.
  const uint32_t first = files_[static_cast<size_t>(id)].first;
  const bool all = from == 0 && to == kSegments;
  // A share of the windows is this range's: look further ahead to prefetch as many of them.
  const size_t ahead = kPrefetchAhead * static_cast<size_t>(kSegments / std::max(1, to - from));
  size_t added = 0;
  for (size_t k = 0; k < windows.size(); ++k) {
    if (k + ahead < windows.size()) {
      const uint64_t next = windows[k + ahead].fullKey();
      const int s = segmentOf(next);
      if (all || (s >= from && s < to)) {
        const Segment& g = segments_[static_cast<size_t>(s)];
        if (g.capacity > 0)
          __builtin_prefetch(&g.table[home(g, hashBits(next))]);
      }
    }
    const FileStr& w = windows[k];
    const uint64_t key = w.fullKey();
    const int s = segmentOf(key);
    if (!all && (s < from || s >= to))
      continue;
    const uint32_t n = first + static_cast<uint32_t>(k);
    Record& r = rec(n);
    r.lineNo = w.lineNo;
    r.filePosLow = static_cast<uint32_t>(w.filePos);
    const uint32_t bits = hashBits(key);
    Segment& g = segments_[static_cast<size_t>(s)];
    Slot& slot = slotToEnter(g, bits, w.key, w.key2);
    if (slot.value == kEmpty) {
      slot = Slot{w.key, w.key2, n};
      r.link = kHead | bits;
      ++g.count;
      ++added;
    } else {
      r.link = slot.value & kNumberMask;
      slot.value |= kMulti;
    }
  }
  return added;
}

void WindowIndex::keepSpans(FileRange& f, const std::vector<FileStr>& windows,
                            int32_t windowLines) {
  const size_t count = windows.size();
  const size_t tail = windowLines >= 1 ? static_cast<size_t>(windowLines) - 1 : 0;
  bool derived = windowLines >= 1;
  for (size_t k = 0; derived && k + tail < count; ++k) {
    derived = static_cast<int64_t>(windows[k + tail].lineNo) - windows[k].lineNo + 1 ==
              windows[k].lineSpan;
  }
  f.spans.clear();
  if (!derived) {
    f.windowLines = 0;
    for (const FileStr& w : windows)
      f.spans.push_back(w.lineSpan);
  } else {
    f.windowLines = windowLines;
    // The last lines that start no window: those of the last windows.
    for (size_t k = count > tail ? count - tail : 0; k < count; ++k)
      f.spans.push_back(windows[k].lineNo + windows[k].lineSpan - 1);
    f.spans.insert(f.spans.begin(), tail - std::min(tail, count), 0);
  }
  f.spans.shrink_to_fit();
}

void WindowIndex::linkWindows(int32_t id, const std::vector<FileStr>& windows) {
  const FileRange& f = files_[static_cast<size_t>(id)];
  // A file after every other one never takes a key's first place from another file.
  const bool last = id > lastId_;
  std::unordered_map<uint32_t, uint32_t> moved;
  for (size_t k = 0; k < windows.size(); ++k) {
    const FileStr& w = windows[k];
    const uint32_t n = f.first + static_cast<uint32_t>(k);
    Record& r = rec(n);
    r.lineNo = w.lineNo;
    r.filePosLow = static_cast<uint32_t>(w.filePos);

    if (k + kPrefetchAhead < windows.size()) {
      const uint32_t ahead = hashBits(windows[k + kPrefetchAhead].fullKey());
      const Segment& g = segmentOfBits(ahead);
      if (g.capacity > 0)
        __builtin_prefetch(&g.table[home(g, ahead)]);
    }
    const uint64_t key = w.fullKey();
    const uint32_t bits = hashBits(key);
    Segment& g = segmentOfBits(bits);
    Slot& s = slotToEnter(g, bits, w.key, w.key2);
    if (s.value == kEmpty) {
      s = Slot{w.key, w.key2, n};
      r.link = kHead | bits;
      ++g.count;
      ++count_;
      continue;
    }
    const uint32_t h = s.value & kNumberMask;
    if (last || fileOf(h).first <= id) {
      r.link = h;
      s.value |= kMulti;
    } else {
      // This file comes before the key's first place: it takes the place over.
      s.value = n | kMulti;
      r.link = kHead | bits;
      rec(h).link = n;
      moved.emplace(h, n);
    }
  }
  liveWindows_ += windows.size();
  if (!moved.empty())
    relink(moved);
}

void WindowIndex::removeFile(int32_t id) {
  if (static_cast<size_t>(id) >= files_.size() || !files_[static_cast<size_t>(id)].live)
    return;
  unlinkWindows(id);
  FileRange& f = files_[static_cast<size_t>(id)];
  f.live = false;
  f.count = 0;
  std::vector<int32_t>().swap(f.spans);
  if (id == lastId_) {
    while (lastId_ >= 0 && !files_[static_cast<size_t>(lastId_)].live)
      --lastId_;
  }
}

void WindowIndex::replaceFile(int32_t id, const std::vector<FileStr>& windows,
                              int32_t windowLines) {
  removeFile(id);
  addFile(id, windows, windowLines);
}

void WindowIndex::unlinkWindows(int32_t id) {
  FileRange& f = files_[static_cast<size_t>(id)];
  std::unordered_map<uint32_t, uint64_t> orphans;
  for (uint32_t n = f.first; n < f.first + f.count; ++n) {
    if ((rec(n).link & kHead) == 0)
      continue;  // nothing links to a window that is not first
    const SlotRef ref = slotOfHead(n);
    const Slot& s = ref.slot();
    if (s.value & kMulti)
      orphans.emplace(n, static_cast<uint64_t>(s.keyHigh) << 32 | s.keyLow);
    else
      eraseSlot(ref);
  }
  liveWindows_ -= f.count;
  highRuns_.erase(id);
  // Out of the way before the others are searched for the keys' next places.
  f.live = false;
  if (!orphans.empty())
    elect(orphans);
}

template <typename Visit>
void WindowIndex::forEachLink(Visit&& visit) {
  for (const FileRange& f : files_) {
    if (!f.live)
      continue;
    for (uint32_t n = f.first; n < f.first + f.count; ++n) {
      Record& r = rec(n);
      if (!(r.link & kHead))
        visit(n, r);
    }
  }
}

void WindowIndex::elect(const std::unordered_map<uint32_t, uint64_t>& heads) {
  // The windows of a key all link to its first one, so the first of them met in file order is
  // the key's next place; one pass over the index serves every key the file was first at.
  std::unordered_map<uint32_t, uint32_t> next;
  forEachLink([&](uint32_t n, Record& r) {
    const auto old = heads.find(r.link);
    if (old == heads.end())
      return;
    const auto [it, isFirst] = next.emplace(r.link, n);
    if (isFirst) {
      findSlot(old->second).slot().value = n | kMulti;
      r.link = kHead | hashBits(old->second);
    } else {
      r.link = it->second;
    }
  });
  for (const auto& [head, key] : heads) {
    if (!next.contains(head))
      eraseSlot(findSlot(key));
  }
}

void WindowIndex::relink(const std::unordered_map<uint32_t, uint32_t>& moved) {
  forEachLink([&](uint32_t, Record& r) {
    const auto it = moved.find(r.link);
    if (it != moved.end())
      r.link = it->second;
  });
}

bool WindowIndex::findFirst(uint64_t key, FileStr& first) const {
  const SlotRef ref = findSlot(key);
  if (ref.segment == nullptr)
    return false;
  const uint32_t h = ref.slot().value & kNumberMask;
  const auto [id, lineIndex] = fileOf(h);
  first = placeOf(id, lineIndex, h);
  first.key = static_cast<uint32_t>(key >> 32);
  first.key2 = static_cast<uint32_t>(key);
  return true;
}

std::vector<int32_t> WindowIndex::files() const {
  std::vector<int32_t> ids;
  for (size_t id = 0; id < files_.size(); ++id) {
    if (files_[id].live)
      ids.push_back(static_cast<int32_t>(id));
  }
  return ids;
}

int32_t WindowIndex::windowCount(int32_t id) const {
  return static_cast<size_t>(id) < files_.size()
             ? static_cast<int32_t>(files_[static_cast<size_t>(id)].count)
             : 0;
}

bool WindowIndex::window(int32_t id, int32_t lineIndex, FileStr& place, FileStr& first) const {
  const uint32_t n = files_[static_cast<size_t>(id)].first + static_cast<uint32_t>(lineIndex);
  place = placeOf(id, lineIndex, n);
  const uint32_t link = rec(n).link;
  if (link & kHead)
    return true;
  const auto [firstId, firstLine] = fileOf(link);
  first = placeOf(firstId, firstLine, link);
  return false;
}

uint64_t WindowIndex::keyOf(int32_t id, int32_t lineIndex) const {
  const uint32_t n = files_[static_cast<size_t>(id)].first + static_cast<uint32_t>(lineIndex);
  const uint32_t link = rec(n).link;
  const Slot& s = slotOfHead(link & kHead ? n : link).slot();
  return static_cast<uint64_t>(s.keyHigh) << 32 | s.keyLow;
}

void WindowIndex::clear() {
  segments_.reset(new Segment[size_t{1} << kSegmentBits]);
  count_ = 0;
  std::vector<std::unique_ptr<Record[]>>().swap(chunks_);
  numbers_ = 0;
  liveWindows_ = 0;
  std::vector<FileRange>().swap(files_);
  lastId_ = -1;
  std::vector<std::pair<uint32_t, int32_t>>().swap(ranges_);
  highRuns_.clear();
}
