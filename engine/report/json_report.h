// The JSON report: one document with the summary, the excluded files and every place of every
// group. Its layout is described by json_report.schema.json beside this file.
#pragma once

#include <memory>

#include "engine/report/report_format.h"

std::unique_ptr<ReportFormat> makeJsonReport();
