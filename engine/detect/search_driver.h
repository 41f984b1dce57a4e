// A whole search: the collecting phase, then the reporting phase.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "config/settings.h"

class Baseline;
struct ChangedLines;
struct SearchResult;

enum : int32_t {
  kSearchOk = 0,
  kSearchFailed = -1,     // the failure's message is already in the report
  kSearchCancelled = -2,  // collection was cancelled; nothing written
};

enum : int32_t { kPhaseCollect = 1, kPhaseReport = 2 };

// Phase 1 resets the search state, collects, reads and matches every file, orders the groups and
// writes the run summary. Phase 2 writes the groups. Call phase 2 only after phase 1 returned 0.
int32_t runSearch(const Settings& settings, int32_t phase);

// After a complete report: true when a threshold is set and the source lines covered by the
// reported groups exceed that percentage of the lines processed.
bool thresholdExceeded(const Settings& settings);

// The last search's report once more, in a report format (kFormat...), for a front end that saves
// it as a document; empty when the last search did not complete its report.
std::string lastReportAs(uint8_t format);

// The last search's result once its collecting phase is over, else null; valid until the next
// search begins.
const SearchResult* lastSearchResult();

// Gates that the settings cannot carry, for the searches that follow: a baseline already read
// (from a git revision), on top of any --baseline file, and the lines changed since a revision,
// outside which no group is reported. Null for none.
void setRunGates(std::shared_ptr<const Baseline> baseline,
                 std::shared_ptr<const ChangedLines> changed);
