#include "engine/detect/window_map.h"

#include <algorithm>
#include <new>

namespace {

// Grown at three quarters full, by half: a smaller step than doubling keeps the moment when old
// and new table live side by side (the search's peak of memory) small.
constexpr size_t kMinCapacity = 1024;

uint64_t keyOf(const FileStr& w) {
  return w.fullKey();
}

}  // namespace

size_t WindowMap::slotOf(uint64_t key) const {
  // The key is two CRCs, already well mixed; the multiplication spreads it over any table size.
  const uint64_t h = key * 0x9E3779B97F4A7C15ull;
  return static_cast<size_t>((static_cast<unsigned __int128>(h) * capacity_) >> 64);
}

void WindowMap::grow() {
  const size_t capacity = std::max(kMinCapacity, capacity_ + capacity_ / 2);
  std::unique_ptr<Slot[]> old = std::move(slots_);
  const size_t oldCapacity = capacity_;
  slots_.reset(new Slot[capacity]);
  capacity_ = capacity;
  std::fill_n(slots_.get(), capacity, Slot{0, 0, kEmpty});
  for (size_t i = 0; i < oldCapacity; ++i) {
    const Slot& s = old[i];
    if (s.number == kEmpty)
      continue;
    size_t j = slotOf(static_cast<uint64_t>(s.keyHigh) << 32 | s.keyLow);
    while (slots_[j].number != kEmpty)
      j = j + 1 == capacity_ ? 0 : j + 1;
    slots_[j] = s;
  }
}

void WindowMap::addFile(const std::vector<FileStr>& windows) {
  if (windows.empty())
    return;
  // Numbers are 32 bits; a tree with more windows than that would need hundreds of gigabytes,
  // so running out of numbers is running out of memory.
  if (windows.size() >= kEmpty - placeCount_)
    throw std::bad_alloc();
  files_.emplace_back(placeCount_, windows.front().fileIndex);
  for (const FileStr& w : windows) {
    if (placeCount_ % kChunk == 0)
      places_.emplace_back(new Place[kChunk]);
    const auto high = static_cast<uint32_t>(static_cast<uint64_t>(w.filePos) >> 32);
    if (high != lastHigh_) {
      highRuns_.emplace_back(placeCount_, high);
      lastHigh_ = high;
    }
    places_[placeCount_ / kChunk][placeCount_ % kChunk] =
        Place{w.lineNo, w.lineSpan, static_cast<uint32_t>(w.filePos)};
    ++placeCount_;
  }
}

FileStr WindowMap::placeOf(uint64_t key, uint32_t number) const {
  const auto file = std::upper_bound(files_.begin(), files_.end(), number,
                                     [](uint32_t n, const auto& f) { return n < f.first; }) -
                    1;
  const auto run = std::upper_bound(highRuns_.begin(), highRuns_.end(), number,
                                    [](uint32_t n, const auto& r) { return n < r.first; });
  const uint64_t high = run == highRuns_.begin() ? 0 : (run - 1)->second;
  const Place& p = places_[number / kChunk][number % kChunk];
  FileStr w;
  w.key = static_cast<uint32_t>(key >> 32);
  w.key2 = static_cast<uint32_t>(key);
  w.fileIndex = file->second;
  w.lineIndex = static_cast<int32_t>(number - file->first);
  w.filePos = static_cast<int64_t>(high << 32 | p.filePosLow);
  w.lineNo = p.lineNo;
  w.lineSpan = p.lineSpan;
  return w;
}

bool WindowMap::findOrAdd(const FileStr& window, FileStr& first) {
  if ((count_ + 1) * 4 > capacity_ * 3)
    grow();
  const uint64_t key = keyOf(window);
  const auto high = static_cast<uint32_t>(key >> 32), low = static_cast<uint32_t>(key);
  size_t j = slotOf(key);
  for (;;) {
    Slot& s = slots_[j];
    if (s.number == kEmpty) {
      // The window's number: its file's first number plus its line index.
      s = Slot{high, low, files_.back().first + static_cast<uint32_t>(window.lineIndex)};
      ++count_;
      return false;
    }
    if (s.keyHigh == high && s.keyLow == low) {
      first = placeOf(key, s.number);
      return true;
    }
    j = j + 1 == capacity_ ? 0 : j + 1;
  }
}

void WindowMap::clear() {
  slots_.reset();
  capacity_ = 0;
  count_ = 0;
  std::vector<std::unique_ptr<Place[]>>().swap(places_);
  placeCount_ = 0;
  std::vector<std::pair<uint32_t, int32_t>>().swap(files_);
  std::vector<std::pair<uint32_t, uint32_t>>().swap(highRuns_);
  lastHigh_ = 0;
}
