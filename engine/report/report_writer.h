// Writing one group of similar fragments in the search's report style.
#pragma once

#include <cstdint>
#include <string>

#include "engine/detect/dup_info.h"

// Appends the text of one group to the report, in the style of currentSettings.
void writeGroup(const DupInfo& group);

// Resets the writer's per-search state (fragment numbers restart at 0001).
void resetReportWriter();
