// Languages: recognition by file extension, display names, and the examination of every file the
// folder walk finds.
#pragma once

#include <cstdint>
#include <string>

#include "config/languages.h"
#include "config/settings.h"

struct SearchState;
class ReadAhead;

// The language of a path by its extension among the design's six; 0 when it is unknown.
uint8_t detectLanguage(const std::string& path);

// The language of a path by its extension among the languages a walk with `settings` reads: the
// filter language alone when one is set, else those that --languages selects. 0 when it is none of
// them.
uint8_t detectLanguage(const WalkOptions& settings, const std::string& path);

// The display name of a language; "Unknown" for 0 and for any id no row holds.
const char* languageName(int id);

// The language a row counts as for the filter: its own identifier, except for a dialect row.
uint8_t familyOf(uint8_t id);

// The language a file of this path would be read as, when the filters let it be read at all;
// kLangNone when they do not.
uint8_t readingLanguage(const WalkOptions& settings, const std::string& path);

// Examines the file `name` found in `folder` (which ends in a separator): language filter,
// forced language, unknown-extension and same-name exclusions; an accepted file is appended to the
// file list and read at once.
void examineFile(const Settings& settings, SearchState& state, ReadAhead* readAhead,
                 const std::string& folder, const std::string& name);
