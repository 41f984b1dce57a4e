#include "engine/detect/dup_info.h"

namespace {

// Floor division, so that buckets stay matchLines wide on both sides of 0.
int64_t bucketOf(int64_t lineIndex, int64_t matchLines) {
  const int64_t q = lineIndex / matchLines;
  return (lineIndex % matchLines != 0 && lineIndex < 0) ? q - 1 : q;
}

uint64_t bucketKey(int32_t fileIndex, int64_t bucket) {
  return static_cast<uint64_t>(static_cast<uint32_t>(fileIndex)) << 32 |
         static_cast<uint32_t>(static_cast<int32_t>(bucket));
}

}  // namespace

DupInfo::DupInfo(const DupInfo& other)
    : key(other.key),
      key2(other.key2),
      longest(other.longest),
      places(other.places),
      fragments(other.fragments),
      kind(other.kind),
      normalizedLines(other.normalizedLines),
      differingLines(other.differingLines) {
  // The index is a cache of places: a copy rebuilds it when it needs one.
}

DupInfo& DupInfo::operator=(const DupInfo& other) {
  if (this != &other) {
    key = other.key;
    key2 = other.key2;
    longest = other.longest;
    places = other.places;
    fragments = other.fragments;
    kind = other.kind;
    normalizedLines = other.normalizedLines;
    differingLines = other.differingLines;
    nearIndex.reset();
  }
  return *this;
}

void DupInfo::addPlace(const FileStr& p, int32_t matchLines) {
  // 64-bit bounds: a huge matchLines must not wrap the window around the place.
  const int64_t lo = static_cast<int64_t>(p.lineIndex) - matchLines;
  const int64_t hi = static_cast<int64_t>(p.lineIndex) + matchLines;
  if (hasNearPlace(p, lo, hi))
    return;
  places.push_back(p);
  if (nearIndex)
    indexPlace(p);
  else if (places.size() > kIndexFrom && matchLines > 0)
    buildIndex(matchLines);
  if (longest.lineSpan < p.lineSpan)
    longest = p;
}

bool DupInfo::hasNearPlace(const FileStr& p, int64_t lo, int64_t hi) const {
  if (hi - lo <= 1)
    return false;  // no line lies strictly between lo and hi
  if (nearIndex && nearIndex->matchLines == hi - p.lineIndex) {
    const auto& bucketLine = nearIndex->bucketLine;
    const int64_t b = bucketOf(p.lineIndex, nearIndex->matchLines);
    for (int64_t nb = b - 1; nb <= b + 1; ++nb) {
      const auto it = bucketLine.find(bucketKey(p.fileIndex, nb));
      if (it != bucketLine.end() && it->second > lo && it->second < hi)
        return true;
    }
    return false;
  }
  for (const FileStr& q : places) {
    if (q.fileIndex == p.fileIndex && q.lineIndex > lo && q.lineIndex < hi)
      return true;
  }
  return false;
}

void DupInfo::indexPlace(const FileStr& p) {
  const uint64_t k = bucketKey(p.fileIndex, bucketOf(p.lineIndex, nearIndex->matchLines));
  if (!nearIndex->bucketLine.emplace(k, p.lineIndex).second) {
    // Two places of one file in one bucket: only possible when the group was filled under
    // another matchLines. The index can no longer answer, so go back to scanning.
    nearIndex.reset();
  }
}

void DupInfo::buildIndex(int32_t matchLines) {
  nearIndex = std::make_unique<NearIndex>();
  nearIndex->matchLines = matchLines;
  nearIndex->bucketLine.reserve(places.size() * 2);
  for (const FileStr& q : places) {
    if (!nearIndex)
      return;
    indexPlace(q);
  }
}

bool groupBefore(const DupInfo& a, const DupInfo& b) {
  const int64_t pa =
      static_cast<int64_t>(a.longest.lineSpan) * static_cast<int64_t>(a.places.size());
  const int64_t pb =
      static_cast<int64_t>(b.longest.lineSpan) * static_cast<int64_t>(b.places.size());
  if (pa != pb)
    return pa > pb;
  if (a.longest.lineSpan != b.longest.lineSpan)
    return a.longest.lineSpan > b.longest.lineSpan;
  if (a.longest.fileIndex != b.longest.fileIndex)
    return a.longest.fileIndex > b.longest.fileIndex;
  return a.longest.lineIndex > b.longest.lineIndex;
}
