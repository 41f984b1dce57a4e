#include "console/console_run.h"

#include "console/dump_mode.h"
#include "engine/detect/search_driver.h"
#include "engine/detect/search_state.h"

void runConsole(const Settings& settings) {
  if (settings.preprocessOnly) {
    dumpNormalizedText(settings, settings.searchPaths.front());
    return;
  }
  Reporter& r = searchState.reporter;
  // The status line counts seconds from here.
  r.resetRunState();
  r.refreshStatus("Collecting data...");
  if (runSearch(settings, kPhaseCollect) == kSearchOk) {
    r.refreshStatus("Reporting...");
    runSearch(settings, kPhaseReport);
  }
}
