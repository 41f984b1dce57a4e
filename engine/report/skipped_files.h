// What a search did not compare, and why: one line for standard error after the report, and the
// same counts for the JSON report.
#pragma once

#include <string>

#include "engine/detect/search_state.h"

// "1,234 files not searched: 1,200 in languages not searched (python 800, go 400; add
// --languages=all), 30 with the same name as an earlier file (add -d), 3 with a line over 3,200
// bytes, 2 binary (non-text), 1 unreadable (Permission denied)", without "fmat: " and without a
// line end. Parts whose count is 0 are left out; empty when nothing was skipped. Languages and
// reasons are listed by count, the larger first, then by name.
std::string skippedFilesLine(const Reporter::Skipped& skipped);

// 1234567 as "1,234,567".
std::string withThousands(int64_t n);
