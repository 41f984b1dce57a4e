// The code-quality report that merge-request pages read: a JSON array of issues, one per place of
// every group, the group's other places under other_locations. Its layout is described by
// codeclimate_report.schema.json beside this file.
#pragma once

#include <memory>

#include "engine/report/report_format.h"

std::unique_ptr<ReportFormat> makeCodeClimateReport();
