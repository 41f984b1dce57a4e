/*
 * Builds the run's summary as one ordered JSON object, with counters read from the summary's
 * reporter and group and duplication figures read from the summary itself.
 */
#include "engine/report/summary_fields.h"

#include "engine/detect/search_state.h"

nlohmann::ordered_json summaryFields(const ReportSummary& s) {
  // The summary must carry a reporter, since it is dereferenced here without a check.
  const Reporter& r = *s.reporter;
  // ordered_json keeps keys in insertion order, so every format lists them exactly as written here
  // rather than sorted.
  return {{"examinedFiles", r.examinedCount},
          {"scannedFolders", r.foldersScanned},
          {"excludedFiles", r.excludedCount},
          {"processedLines", r.linesCollected},
          {"processedFiles", r.filesCollected},
          {"fragments", r.fragmentsFound},
          {"groups", s.groupCount},
          {"baselineGroups", s.baselineGroups},
          {"duplicatedLines", s.duplicatedLines},
          {"duplicatedPercent", s.duplicatedPercent},
          {"copiedLines", s.copiedLines}};
}
