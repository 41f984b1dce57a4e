#include "engine/detect/grouping.h"

#include "engine/detect/window_index.h"

namespace {

// Windows between two questions to the cancel hook: often enough to keep a window responsive,
// rarely enough to cost nothing.
constexpr int32_t kCancelEvery = 4096;

}  // namespace

Grouping groupWindows(const WindowIndex& index, int32_t matchLines,
                      const std::function<bool()>& cancelled) {
  Grouping result;
  int32_t untilCheck = kCancelEvery;
  for (const int32_t id : index.files()) {
    DupCollector collector(matchLines, result.groups);
    const int32_t count = index.windowCount(id);
    FileStr here, there;
    for (int32_t i = 0; i < count; ++i) {
      if (--untilCheck == 0) {
        untilCheck = kCancelEvery;
        if (cancelled && cancelled()) {
          result.cancelled = true;
          break;
        }
      }
      if (index.window(id, i, here, there))
        continue;  // the first place of its key pairs with nothing
      if (collector.continuePair(here, there))
        continue;
      // A pair shares its key; only a fragment's first pair needs it.
      const uint64_t key = index.keyOf(id, i);
      here.key = there.key = static_cast<uint32_t>(key >> 32);
      here.key2 = there.key2 = static_cast<uint32_t>(key);
      collector.openFragment(here, there);
    }
    collector.flushFragment();
    result.fragments += collector.fragments;
    if (result.cancelled)
      break;
  }
  return result;
}
