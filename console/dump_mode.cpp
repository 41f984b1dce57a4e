#include "console/dump_mode.h"

#include <string_view>

#include "engine/normalize/lexer.h"
#include "engine/normalize/source_stream.h"

void PreprOnlyRingBuffer::addLine(int32_t lineNo, int64_t filePos, int32_t length,
                                  const char* text) {
  (void)lineNo;
  (void)filePos;
  out.write(std::string_view(text, static_cast<size_t>(length)));
  out.write("\r\n");
}

void dumpNormalizedText(const Settings& settings, const std::string& path, ReportSink& out) {
  PreprOnlyRingBuffer sink(settings, out);
  SourceStream stream;
  // The path is taken as it is: no wildcards, no walk, no extension check, no exclusions.
  if (!stream.open(path))
    return;
  // A file that is not text simply ends its dump where reading stopped.
  (void)normalizeFile(settings, settings.forcedLanguage, sink, stream);
  stream.close();
}
