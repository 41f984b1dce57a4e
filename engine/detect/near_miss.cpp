#include "engine/detect/near_miss.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/detect/window_index.h"

namespace {

// One group that may take part in a join, with what the joins ask of its places.
struct Part {
  DupInfo* group = nullptr;
  // Indexes into group->places, ordered by file, then line.
  std::vector<size_t> order;
  // Per entry of `order`: the counted-line index of the place's last line.
  std::vector<int32_t> lastIndex;
  int next = -1;
  int prev = -1;
  // The first part of the chain this part ends, itself when none joined it.
  int head = -1;
};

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

const FileStr& placeAt(const Part& part, size_t i) {
  return part.group->places[part.order[i]];
}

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

// Every place of `a` continues into the place of `b` it pairs with, within maxGap counted lines.
// `head` is the first part of a's chain (a itself when a joined nothing), whose places the joined
// group's places start at.
bool continuesInto(const WindowIndex& index, int32_t matchLines, const Part& head, const Part& a,
                   const Part& b, int32_t maxGap) {
  if (a.order.size() != b.order.size())
    return false;
  for (size_t i = 0; i < a.order.size(); ++i) {
    const FileStr& pa = placeAt(a, i);
    const FileStr& pb = placeAt(b, i);
    if (pa.fileIndex != pb.fileIndex)
      return false;
    const int64_t gap = static_cast<int64_t>(pb.lineIndex) - a.lastIndex[i] - 1;
    if (gap < 0 || gap > maxGap)
      return false;
    // One-line windows never overlap, and no line is lost at a break to shift the count.
    if (matchLines > 1 &&
        breaksBetween(index, pa.fileIndex, a.lastIndex[i] - (matchLines - 1), pb.lineIndex))
      return false;
    // The joined place must not reach into the next one: places of a group do not overlap.
    if (i + 1 < head.order.size()) {
      const FileStr& next = placeAt(head, i + 1);
      if (next.fileIndex == pa.fileIndex && b.lastIndex[i] >= next.lineIndex)
        return false;
    }
  }
  return true;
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

int64_t joinNearMisses(GroupMap& groups, const WindowIndex& index, int32_t matchLines,
                       int32_t maxGap) {
  if (maxGap <= 0 || matchLines <= 0)
    return 0;
  std::vector<Part> parts;
  parts.reserve(groups.size());
  for (auto& entry : groups) {
    DupInfo& g = entry.second;
    if (!joinable(g))
      continue;
    Part part;
    part.group = &g;
    part.order.resize(g.places.size());
    for (size_t i = 0; i < part.order.size(); ++i)
      part.order[i] = i;
    std::sort(part.order.begin(), part.order.end(),
              [&](size_t x, size_t y) { return g.places[x] < g.places[y]; });
    part.lastIndex.reserve(part.order.size());
    for (const size_t i : part.order)
      part.lastIndex.push_back(lastCountedIndex(index, g.places[i], matchLines));
    parts.push_back(std::move(part));
  }
  // By first place, then key: an order the map's own order never shows through.
  std::sort(parts.begin(), parts.end(), [](const Part& x, const Part& y) {
    const FileStr& px = placeAt(x, 0);
    const FileStr& py = placeAt(y, 0);
    if (px < py || py < px)
      return px < py;
    return x.group->fullKey() < y.group->fullKey();
  });
  // Where each group's first place starts; the earliest group in that order keeps a shared start.
  std::unordered_map<uint64_t, int> startOf;
  startOf.reserve(parts.size());
  for (size_t i = 0; i < parts.size(); ++i) {
    startOf.emplace(placeKey(placeAt(parts[i], 0)), static_cast<int>(i));
    parts[i].head = static_cast<int>(i);
  }

  for (size_t i = 0; i < parts.size(); ++i) {
    Part& a = parts[i];
    FileStr probe = placeAt(a, 0);
    for (int32_t gap = 0; gap <= maxGap; ++gap) {
      probe.lineIndex = a.lastIndex[0] + 1 + gap;
      const auto it = startOf.find(placeKey(probe));
      if (it == startOf.end() || it->second == static_cast<int>(i))
        continue;
      Part& b = parts[static_cast<size_t>(it->second)];
      // A part's predecessor starts before it, so it was scanned already and a.head is final.
      if (b.prev >= 0 ||
          !continuesInto(index, matchLines, parts[static_cast<size_t>(a.head)], a, b, maxGap))
        continue;
      a.next = it->second;
      b.prev = static_cast<int>(i);
      b.head = a.head;
      break;
    }
  }

  int64_t joined = 0;
  std::unordered_set<const DupInfo*> gone;
  for (Part& head : parts) {
    if (head.prev >= 0 || head.next < 0)
      continue;
    DupInfo& g = *head.group;
    const size_t n = g.places.size();
    std::vector<std::vector<int32_t>> differing(n);
    for (size_t i = 0; i < n; ++i)
      appendLines(differing[head.order[i]], g.differingLines, head.order[i]);
    const Part* before = &head;
    bool gapped = false;
    bool renamed = g.kind == kGroupRenamed;
    for (int at = head.next; at >= 0; at = parts[static_cast<size_t>(at)].next) {
      const Part& part = parts[static_cast<size_t>(at)];
      for (size_t i = 0; i < n; ++i) {
        FileStr& p = g.places[head.order[i]];
        const FileStr& q = placeAt(part, i);
        std::vector<int32_t>& lines = differing[head.order[i]];
        for (int32_t c = before->lastIndex[i] + 1; c < q.lineIndex; ++c) {
          lines.push_back(lineNoAt(index, p.fileIndex, c));
          gapped = true;
        }
        appendLines(lines, part.group->differingLines, part.order[i]);
        p.lineSpan = static_cast<int32_t>(static_cast<int64_t>(q.lineNo) + q.lineSpan - p.lineNo);
      }
      g.fragments += part.group->fragments;
      renamed = renamed || part.group->kind == kGroupRenamed;
      gone.insert(part.group);
      ++joined;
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
  std::erase_if(groups, [&](const auto& entry) { return gone.contains(&entry.second); });
  return joined;
}
