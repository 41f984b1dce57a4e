#include "engine/detect/dup_collector.h"

#include "engine/detect/search_state.h"

DupCollector::DupCollector(const Settings& settings, int32_t fileIndex)
    : CfgUser(settings), fileIndex(fileIndex) {}

void DupCollector::matchWindow(SearchState& search, const FileStr& window) {
  FileStr first;
  if (search.windowMap.findOrAdd(window, first))
    pairWindow(search, window, first);
}

void DupCollector::pairWindow(SearchState& search, const FileStr& w, const FileStr& m) {
  const int32_t matchLines = cfg.matchLines;
  if (m.fileIndex == w.fileIndex &&
      static_cast<int64_t>(m.lineIndex) > static_cast<int64_t>(w.lineIndex) - matchLines &&
      static_cast<int64_t>(m.lineIndex) < static_cast<int64_t>(w.lineIndex) + matchLines) {
    return;  // the two windows overlap: a run repeating itself is not a duplicate of itself
  }
  if (w.lineIndex == hereLast.lineIndex + 1 && m.fileIndex == thereLast.fileIndex &&
      m.lineIndex == thereLast.lineIndex + 1) {
    hereLast = w;
    thereLast = m;
    return;
  }
  flushFragment(search);
  groupKey = w.key;
  groupKey2 = w.key2;
  hereFirst = w;
  thereFirst = m;
  hereLast = w;
  thereLast = m;
}

void DupCollector::flushFragment(SearchState& search) {
  if (thereLast.fileIndex < 0)
    return;
  hereFirst.lineSpan = hereLast.lineNo + hereLast.lineSpan - hereFirst.lineNo;
  thereFirst.lineSpan = thereLast.lineNo + thereLast.lineSpan - thereFirst.lineNo;

  const uint64_t key = static_cast<uint64_t>(groupKey) << 32 | groupKey2;
  auto [it, inserted] = search.groups.try_emplace(key);
  DupInfo& group = it->second;
  if (inserted) {
    group.key = groupKey;
    group.key2 = groupKey2;
    group.longest = hereFirst;
  }
  group.addPlace(hereFirst, cfg.matchLines);
  group.addPlace(thereFirst, cfg.matchLines);
  ++group.fragments;

  thereLast.key = 0;
  thereLast.key2 = 0;
  thereLast.fileIndex = thereLast.lineIndex = thereLast.lineNo = -1;
  thereLast.filePos = -1;
  search.reporter.addFragments(1);
}
