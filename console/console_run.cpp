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
  // A search that ends early (out of memory) still exits with 0, as it always did; but a gate
  // cannot be judged on an unfinished report, a CI step must not pass on one, and a program that
  // reads a document must learn that it was cut short.
  const int unfinished = hasGateOption(settings) || settings.reportFormat != kFormatText ? 1 : 0;
  if (runSearch(settings, kPhaseCollect) != kSearchOk)
    return unfinished;
  r.refreshStatus("Reporting...");
  if (runSearch(settings, kPhaseReport) != kSearchOk)
    return unfinished;
  return thresholdExceeded(settings) ? 1 : 0;
}
