#include "config/help_text.h"

#include <algorithm>

#include "config/command_line.h"
#include "config/languages.h"

namespace {

// Lines end in LF here: these texts are for a Linux terminal, not part of any report.
std::string withLf(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
      continue;
    out += text[i];
  }
  return out;
}

// ".c .cpp" from "?C?CPP?", lower case.
std::string extensions(const char* list) {
  std::string out;
  for (const char* p = list; p != nullptr && *p != '\0'; ++p) {
    if (*p == '?') {
      if (p[1] != '\0')
        out += out.empty() ? "." : " .";
    } else {
      out += static_cast<char>(*p >= 'A' && *p <= 'Z' ? *p - 'A' + 'a' : *p);
    }
  }
  return out;
}

const char kIntro[] =
    "Usage: fmat [OPTION]... PATH...\n"
    "Find duplicated source code: every run of at least 8 consecutive lines that occurs more\n"
    "than once in the files, folders and wildcard patterns (* and ?) given, compared after\n"
    "white space is compressed and comments and string contents are dropped.\n"
    "\n"
    "Examples:\n"
    "  fmat -r src                    Report duplicates in src and every folder below it\n"
    "  fmat -r -o report.txt -ec++ src lib\n"
    "                                 C and C++ files of two trees, the report in a file\n"
    "  fmat -r -d --languages=all .   Every known language, files of equal names included\n"
    "  fmat -r -d --gitignore --threshold=5 --format=gcc .\n"
    "                                 Fail (status 1) when over 5 % of the lines are copies\n"
    "  fmat -lc++ -- -odd-name.inl    Read one file, whose name begins with '-', as C++\n"
    "\n"
    "Options:\n"
    "  -h, -?            Display the short usage text (24 lines)\n"
    "  -o FILE           Write the report to FILE instead of the standard output\n"
    "  -r                Recurse into subfolders\n"
    "  -NUMBER           Consecutive lines that must match, 1 to 63 (default 8)\n"
    "  -e LANG           Only files with the extensions of language LANG\n"
    "  -l LANG           Read every file as language LANG, whatever its extension\n"
    "  -w                Do not compress white space for comparison\n"
    "  -m                Do not skip comments for comparison\n"
    "  -g                Do not ignore string constants\n"
    "  -d                Do not exclude files whose name equals an earlier file's\n"
    "  -b                Brief report\n"
    "  -v                Verbose report (settings, excluded files, quoted lines)\n"
    "  -a                Full report (all details included)\n"
    "  -u                Compiler-like report: path(line) begin and end lines\n"
    "  -k NUMBER         Source lines to quote at each end of a fragment\n"
    "  --                End of the options: every later argument is a search path\n"
    "Short options combine (-rb is -r -b), and a value may follow its letter (-ec++, -k2).\n";

const char kAfterOptions[] =
    "A long option's value follows '='. Settings files (--config, or the file that the\n"
    "environment variable FMAT_CONFIG names when --config is not given) hold long options one\n"
    "a line, with or without the leading --, and # comment lines; the command line wins.\n"
    "What was not searched, and why, is summed up on standard error after the report.\n"
    "\n"
    "Exit status:\n"
    "  0        the search was made, whatever it found\n"
    "  1        --threshold was exceeded; or the report could not be finished (out of\n"
    "           memory) with a gate option or a format other than text\n"
    "  2        with a gate option (--threshold, --baseline, ...), a search path found\n"
    "           nothing to search\n"
    "  255      a fatal error, said on standard error\n"
    "  247-254  a usage error (an unknown option or a bad value: 247)\n"
    "\n"
    "Some languages take more extensions beyond --languages=design: fmat --list-languages\n";

}  // namespace

std::string helpText() {
  return kIntro + withLf(longOptionsHelp()) + "\n" + kAfterOptions + "\n" + withLf(languagesHelp());
}

std::string languagesListText() {
  std::string text;
  for (const LanguageRow* row = languageTable; row->id != kLangNone; ++row) {
    if (row->optionName == nullptr)
      continue;
    std::string line = row->optionName;
    line.resize(std::max<size_t>(line.size() + 2, 12), ' ');
    std::string more;
    // A dialect row's extensions are its language's.
    for (const LanguageRow* r = languageTable; r->id != kLangNone; ++r) {
      if (r->family != row->id)
        continue;
      const std::string own = extensions(r->extensions);
      line += (line.back() == ' ' ? "" : " ") + own;
      if (r->fileNames != nullptr)
        line += (line.back() == ' ' ? "" : " ") + fileNamesText(r->fileNames);
      if (r->allExtensions != nullptr)
        more += (more.empty() ? "" : " ") + extensions(r->allExtensions);
    }
    if (!more.empty())
      line += ", and beside --languages=design " + more;
    text += line + "\n";
  }
  return text;
}
