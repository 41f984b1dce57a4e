#include "engine/detect/dup_info.h"

void DupInfo::addPlace(const FileStr& p, int32_t matchLines) {
  // 64-bit bounds: a huge matchLines must not wrap the window around the place.
  const int64_t lo = static_cast<int64_t>(p.lineIndex) - matchLines;
  const int64_t hi = static_cast<int64_t>(p.lineIndex) + matchLines;
  for (const FileStr& q : places) {
    if (q.fileIndex == p.fileIndex && q.lineIndex > lo && q.lineIndex < hi)
      return;
  }
  places.push_back(p);
  if (longest.lineSpan < p.lineSpan)
    longest = p;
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
