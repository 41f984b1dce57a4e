// Reading one accepted file into its ring buffer.
#pragma once

#include <cstdint>

#include "config/settings.h"

struct SearchState;
class ReadAhead;

// Opens file `fileIndex` of the file list, normalizes it as `language` and hands the result to
// identical-file detection, or excludes it as unreadable (" - can't open") or binary.
// `readAhead`, if any, may hold the file lexed already.
void readSourceFile(const Settings& settings, SearchState& state, ReadAhead* readAhead,
                    int32_t fileIndex, uint8_t language);
