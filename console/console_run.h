// The console's run step: the dump mode, or one search in its two phases. Its exit status is 1
// when a threshold is set and the report's duplicated lines exceed it or the search could not
// finish its report, else 0.
#pragma once

#include <string>
#include <vector>

#include "config/settings.h"
#include "engine/detect/search_state.h"
#include "engine/detect/status.h"

// What the run leaves for the end of the program.
struct ConsoleRun {
  // The exit status, unless `fatal` says otherwise.
  int status = 0;
  // A fatal error that ended the run, to be told and ended with; ok when there was none.
  Status fatal = Status::ok();
  // Whether the fatal error's text belongs in the report: not when a search for a gate met it,
  // whose report goes nowhere.
  bool fatalInReport = true;
  // The search's files never compared, and its search paths that gave nothing to compare.
  Reporter::Skipped skipped;
  std::vector<std::string> searchPathsWithNothing;
};

// Runs the search, or with `preprocessOnly` the dump of its first search path, writing to `target`.
ConsoleRun runConsole(const Settings& settings, bool preprocessOnly, ReportTarget& target);
