// The fixed texts of a report besides its groups: settings dump, run summary, excluded files.
#pragma once

#include <cstdint>
#include <string>

#include "config/settings.h"

class Reporter;

// "Current settings:" and one line per option, each ended by CR LF.
std::string settingsDump(const Settings& settings);

// The run summary from the reporter's counters and ticks, and the base directory. A non-empty
// extraLine (ended by CR LF) goes after the counts, before the time spent.
std::string runSummary(const Reporter& reporter, const std::string& baseDirectory,
                       const std::string& extraLine = {});

// "Duplicated lines: D of L (P%), threshold T%." and CR LF.
std::string duplicationLine(int64_t duplicatedLines, int64_t linesProcessed, double threshold);

// "Excluded N files:", the excluded-file lines, then two empty lines.
std::string excludedBlock(int32_t excludedCount, const std::string& excludedList);

// Number, blank, word, and "s" unless the number is exactly 1.
std::string countPhrase(int64_t n, const char* word);
