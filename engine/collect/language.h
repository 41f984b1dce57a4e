// Languages: recognition by file extension, display names, and the examination of every file the
// folder walk finds.
#pragma once

#include <cstdint>
#include <string>

#include "config/settings.h"

struct LanguageRow {
  uint8_t id;
  const char* name;        // display name
  const char* extensions;  // upper case, each between '?': "?C?CPP?CXX?CC?HPP?H?"
};

// The languages in table order, ended by the row of id 0 ("Unknown").
extern const LanguageRow languageTable[];

// The language of a path by its extension; 0 when it is unknown.
uint8_t detectLanguage(const std::string& path);

// The display name of a language; "Unknown" for 0 and for any id no row holds.
const char* languageName(int id);

// The language a file of this path would be read as, when the filters let it be read at all;
// kLangNone when they do not.
uint8_t readingLanguage(const Settings& settings, const std::string& path);

// Examines the file `name` found in `folder` (which ends in a separator): language filter,
// forced language, unknown-extension and same-name exclusions; an accepted file is appended to the
// file list and read at once.
void examineFile(const Settings& settings, const std::string& folder, const std::string& name);
