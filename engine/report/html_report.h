// The HTML report: one self-contained page (its script and style inline, nothing fetched) with the
// summary, a map of the tree coloured by duplicated share, and every group with its places quoted
// side by side. The groups travel as JSON inside the page and are drawn as the reader scrolls, so
// that a report of tens of thousands of groups still opens in seconds.
#pragma once

#include <memory>
#include <string>

#include "engine/report/report_format.h"

std::unique_ptr<ReportFormat> makeHtmlReport();

// JSON text made safe to sit inside a <script> element: "<" written as \u003c (so that neither
// "</script>" nor "<!--" can end or change the element) and U+2028 and U+2029 escaped.
std::string scriptSafeJson(const std::string& json);
