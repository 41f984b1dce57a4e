// The text report: the run summary and excluded files, then each group in the search's style.
#pragma once

#include <string>
#include <vector>

#include "config/settings.h"
#include "engine/detect/dup_info.h"

struct FileDetails;

// The source lines the group quotes in the style of the settings; empty when it quotes none.
// Reads only the file list and the settings, so any thread may call it during the report phase.
std::string groupExcerpt(const Settings& settings, const std::vector<FileDetails>& files,
                         const DupInfo& group);
