// The text report: the run summary and excluded files, then each group in the search's style.
#pragma once

#include <string>
#include <vector>

#include "config/settings.h"
#include "engine/detect/dup_info.h"

struct FileDetails;

// The source lines the group quotes in the report's style, whole lines for a file the walk reads
// in a language beyond the design's six; empty when it quotes none. Reads only the file list and
// the options, so any thread may call it during the report phase.
std::string groupExcerpt(const ReportOptions& report, const WalkOptions& walk,
                         const std::vector<FileDetails>& files, const DupInfo& group);
