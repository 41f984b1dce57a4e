/*
 * Turns one file's stream of window pairs into fragments. continuePair extends the open fragment
 * while both sides step one counted line, and openFragment flushes it and starts another.
 * flushFragment computes both spans, then keeps the fragment or folds it into its group.
 */
#include "engine/detect/dup_collector.h"

bool DupCollector::continuePair(const FileStr& w, const FileStr& m) {
  if (m.fileIndex == w.fileIndex &&
      static_cast<int64_t>(m.lineIndex) > static_cast<int64_t>(w.lineIndex) - matchLines &&
      static_cast<int64_t>(m.lineIndex) < static_cast<int64_t>(w.lineIndex) + matchLines) {
    return true;  // the two windows overlap: a run repeating itself is not a duplicate of itself
  }
  // After a flush thereLast.fileIndex is -1, so only a pair in file -1 could continue and any
  // other opens a fragment.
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

void foldFragment(DupInfo& group, const Fragment& fragment, int32_t matchLines) {
  // The group's first fragment sets its key and its starting longest place.
  if (group.fragments == 0) {
    group.key = fragment.here.key;
    group.key2 = fragment.here.key2;
    group.longest = fragment.here;
  }
  group.addPlace(fragment.here, matchLines);
  group.addPlace(fragment.there, matchLines);
  ++group.fragments;
}

void recordFragment(GroupMap& groups, const Fragment& fragment, int32_t matchLines) {
  foldFragment(groups[fragment.here.fullKey()], fragment, matchLines);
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

  // Marks no fragment open, so a repeated flush records nothing.
  thereLast.key = 0;
  thereLast.key2 = 0;
  thereLast.fileIndex = thereLast.lineIndex = thereLast.lineNo = -1;
  thereLast.filePos = -1;
  ++fragments;
}
