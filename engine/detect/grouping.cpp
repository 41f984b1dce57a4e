/*
 * Turns a window index's pairs into fragments through a DupCollector. collectFile walks one file's
 * windows in order: it extends the open fragment while pairs continue it, opens a new one
 * otherwise, and flushes the last one even when cancelled. groupFile and pairFile differ only in
 * where the collector records fragments. groupWindows runs groupFile over index.files() and stops
 * at the first file that is cancelled.
 */
#include "engine/detect/grouping.h"

#include "engine/detect/window_index.h"

namespace {

bool collectFile(const WindowIndex& index, int32_t id, DupCollector& collector,
                 const std::function<bool()>& cancelled) {
  bool finished = true;
  const int32_t count = index.windowCount(id);
  FileStr here, there;
  for (int32_t i = 0; i < count; ++i) {
    // An empty std::function is skipped rather than called.
    if (cancelled && cancelled()) {
      finished = false;
      break;
    }
    if (index.window(id, i, here, there))
      continue;  // the first place of its key pairs with nothing
    if (collector.continuePair(here, there))
      continue;
    // A pair shares its key; only a fragment's first pair needs it.
    const uint64_t key = index.keyOf(id, i);
    // The 64-bit key is split, high half into key and low half into key2; 0x0000000100000002 gives
    // 1 and 2.
    here.key = there.key = static_cast<uint32_t>(key >> 32);
    here.key2 = there.key2 = static_cast<uint32_t>(key);
    collector.openFragment(here, there);
  }
  collector.flushFragment();
  return finished;
}

}  // namespace

bool groupFile(const WindowIndex& index, int32_t id, int32_t matchLines, GroupMap& groups,
               int32_t& fragments, const std::function<bool()>& cancelled) {
  DupCollector collector(matchLines, groups);
  const bool finished = collectFile(index, id, collector, cancelled);
  // The count is added to the caller's total, not assigned.
  fragments += collector.fragments;
  return finished;
}

bool pairFile(const WindowIndex& index, int32_t id, int32_t matchLines, std::vector<Fragment>& kept,
              const std::function<bool()>& cancelled) {
  DupCollector collector(matchLines, kept);
  return collectFile(index, id, collector, cancelled);
}

Grouping groupWindows(const WindowIndex& index, int32_t matchLines,
                      const std::function<bool()>& cancelled) {
  Grouping result;
  for (const int32_t id : index.files()) {
    if (!groupFile(index, id, matchLines, result.groups, result.fragments, cancelled)) {
      // The groups of earlier files and the part of this file done before cancelling stay in
      // result.groups.
      result.cancelled = true;
      break;
    }
  }
  return result;
}
