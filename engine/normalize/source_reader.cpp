#include "engine/normalize/source_reader.h"

#include "engine/detect/identical_files.h"
#include "engine/detect/ring_buffer.h"
#include "engine/detect/search_state.h"
#include "engine/normalize/lexer.h"
#include "engine/normalize/source_stream.h"

void readSourceFile(const Settings& settings, int32_t fileIndex, uint8_t language) {
  const std::string path = searchState.fileList[fileIndex].path;
  SourceStream stream;
  if (!stream.open(path)) {
    searchState.reporter.addExcluded("Excluded file " + path + " - can't open");
    return;
  }
  RingBuffer buffer(settings, fileIndex);
  const int32_t result = normalizeFile(settings, language, buffer, stream);
  // The file is closed before its windows are matched: only one source file is open at a time.
  stream.close();
  if (result != 0) {
    searchState.reporter.addExcluded("Excluded file " + path + " - binary (non-text)");
    return;
  }
  finishFile(buffer);
}
