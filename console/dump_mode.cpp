#include "console/dump_mode.h"

#include <string_view>

#include "engine/detect/search_state.h"
#include "engine/normalize/lexer.h"
#include "engine/normalize/source_stream.h"

void PreprOnlyRingBuffer::addLine(int32_t lineNo, int64_t filePos, int32_t length,
                                  const char* text) {
  (void)lineNo;
  (void)filePos;
  searchState.reporter.writeLine(std::string_view(text, static_cast<size_t>(length)));
}

void dumpNormalizedText(const Settings& settings, const std::string& path) {
  PreprOnlyRingBuffer sink(settings);
  SourceStream stream;
  // The path is taken as it is: no wildcards, no walk, no extension check, no exclusions.
  if (!stream.open(path))
    return;
  // A file that is not text simply ends its dump where reading stopped.
  (void)normalizeFile(settings, settings.forcedLanguage, sink, stream);
  stream.close();
}
