// The Markdown report: a review comment with the summary as a table and the largest groups, each
// with its places and a short excerpt that folds away. Code hosts refuse a comment past 65,536
// characters, so the report stops before kMarkdownLimit bytes and says what it left out.
#pragma once

#include <cstddef>
#include <memory>

#include "engine/report/report_format.h"

// Bytes, not characters: a character takes at least one byte, so the comment is never too long.
constexpr size_t kMarkdownLimit = 65000;

std::unique_ptr<ReportFormat> makeMarkdownReport();
