#include "engine/detect/near_miss.h"

#include <algorithm>
#include <climits>
#include <numeric>
#include <unordered_set>
#include <vector>

#include "engine/detect/window_index.h"

namespace {

// The source line of counted line `lineIndex` of file `file`: where its window starts.
int32_t lineNoAt(const WindowIndex& index, int32_t file, int32_t lineIndex) {
  FileStr w, first;
  index.window(file, lineIndex, w, first);
  return w.lineNo;
}

// The counted-line index of a place's last line. A place is a run of windows whose ends grow
// with their index, so the last window that ends within the place is found by halving; most places
// are a few windows long, so the range to halve is first found by doubling a step from the place's
// first window rather than taken as the rest of the file.
int32_t lastCountedIndex(const WindowIndex& index, const FileStr& p, int32_t matchLines) {
  const int64_t end = static_cast<int64_t>(p.lineNo) + p.lineSpan - 1;
  const int32_t last = index.windowCount(p.fileIndex) - 1;
  FileStr w, first;
  const auto endsWithin = [&](int32_t k) {
    index.window(p.fileIndex, k, w, first);
    return static_cast<int64_t>(w.lineNo) + w.lineSpan - 1 <= end;
  };
  int32_t lo = p.lineIndex;
  int32_t hi = last;
  for (int64_t step = 1; lo < hi; step *= 2) {
    const auto probe = static_cast<int32_t>(std::min<int64_t>(lo + step, hi));
    if (!endsWithin(probe)) {
      hi = probe - 1;
      break;
    }
    lo = probe;
  }
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo + 1) / 2;
    if (endsWithin(mid))
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo + matchLines - 1;
}

uint64_t placeKey(const FileStr& p) {
  return static_cast<uint64_t>(static_cast<uint32_t>(p.fileIndex)) << 32 |
         static_cast<uint32_t>(p.lineIndex);
}

// Not yet found: a place's last line is found when a join first asks for it, and only the first
// place's is asked of most groups.
constexpr int32_t kUnknown = INT32_MIN;

// Whether the file's run of windows breaks between window `from` and window `to`, as it does at a
// marked region: within one run each window starts inside the one before it. Window numbers stand
// for counted lines only within a run, so no gap is measured across a break, and no group joins
// over a region the code marks as accepted.
bool breaksBetween(const WindowIndex& index, int32_t file, int32_t from, int32_t to) {
  FileStr w, next, first;
  index.window(file, from, w, first);
  for (int32_t k = from + 1; k <= to; ++k) {
    index.window(file, k, next, first);
    if (static_cast<int64_t>(next.lineNo) > static_cast<int64_t>(w.lineNo) + w.lineSpan - 1)
      return true;
    w = next;
  }
  return false;
}

bool joinable(const DupInfo& g) {
  return (g.kind == kGroupExact || g.kind == kGroupRenamed) && g.places.size() >= 2;
}

// Appends lines of `from` (ascending) to `to`.
void appendLines(std::vector<int32_t>& to, const std::vector<std::vector<int32_t>>& from,
                 size_t place) {
  if (place < from.size())
    to.insert(to.end(), from[place].begin(), from[place].end());
}

}  // namespace

const FileStr& NearMissJoins::placeAt(const Part& part, size_t i) const {
  return part.group->places[order_[part.from + i]];
}

// Every place of `a` continues into the place of `b` it pairs with, within maxGap counted lines.
// `head` is the first part of a's chain (a itself when a joined nothing), whose places the joined
// group's places start at.
int32_t NearMissJoins::lastIndex(const Part& part, size_t i) {
  int32_t& last = lastIndex_[part.from + i];
  if (last == kUnknown)
    last = lastCountedIndex(index_, placeAt(part, i), matchLines_);
  return last;
}

bool NearMissJoins::continuesInto(const Part& head, const Part& a, const Part& b) {
  if (a.count() != b.count())
    return false;
  for (size_t i = 0; i < a.count(); ++i) {
    const FileStr& pa = placeAt(a, i);
    const FileStr& pb = placeAt(b, i);
    if (pa.fileIndex != pb.fileIndex)
      return false;
    const int32_t aLast = lastIndex(a, i);
    const int64_t gap = static_cast<int64_t>(pb.lineIndex) - aLast - 1;
    if (gap < 0 || gap > maxGap_)
      return false;
    // One-line windows never overlap, and no line is lost at a break to shift the count.
    if (matchLines_ > 1 &&
        breaksBetween(index_, pa.fileIndex, aLast - (matchLines_ - 1), pb.lineIndex))
      return false;
    // The joined place must not reach into the next one: places of a group do not overlap.
    if (i + 1 < head.count()) {
      const FileStr& next = placeAt(head, i + 1);
      if (next.fileIndex == pa.fileIndex && lastIndex(b, i) >= next.lineIndex)
        return false;
    }
  }
  return true;
}

