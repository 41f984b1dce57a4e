#include "engine/detect/identical_files.h"

#include "engine/detect/ring_buffer.h"
#include "engine/detect/search_state.h"

void finishFile(SearchState& s, RingBuffer& b) {
  const int32_t i = b.fileIndex;
  const uint64_t contentKey = static_cast<uint64_t>(b.fileCrc) << 32 | b.fileCrc2;
  auto [it, inserted] = s.fileCrcMap.try_emplace(contentKey, i);
  if (!inserted) {
    const int32_t e = it->second;
    s.reporter.addExcluded(s.fileList[i].path, "copy of", s.fileList[e].path);
    s.copiedFiles.push_back({s.fileList[i].path, b.lastLineNo, b.countedLines, e});
    s.fileList.pop_back();
    return;
  }
  FileDetails& details = s.fileList[i];
  details.fileHash = b.fileCrc;
  details.fileHash2 = b.fileCrc2;
  details.lineCount = static_cast<uint32_t>(b.lastLineNo);
  s.windowMap.addFile(b.windows);
  // The table is far larger than the cache and each key lands anywhere in it, so a lookup waits
  // on memory; asking for the slots of the next windows early lets those waits overlap.
  constexpr size_t kPrefetchAhead = 8;
  const std::vector<FileStr>& windows = b.windows;
  for (size_t i = 0; i < windows.size(); ++i) {
    if (s.reporter.isCancelled())
      break;
    if (i + kPrefetchAhead < windows.size())
      s.windowMap.prefetch(windows[i + kPrefetchAhead]);
    b.collector.matchWindow(s, windows[i]);
  }
  b.collector.flushFragment(s);
  std::vector<FileStr>().swap(b.windows);
  s.reporter.addLines(b.lastLineNo);
  s.reporter.addFiles(1);
}
