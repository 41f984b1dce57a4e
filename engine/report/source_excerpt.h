// Quoting a fragment's source lines under its group.
#pragma once

#include <cstdint>
#include <string>

// The first and last `reportLines` of the `lineSpan` source lines that start at byte `filePos` of
// the file, each numbered by its position in the fragment; all of them when fewer than three
// would be left out. Empty when reportLines < 1 or the file cannot be read.
std::string sourceExcerpt(const std::string& path, int64_t filePos, int32_t lineSpan,
                          int32_t reportLines);
