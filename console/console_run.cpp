#include "console/console_run.h"

#include "console/dump_mode.h"
#include "engine/detect/search_driver.h"
#include "engine/detect/search_state.h"

int runConsole(const Settings& settings) {
  if (settings.preprocessOnly) {
    dumpNormalizedText(settings, settings.searchPaths.front());
    return 0;
  }
  Reporter& r = searchState.reporter;
  // The status line counts seconds from here.
  r.resetRunState();
  r.refreshStatus("Collecting data...");
  if (runSearch(settings, kPhaseCollect) != kSearchOk)
    return 0;
  r.refreshStatus("Reporting...");
  // The gate is judged only on a complete report.
  if (runSearch(settings, kPhaseReport) == kSearchOk && thresholdExceeded(settings))
    return 1;
  return 0;
}
