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

void recordFragment(GroupMap& groups, const Fragment& fragment, int32_t matchLines) {
  const FileStr& here = fragment.here;
  auto [it, inserted] = groups.try_emplace(here.fullKey());
  DupInfo& group = it->second;
  if (inserted) {
    group.key = here.key;
    group.key2 = here.key2;
    group.longest = here;
  }
  group.addPlace(here, matchLines);
  group.addPlace(fragment.there, matchLines);
  ++group.fragments;
}

void DupCollector::flushFragment() {
  if (thereLast.fileIndex < 0)
    return;
  hereFirst.lineSpan = hereLast.lineNo + hereLast.lineSpan - hereFirst.lineNo;
  thereFirst.lineSpan = thereLast.lineNo + thereLast.lineSpan - thereFirst.lineNo;

  if (kept != nullptr)
    kept->push_back({hereFirst, thereFirst});
  else
    recordFragment(*groups, {hereFirst, thereFirst}, matchLines);

  thereLast.key = 0;
  thereLast.key2 = 0;
  thereLast.fileIndex = thereLast.lineIndex = thereLast.lineNo = -1;
  thereLast.filePos = -1;
  ++fragments;
}
