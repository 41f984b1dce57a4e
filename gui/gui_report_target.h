// The windowed program's end of the engine's report output: the report accumulates in a byte
// string, progress goes to the status bar, and the window's events are served during a search.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "engine/detect/search_state.h"

class QStatusBar;

class GuiReportTarget : public ReportTarget {
 public:
  GuiReportTarget(std::string& reportText, QStatusBar* statusBar);

  void write(std::string_view text) override;
  // Shows the line at once and serves every pending event.
  void showStatus(const std::string& line) override;
  // Serves pending events, at most once per kEventInterval. The engine asks before every window
  // of every file; serving the queue that often would cost more than the search itself, while
  // every ~25 ms is already more often than a user can tell.
  void processEvents() override;

  static constexpr std::chrono::milliseconds kEventInterval{25};

 private:
  void serveEvents();

  std::string& reportText;
  QStatusBar* statusBar;
  std::chrono::steady_clock::time_point lastServed{};
};
