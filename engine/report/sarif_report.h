// The SARIF 2.1.0 report: one result per group, for code-scanning dashboards.
#pragma once

#include <memory>

#include "engine/report/report_format.h"

std::unique_ptr<ReportFormat> makeSarifReport();
