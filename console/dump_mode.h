// The console's normalized-text dump: prints what the search compares, line by line.
#pragma once

#include <string>

#include "config/settings.h"

// Prints the normalized lines of the file at `path` through the report output, one report line
// each, under the lexical rules of settings.forcedLanguage. A file that cannot be opened prints
// nothing; a file that is not text ends its dump where reading stopped.
void dumpNormalizedText(const Settings& settings, const std::string& path);
