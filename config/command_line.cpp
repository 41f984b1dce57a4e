#include "config/command_line.h"

#include <cstring>

#include "config/languages.h"

namespace {

ParseErrorHook errorHook = nullptr;

int32_t reportParseError(Settings& settings, int32_t code, const char* message) {
  return errorHook ? errorHook(settings, code, message) : code;
}

bool isBlank(unsigned char c) {
  return c >= 1 && c <= 32;
}
bool isDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}
unsigned char upper(unsigned char c) {
  return c >= 'a' && c <= 'z' ? c - 32 : c;
}

const char* skipBlanks(const char* p) {
  while (isBlank(static_cast<unsigned char>(*p)))
    ++p;
  return p;
}

// Reads a token at p into target. A quoted token runs to the closing quote; an unquoted one to
// the next blank. At the end of the text nothing is read and target keeps its value. Returns
// false for an unclosed quote.
bool readToken(const char*& p, std::string& target, bool toUpper) {
  if (*p == '\0')
    return true;
  target.clear();
  if (*p == '"') {
    ++p;
    while (*p != '"') {
      if (*p == '\0')
        return false;
      target += static_cast<char>(toUpper ? upper(static_cast<unsigned char>(*p)) : *p);
      ++p;
    }
    ++p;
    return true;
  }
  while (*p != '\0' && !isBlank(static_cast<unsigned char>(*p))) {
    target += static_cast<char>(toUpper ? upper(static_cast<unsigned char>(*p)) : *p);
    ++p;
  }
  return true;
}

// Reads the longest digit run at p. Returns false when the run is empty or its value does not
// fit in 32 signed bits.
bool readNumber(const char*& p, int32_t& value) {
  int64_t v = 0;
  bool fits = true;
  const char* start = p;
  while (isDigit(static_cast<unsigned char>(*p))) {
    if (v <= INT32_MAX)
      v = v * 10 + (*p - '0');
    if (v > INT32_MAX)
      fits = false;
    ++p;
  }
  value = fits ? static_cast<int32_t>(v) : INT32_MAX;
  return fits && p != start;
}

}  // namespace

const char kUsageText[] =
    "Usage: fmat.exe [-options...] [-o output_file] input_files [input_files..]\r\n"
    "\r\n"
    "Sample commands:\r\n"
    "  fmatcl *\r\n"
    "  fmatcl -o report.txt -r -ec++ c:\\proj  d:\\proj_old\r\n"
    "  fmatcl -lc++ ..\\include\\*\r\n"
    "  fmatcl \"C:\\Documents and Settings\\*.txt\"\r\n"
    "\r\n"
    "Options:\r\n"
    "  -h or -?    Display this message\r\n"
    "  -o[file]    Specify output file name (by default output to console)\r\n"
    "  -r          Recurse subdirectories\r\n"
    "  -[digits]   Number of consecutive lines that must match (default 8)\r\n"
    "  -e[lang]    Only files with this language extensions\r\n"
    "  -l[lang]    Force language (c++, java, c#, vb, delphi, text)\r\n"
    "  -w          Do not compresses white spaces for comparison\r\n"
    "  -m          Do not skip comments for comparison\r\n"
    "  -g          Do not ignore string constants\r\n"
    "  -d          Do not exclude same name files\r\n"
    "  -b          Brief report\r\n"
    "  -v          Verbose report\r\n"
    "  -a          Full report (All details included)\r\n"
    "  -u          Compiler-like report (Visual Studio format)\r\n"
    "  -k[digits]  Number of source code lines to report\r\n";

void setParseErrorHook(ParseErrorHook hook) {
  errorHook = hook;
}

int32_t parseCommandLine(Settings& s, const char* text, bool pathsOnly) {
  s.searchPaths.clear();
  const char* p = skipBlanks(text);
  if (*p == '\0')
    return reportParseError(s, kParseEmptyCommandLine, "Empty command line");

  while (*p != '\0') {
    p = skipBlanks(p);
    if (*p == '\0')
      break;
    // Only '-' opens an option group here: a token beginning with '/' is an absolute path.
    if (pathsOnly || *p != '-') {
      std::string path;
      if (!readToken(p, path, false)) {
        return reportParseError(s, kParseBadSearchPath, "Invalid search path");
      }
      s.searchPaths.push_back(path);
      continue;
    }
    ++p;  // the '-'
    while (*p != '\0' && !isBlank(static_cast<unsigned char>(*p))) {
      const unsigned char c = upper(static_cast<unsigned char>(*p));
      if (c == 'R') {
        s.recurse = 1;
        ++p;
      } else if (c == 'O') {
        p = skipBlanks(p + 1);
        if (!readToken(p, s.outputFile, false)) {
          return reportParseError(s, kParseBadOutputFile, "Invalid output file name");
        }
      } else if (c == 'M') {
        s.ignoreComments = 0;
        ++p;
      } else if (c == 'G') {
        s.ignoreStrings = 0;
        ++p;
      } else if (c == 'L' || c == 'E') {
        p = skipBlanks(p + 1);
        std::string name;
        const bool read = *p != '\0' && readToken(p, name, true);
        const uint8_t id = read ? languageByName(name) : uint8_t{kLangNone};
        if (id == kLangNone) {
          return c == 'L' ? reportParseError(s, kParseBadForcedLanguage, "Invalid forced language")
                          : reportParseError(s, kParseBadFilterLanguage, "Invalid filter language");
        }
        (c == 'L' ? s.forcedLanguage : s.filterLanguage) = id;
      } else if (c == 'U') {
        s.applyReportStyle(kStyleCompiler);
        ++p;
      } else if (c == 'D') {
        s.excludeSameNameFiles = 0;
        ++p;
      } else if (c == 'V') {
        s.applyReportStyle(kStyleVerbose);
        ++p;
      } else if (c == 'B') {
        s.applyReportStyle(kStyleBrief);
        ++p;
      } else if (c == 'W') {
        s.compressWhiteSpace = 0;
        ++p;
      } else if (c == 'A') {
        s.applyReportStyle(kStyleFull);
        ++p;
      } else if (c == 'H' || c == '?') {
        return reportParseError(s, kParseHelp, "Help requested");
      } else if (c == 'K') {
        p = skipBlanks(p + 1);
        int32_t n = 0;
        readNumber(p, n);
        s.reportLines = n;
      } else if (c == '_') {
        s.preprocessOnly = 1;
        ++p;
      } else if (isDigit(c)) {
        // A window of no lines means nothing, and a count that does not fit would be stored
        // wrapped, so both are refused here rather than turning into a silent empty search.
        int32_t n = 0;
        if (!readNumber(p, n) || n == 0) {
          return reportParseError(s, kParseBadMatchLines, "Invalid match lines count");
        }
        s.matchLines = n;
      } else {
        return reportParseError(s, kParseUnknownOption, "Unknown option");
      }
    }
  }
  if (s.searchPaths.empty())
    return reportParseError(s, kParseNoSearchPaths, "No search paths specified");
  return 0;
}
