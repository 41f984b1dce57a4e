// Writing one group of similar fragments in the search's report style.
#pragma once

#include <cstdint>
#include <string>

#include "engine/detect/dup_info.h"

// The source lines the group quotes in the style of currentSettings; empty when it quotes none.
// Reads only the file list and the settings, so any thread may call it during the report phase.
std::string groupExcerpt(const DupInfo& group);

// Appends the text of one group to the report, in the style of currentSettings, with `excerpt`
// (groupExcerpt() of the group) as its quoted lines.
void writeGroup(const DupInfo& group, const std::string& excerpt);
inline void writeGroup(const DupInfo& group) {
  writeGroup(group, groupExcerpt(group));
}

// Resets the writer's per-search state (fragment numbers restart at 0001).
void resetReportWriter();
