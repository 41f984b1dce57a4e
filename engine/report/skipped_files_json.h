// The counts of skippedFilesLine as a JSON object, for the JSON report.
#pragma once

#include <nlohmann/json.hpp>

#include "engine/detect/search_state.h"

// {"files", "languagesNotSearched", "languages": {name: count}, "sameName", "longLine",
// "binary", "unreadable", "unreadableReasons": {reason: count}}; every count is there, 0 or not,
// and the named counts are in the order of the line.
nlohmann::ordered_json skippedFilesJson(const Reporter::Skipped& skipped);
