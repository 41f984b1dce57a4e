// Reading one accepted file into its ring buffer.
#pragma once

#include <cstdint>

#include "config/settings.h"

// Opens file `fileIndex` of the file list, normalizes it as `language` and hands the result to
// identical-file detection, or excludes it as unreadable (" - can't open") or binary.
void readSourceFile(const Settings& settings, int32_t fileIndex, uint8_t language);
