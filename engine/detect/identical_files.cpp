#include "engine/detect/identical_files.h"

#include "engine/detect/ring_buffer.h"
#include "engine/detect/search_state.h"

void finishFile(RingBuffer& b) {
  SearchState& s = searchState;
  const int32_t i = b.fileIndex;
  const uint64_t contentKey = static_cast<uint64_t>(b.fileCrc) << 32 | b.fileCrc2;
  auto [it, inserted] = s.fileCrcMap.try_emplace(contentKey, i);
  if (!inserted) {
    const int32_t e = it->second;
    s.reporter.addExcluded(s.fileList[i].path, "copy of", s.fileList[e].path);
    s.fileList.pop_back();
    return;
  }
  FileDetails& details = s.fileList[i];
  details.fileHash = b.fileCrc;
  details.fileHash2 = b.fileCrc2;
  details.lineCount = static_cast<uint32_t>(b.lastLineNo);
  s.windowMap.addFile(b.windows);
  for (const FileStr& w : b.windows) {
    if (s.reporter.isCancelled())
      break;
    b.collector.matchWindow(w);
  }
  b.collector.flushFragment();
  std::vector<FileStr>().swap(b.windows);
  s.reporter.addLines(b.lastLineNo);
  s.reporter.addFiles(1);
}
