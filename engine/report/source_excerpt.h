// Quoting a fragment's source lines under its group.
#pragma once

#include <cstdint>
#include <string>

struct WalkOptions;

// The first and last `reportLines` of the `lineSpan` source lines that start at byte `filePos` of
// the file, each numbered by its position in the fragment; all of them when fewer than three
// would be left out. Empty when reportLines < 1 or the file cannot be read. The six languages of
// the stored record quote a line of more than 3,189 bytes in pieces, each counted as a line; with
// `wholeLines` (the languages that read lines of up to 1 MiB) every line is quoted whole, so the
// numbers and the lines after a long one stay right.
std::string sourceExcerpt(const std::string& path, int64_t filePos, int32_t lineSpan,
                          int32_t reportLines, bool wholeLines = false);

// Whether the file of this path is read as a language that quotes its lines whole.
bool quotesWholeLines(const WalkOptions& settings, const std::string& path);
