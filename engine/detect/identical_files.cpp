#include "engine/detect/identical_files.h"

#include <utility>

#include "engine/detect/grouping.h"
#include "engine/detect/ring_buffer.h"
#include "engine/detect/search_state.h"
#include "engine/detect/window_matcher.h"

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
  if (!b.exactLines.empty()) {
    if (s.exactLines.size() <= static_cast<size_t>(i))
      s.exactLines.resize(static_cast<size_t>(i) + 1);
    b.exactLines.shrink();
    s.exactLines[static_cast<size_t>(i)] = std::move(b.exactLines);
  }
  FileDetails& details = s.fileList[i];
  details.fileHash = b.fileCrc;
  details.fileHash2 = b.fileCrc2;
  details.lineCount = static_cast<uint32_t>(b.lastLineNo);
  // The file's index is its id in the index: files come in order, so the index's file order is the
  // order they were accepted in, and the file's pairs, which depend only on the files before it,
  // can be made at once.
  if (s.matcher != nullptr) {
    s.matcher->add(i, std::move(b.windows));
    b.windows.clear();
  } else {
    s.windowIndex.addFile(i, b.windows, b.windowLines());
    std::vector<FileStr>().swap(b.windows);
    int32_t fragments = 0;
    groupFile(s.windowIndex, i, b.windowLines(), s.groups, fragments,
              [&] { return s.reporter.isCancelled(); });
    s.reporter.addFragments(fragments);
  }
  s.reporter.addLines(b.lastLineNo);
  s.reporter.addFiles(1);
}
