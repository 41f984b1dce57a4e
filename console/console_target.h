// Where fmat's report, progress line and warnings go.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "engine/detect/search_state.h"

// Report text goes to standard output or to the -o file, byte for byte. While standard error is a
// terminal, the search shows its progress there on one line, which never mixes into the report:
// it is cut to the terminal's width, and erased before report text reaches the same terminal,
// before a warning, and when the program ends.
class ConsoleTarget : public ReportTarget {
 public:
  // Looks at the standard descriptors and TERM once, before the search.
  void setUp();

  void write(std::string_view text) override;
  void showStatus(const std::string& line) override;
  // "fmat: <message>" on standard error.
  void warn(const std::string& message) override;
  bool reportFileId(platform::FileId& id) override;

  void eraseStatus();
  // Flushes the report; false when it did not all reach its destination.
  bool flush();

  FILE* out = stdout;

 private:
  bool sharesTerminal() const { return out == stdout && stdoutIsStatusTerminal; }
  // A reader of a pipe that stopped early (`| head`) wants no more: end at once, quietly, the
  // way a program without this handling would, but leave no progress line behind.
  void endIfPipeClosed();

  bool statusOnTerminal = false;
  bool stdoutIsStatusTerminal = false;
  // No escape sequences for a terminal that does not understand them.
  bool plainTerminal = false;
  bool statusShown = false;
  // Columns the shown status covers, for blanking it out on a plain terminal.
  size_t statusWidth = 0;
  // Whether the report text written so far ends a line, so that the cursor is at a line start.
  bool atLineStart = true;
};
