// The console's Linux help text (--help) and language list (--list-languages). The design's
// 24-line usage text of -h stays kUsageText.
#pragma once

#include <string>

// "Usage: fmat [OPTION]... PATH...", examples, every short and long option, the exit statuses
// and, last (a completion script reads them from there), the languages. Lines end in LF.
std::string helpText();

// One line per language: its name for -e, -l and --languages, then its extensions, and the
// extensions it takes only beyond --languages=design. Lines end in LF.
std::string languagesListText();
