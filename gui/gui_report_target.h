// The windowed program's end of the engine's report output: report bytes go to the report view,
// which shows them in pieces while the search runs, progress goes to the status line, and the
// window's events are served during a search.
#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/detect/search_state.h"

class ReportView;

class GuiReportTarget : public ReportTarget {
 public:
  // Shows one status line.
  using StatusSink = std::function<void(const QString& line)>;

  GuiReportTarget(ReportView* view, StatusSink showLine);

  void write(std::string_view text) override;
  // Shows the line at once and serves every pending event.
  void showStatus(const std::string& line) override;
  // Serves pending events, at most once per kEventInterval. The engine asks before every window
  // of every file; serving the queue that often would cost more than the search itself, while
  // every ~25 ms is already more often than a user can tell.
  void processEvents() override;
  // Kept for the window to show once the search has ended.
  void warn(const std::string& message) override;
  // The warnings of the search so far, which are then forgotten.
  std::vector<std::string> takeWarnings();

  static constexpr std::chrono::milliseconds kEventInterval{25};
  // The longest the view may take, each time events are served, to show the report written
  // since: short enough that the window never seems to stop.
  static constexpr std::chrono::milliseconds kViewBudget{40};

 private:
  void serveEvents();

  ReportView* view;
  StatusSink showLine;
  std::chrono::steady_clock::time_point lastServed{};
  std::vector<std::string> warnings;
};
