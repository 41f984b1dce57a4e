#include "engine/detect/dup_collector.h"

bool DupCollector::continuePair(const FileStr& w, const FileStr& m) {
  if (m.fileIndex == w.fileIndex &&
      static_cast<int64_t>(m.lineIndex) > static_cast<int64_t>(w.lineIndex) - matchLines &&
      static_cast<int64_t>(m.lineIndex) < static_cast<int64_t>(w.lineIndex) + matchLines) {
    return true;  // the two windows overlap: a run repeating itself is not a duplicate of itself
  }
  if (w.lineIndex == hereLast.lineIndex + 1 && m.fileIndex == thereLast.fileIndex &&
      m.lineIndex == thereLast.lineIndex + 1) {
    hereLast = w;
    thereLast = m;
    return true;
  }
  return false;
}

void DupCollector::openFragment(const FileStr& w, const FileStr& m) {
  flushFragment();
  hereFirst = w;
  thereFirst = m;
  hereLast = w;
  thereLast = m;
}

void DupCollector::pairWindow(const FileStr& w, const FileStr& m) {
  if (!continuePair(w, m))
    openFragment(w, m);
}

void DupCollector::flushFragment() {
  if (thereLast.fileIndex < 0)
    return;
  hereFirst.lineSpan = hereLast.lineNo + hereLast.lineSpan - hereFirst.lineNo;
  thereFirst.lineSpan = thereLast.lineNo + thereLast.lineSpan - thereFirst.lineNo;

  auto [it, inserted] = groups.try_emplace(hereFirst.fullKey());
  DupInfo& group = it->second;
  if (inserted) {
    group.key = hereFirst.key;
    group.key2 = hereFirst.key2;
    group.longest = hereFirst;
  }
  group.addPlace(hereFirst, matchLines);
  group.addPlace(thereFirst, matchLines);
  ++group.fragments;

  thereLast.key = 0;
  thereLast.key2 = 0;
  thereLast.fileIndex = thereLast.lineIndex = thereLast.lineNo = -1;
  thereLast.filePos = -1;
  ++fragments;
}