NearMissJoins::NearMissJoins(GroupMap& groups, const WindowIndex& index, int32_t matchLines,
                             int32_t maxGap)
    : groups_(groups), index_(index), matchLines_(matchLines), maxGap_(maxGap) {
  const bool joins = maxGap > 0 && matchLines > 0;
  standing_.reserve(groups.size());
  size_t places = 0;
  for (auto& entry : groups) {
    DupInfo& g = entry.second;
    if (joins && joinable(g)) {
      standing_.push_back({&g, static_cast<int>(parts_.size())});
      parts_.push_back({&g, places});
      places += g.places.size();
    } else {
      standing_.push_back({&g, -1});
    }
  }
  order_.resize(places);
  lastIndex_.assign(places, kUnknown);
  for (size_t k = 0; k < parts_.size(); ++k) {
    Part& part = parts_[k];
    const DupInfo& g = *part.group;
    const auto order = order_.begin() + static_cast<std::ptrdiff_t>(part.from);
    const auto end = order + static_cast<std::ptrdiff_t>(part.count());
    std::iota(order, end, 0u);
    // Most groups hold two places.
    if (part.count() == 2) {
      if (g.places[1] < g.places[0])
        std::swap(order[0], order[1]);
    } else {
      std::sort(order, end, [&](uint32_t x, uint32_t y) { return g.places[x] < g.places[y]; });
    }
    part.head = static_cast<int>(k);
  }
  // By first place, then key: an order the map's own order never shows through.
  std::vector<int> byStart(parts_.size());
  std::iota(byStart.begin(), byStart.end(), 0);
  std::sort(byStart.begin(), byStart.end(), [&](int x, int y) {
    const Part& a = parts_[static_cast<size_t>(x)];
    const Part& b = parts_[static_cast<size_t>(y)];
    const FileStr& pa = placeAt(a, 0);
    const FileStr& pb = placeAt(b, 0);
    if (pa < pb || pb < pa)
      return pa < pb;
    return a.group->fullKey() < b.group->fullKey();
  });
  std::vector<uint64_t> starts(byStart.size());
  for (size_t r = 0; r < byStart.size(); ++r)
    starts[r] = placeKey(placeAt(parts_[static_cast<size_t>(byStart[r])], 0));

  for (size_t r = 0; r < byStart.size(); ++r) {
    const int k = byStart[r];
    Part& a = parts_[static_cast<size_t>(k)];
    FileStr probe = placeAt(a, 0);
    probe.lineIndex = lastIndex(a, 0) + 1;
    // The groups that start within maxGap lines after a's first place ends, nearest first; of
    // groups that share a start, only the earliest in this order is a candidate.
    const uint64_t from = placeKey(probe);
    const uint64_t to = from + static_cast<uint64_t>(maxGap);
    for (auto it = std::lower_bound(starts.begin() + static_cast<std::ptrdiff_t>(r) + 1,
                                    starts.end(), from);
         it != starts.end() && *it <= to;) {
      const uint64_t start = *it;
      const int candidate = byStart[static_cast<size_t>(it - starts.begin())];
      while (it != starts.end() && *it == start)
        ++it;
      Part& b = parts_[static_cast<size_t>(candidate)];
      // A part's predecessor starts before it, so it was scanned already and a.head is final.
      if (b.prev >= 0 || !continuesInto(parts_[static_cast<size_t>(a.head)], a, b))
        continue;
      a.next = candidate;
      b.prev = k;
      b.head = a.head;
      break;
    }
  }
  std::erase_if(standing_, [&](const Standing& s) {
    return s.part >= 0 && parts_[static_cast<size_t>(s.part)].prev >= 0;
  });
}

