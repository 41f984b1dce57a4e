// The console's normalized-text dump: prints what the search compares, line by line.
#pragma once

#include <cstdint>
#include <string>

#include "config/settings.h"
#include "engine/detect/ring_buffer.h"
#include "engine/report/report_format.h"

// The dump's line sink: writes each normalized line as one report line (CR LF added), empty lines
// included, and ignores the line number and position.
class PreprOnlyRingBuffer : public BasicRingBuffer {
 public:
  PreprOnlyRingBuffer(const Settings& settings, ReportSink& out)
      : BasicRingBuffer(settings), out(out) {}

  void addLine(int32_t lineNo, int64_t filePos, int32_t length, const char* text) override;

 private:
  ReportSink& out;
};

// Prints the normalized lines of the file at `path` to `out`, one report line each, under the
// lexical rules of settings.forcedLanguage. A file that cannot be opened prints nothing; a file
// that is not text ends its dump where reading stopped.
void dumpNormalizedText(const Settings& settings, const std::string& path, ReportSink& out);
