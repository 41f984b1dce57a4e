#include "engine/normalize/source_reader.h"

#include "config/languages.h"
#include "engine/detect/identical_files.h"
#include "engine/detect/ring_buffer.h"
#include "engine/detect/search_state.h"
#include "engine/normalize/read_ahead.h"

void readSourceFile(const Settings& settings, SearchState& state, ReadAhead* readAhead,
                    int32_t fileIndex, uint8_t language) {
  const std::string path = state.fileList[fileIndex].path;
  LexedFile file;
  // Only one source file is open at a time: lexFile closes it before its windows are matched.
  if (!readAhead || !readAhead->take(path, language, file))
    file = lexFile(settings, path, language);
  if (state.takeFile) {
    state.fileList.pop_back();
    state.takeFile(path, language, file);
    return;
  }
  Reporter& reporter = state.reporter;
  if (file.outcome == LexedFile::Outcome::kCantOpen) {
    reporter.addExcluded(path, "can't open");
    ++reporter.skipped.unreadable[file.openFailure];
    return;
  }
  if (file.outcome == LexedFile::Outcome::kBinary) {
    // The six keep the report's wording of their design; the other languages, and the machine
    // formats for all, say which it was.
    const char* precise = file.tooLong ? "line too long" : "binary";
    reporter.addExcluded(path, isDesignLanguage(language) ? "binary (non-text)" : precise, {},
                         precise);
    ++(!file.tooLong                ? reporter.skipped.binary
       : isDesignLanguage(language) ? reporter.skipped.longLine
                                    : reporter.skipped.hugeLine);
    return;
  }
  file.buffer->setFileIndex(fileIndex);
  finishFile(state, *file.buffer);
}
