// Compiler-style lines, "path:line:1: warning: ..." and a "note:" line for each further place, so
// that editors and CI log matchers jump to every place.
#pragma once

#include <memory>

#include "engine/report/report_format.h"

std::unique_ptr<ReportFormat> makeGccReport();