FileStr NearMissJoins::firstPlace(size_t i) const {
  const Standing& s = standing_[i];
  const DupInfo& g = *s.group;
  if (s.part < 0) {
    return g.places.empty() ? g.longest : *std::min_element(g.places.begin(), g.places.end());
  }
  const Part& head = parts_[static_cast<size_t>(s.part)];
  FileStr first = placeAt(head, 0);
  const Part* last = &head;
  while (last->next >= 0)
    last = &parts_[static_cast<size_t>(last->next)];
  if (last != &head) {
    // As join() spans it: to the end of the last part's matching place.
    const FileStr& q = placeAt(*last, 0);
    first.lineSpan =
        static_cast<int32_t>(static_cast<int64_t>(q.lineNo) + q.lineSpan - first.lineNo);
  }
  return first;
}

int64_t NearMissJoins::fragments(size_t i) const {
  const Standing& s = standing_[i];
  int64_t sum = s.group->fragments;
  if (s.part < 0)
    return sum;
  for (int at = parts_[static_cast<size_t>(s.part)].next; at >= 0;
       at = parts_[static_cast<size_t>(at)].next) {
    sum += parts_[static_cast<size_t>(at)].group->fragments;
  }
  return sum;
}

void NearMissJoins::dropIf(const std::function<bool(size_t)>& drop) {
  size_t to = 0;
  for (size_t i = 0; i < standing_.size(); ++i) {
    if (!drop(i))
      standing_[to++] = standing_[i];
  }
  standing_.resize(to);
}

std::vector<DupInfo*> NearMissJoins::parts() const {
  std::vector<DupInfo*> out;
  out.reserve(standing_.size());
  for (const Standing& s : standing_) {
    out.push_back(s.group);
    if (s.part < 0)
      continue;
    for (int at = parts_[static_cast<size_t>(s.part)].next; at >= 0;
         at = parts_[static_cast<size_t>(at)].next) {
      out.push_back(parts_[static_cast<size_t>(at)].group);
    }
  }
  return out;
}

std::vector<DupInfo*> NearMissJoins::join() {
  std::vector<DupInfo*> out;
  out.reserve(standing_.size());
  for (const Standing& s : standing_) {
    out.push_back(s.group);
    if (s.part < 0 || parts_[static_cast<size_t>(s.part)].next < 0)
      continue;
    const Part& head = parts_[static_cast<size_t>(s.part)];
    DupInfo& g = *head.group;
    const size_t n = g.places.size();
    std::vector<std::vector<int32_t>> differing(n);
    for (size_t i = 0; i < n; ++i)
      appendLines(differing[order_[head.from + i]], g.differingLines, order_[head.from + i]);
    const Part* before = &head;
    bool gapped = false;
    bool renamed = g.kind == kGroupRenamed;
    for (int at = head.next; at >= 0; at = parts_[static_cast<size_t>(at)].next) {
      const Part& part = parts_[static_cast<size_t>(at)];
      for (size_t i = 0; i < n; ++i) {
        const size_t place = order_[head.from + i];
        FileStr& p = g.places[place];
        const FileStr& q = placeAt(part, i);
        std::vector<int32_t>& lines = differing[place];
        for (int32_t c = lastIndex(*before, i) + 1; c < q.lineIndex; ++c) {
          lines.push_back(lineNoAt(index_, p.fileIndex, c));
          gapped = true;
        }
        appendLines(lines, part.group->differingLines, order_[part.from + i]);
        p.lineSpan = static_cast<int32_t>(static_cast<int64_t>(q.lineNo) + q.lineSpan - p.lineNo);
      }
      g.fragments += part.group->fragments;
      renamed = renamed || part.group->kind == kGroupRenamed;
      before = &part;
    }
    for (std::vector<int32_t>& lines : differing) {
      std::sort(lines.begin(), lines.end());
      lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    }
    // Parts that touch on every side are one equal run that the pairing of windows split: the
    // joined group is as alike as its parts were.
    g.kind = gapped ? kGroupNearMiss : renamed ? kGroupRenamed : kGroupExact;
    if (g.kind == kGroupExact)
      differing.clear();
    g.differingLines = std::move(differing);
    g.longest = g.places.front();
    for (const FileStr& p : g.places) {
      if (g.longest.lineSpan < p.lineSpan)
        g.longest = p;
    }
  }
  // Every group that joined a predecessor leaves, whether or not its chain stayed.
  std::unordered_set<const DupInfo*> gone;
  for (const Part& part : parts_) {
    if (part.prev >= 0)
      gone.insert(part.group);
  }
  if (!gone.empty())
    std::erase_if(groups_, [&](const auto& entry) { return gone.contains(&entry.second); });
  standing_.clear();
  return out;
}
