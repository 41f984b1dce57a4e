// The run's figures as the documents give them, named once for every format that lists them.
#pragma once

#include <nlohmann/json.hpp>

#include "engine/report/report_format.h"

// The counters and duplication figures, in the order the documents list them: examinedFiles,
// scannedFolders, excludedFiles, processedLines, processedFiles, fragments, groups,
// baselineGroups, duplicatedLines, duplicatedPercent, copiedLines.
nlohmann::ordered_json summaryFields(const ReportSummary& summary);
