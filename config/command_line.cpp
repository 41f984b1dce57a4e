#include "config/command_line.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <utility>

#include "config/languages.h"

namespace {

ParseErrorHook errorHook = nullptr;
std::string errorDetail;

// Hands an error (or a request such as help) to the hook, after setting the detail line the hook
// may show.
int32_t callHook(Settings& settings, int32_t code, const char* message, std::string detail) {
  errorDetail = std::move(detail);
  return errorHook ? errorHook(settings, code, message) : code;
}

// Hands an error to the hook. `text` is what the user typed that caused it (shown in quotes in
// the detail line), or null when there is nothing to point at.
int32_t reportParseError(Settings& settings, int32_t code, const char* message,
                         const std::string* text = nullptr) {
  std::string detail = message;
  if (text != nullptr)
    detail += " \"" + *text + "\"";
  return callHook(settings, code, message, std::move(detail));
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

// Long options. Each row is one option: its name, how --help shows its value (null for an option
// that takes none), what a refused value is told, and how a value changes the record. Rows with a
// hook code are requests that the program answers (help, version) rather than settings.
struct LongOption {
  const char* name;
  const char* value;
  const char* accepted;
  bool (*apply)(Settings& s, const std::string& value);
  const char* help;
  int32_t hookCode = 0;
};

bool setFlag(uint8_t Settings::*field, Settings& s, const std::string& value) {
  s.*field = 1;
  return value.empty();
}

bool applyFormat(Settings& s, const std::string& value) {
  static const char* const kNames[] = {"text", "json", "sarif", "gcc"};
  static_assert(kFormatText == 0 && kFormatJson == 1 && kFormatSarif == 2 && kFormatGcc == 3);
  for (uint8_t i = 0; i < 4; ++i) {
    if (value == kNames[i]) {
      s.reportFormat = i;
      return true;
    }
  }
  return false;
}

// A plain decimal: digits with at most one point. Exponents, signs, "inf" and "nan" are refused,
// so a typo never turns into a threshold nobody meant.
bool applyThreshold(Settings& s, const std::string& value) {
  if (value.empty() || value.find_first_not_of("0123456789.") != std::string::npos)
    return false;
  double v = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
  if (ec != std::errc() || end != value.data() + value.size() || v < 0 || v > 100)
    return false;
  s.threshold = v;
  return true;
}

bool applyBaseline(Settings& s, const std::string& value) {
  s.baselineFile = value;
  return !value.empty();
}

bool applyBaselineFrom(Settings& s, const std::string& value) {
  s.baselineFrom = value;
  return !value.empty();
}

bool applyChangedSince(Settings& s, const std::string& value) {
  s.changedSince = value;
  return !value.empty();
}

bool applyExclude(Settings& s, const std::string& value) {
  if (value.empty())
    return false;
  s.excludePatterns.push_back(value);
  return true;
}

// More threads than this only queue up behind the disk and the matching thread.
constexpr uint32_t kMaxJobs = 1024;

bool applyJobs(Settings& s, const std::string& value) {
  uint32_t n = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (value.empty() || ec != std::errc() || end != value.data() + value.size() || n < 1 ||
      n > kMaxJobs)
    return false;
  s.jobs = n;
  return true;
}

// "design", "all", or language names joined by commas, in any case.
bool applyLanguages(Settings& s, const std::string& value) {
  std::string lower = value;
  for (char& c : lower)
    c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  s.listedLanguages.clear();
  if (lower == "design" || lower == "all") {
    s.languageSet = lower == "all" ? kLanguagesAll : kLanguagesDesign;
    return true;
  }
  size_t from = 0;
  for (;;) {
    const size_t comma = std::min(lower.find(',', from), lower.size());
    const uint8_t id = languageByName(lower.substr(from, comma - from));
    if (id == kLangNone)
      return false;
    s.listedLanguages.push_back(id);
    if (comma == lower.size())
      break;
    from = comma + 1;
  }
  s.languageSet = kLanguagesListed;
  return true;
}

// The file is read by the program before the command line (which then wins over it); here the
// option only has to be known, and its value kept.
bool applyConfig(Settings& s, const std::string& value) {
  s.configFile = value;
  return !value.empty();
}

bool noValue(Settings&, const std::string& value) {
  return value.empty();
}

const LongOption kLongOptions[] = {
    {"help", nullptr, "no value", noValue, "Display this help text and exit", kParseLongHelp},
    {"version", nullptr, "no value", noValue, "Display the version line and exit", kParseVersion},
    {"list-languages", nullptr, "no value", noValue,
     "List the languages with their extensions, and exit", kParseListLanguages},
    {"config", "FILE", "the name of a settings file", applyConfig,
     "Read long options from FILE first (one a line, # comments)"},
    {"format", "text|json|sarif|gcc", "text, json, sarif or gcc", applyFormat,
     "Report as text (default), JSON, SARIF or gcc-style lines"},
    {"threshold", "P", "a percentage from 0 to 100", applyThreshold,
     "Exit status 1 when over P % of the lines are duplicated"},
    {"baseline", "FILE", "the name of a JSON report", applyBaseline,
     "Leave out the groups of this earlier JSON report"},
    {"exclude", "GLOB", "a pattern of *, ? and ** (any run of folders)", applyExclude,
     "Pass over paths that match GLOB (repeatable)"},
    {"gitignore", nullptr, "no value",
     [](Settings& s, const std::string& v) { return setFlag(&Settings::gitignore, s, v); },
     "Pass over what git ignores, and the .git folder"},
    {"jobs", "N", "a whole number from 1 to 1024", applyJobs,
     "Threads that read files (default: one per core)"},
    {"languages", "design|all|NAME,...",
     "design, all, or names from the Languages list, joined by commas", applyLanguages,
     "Languages to search: design (the six, default), all, or those named"},
    {"baseline-from", "REV", "a git revision", applyBaselineFrom,
     "Leave out the groups the same search finds in git revision REV"},
    {"changed-since", "REV", "a git revision", applyChangedSince,
     "Report only groups on lines changed since git revision REV"},
};

// Applies the long option `name` with its value, if it has one. Returns 0 when it was applied,
// the request's code (help, version, ...) for a request, or kParseUnknownOption: with `detail`
// set for a refused value, left empty for a name that no option has.
int32_t applyLongOption(Settings& s, const std::string& name, bool hasValue,
                        const std::string& value, std::string& detail) {
  for (const LongOption& option : kLongOptions) {
    if (name != option.name)
      continue;
    // A refused value fails like an unknown option, but the detail names the option, the value
    // and what it takes, so the user need not guess which part was wrong.
    if (hasValue != (option.value != nullptr) || !option.apply(s, value)) {
      detail =
          "--" + name + ": invalid value \"" + value + "\" (accepted: " + option.accepted + ")";
      return kParseUnknownOption;
    }
    return option.hookCode;
  }
  return kParseUnknownOption;
}

const char* requestMessage(int32_t code) {
  switch (code) {
    case kParseVersion:
      return "Version requested";
    case kParseListLanguages:
      return "Languages requested";
    default:
      return "Help requested";
  }
}

// Reads one long option at p, which points just past the "--". The name runs to '=' or a blank;
// a value after '=' is read as a path is, so it may be quoted. Returns false when the parse must
// stop, with the hook's result in `result`.
bool parseLongOption(Settings& s, const char*& p, int32_t& result) {
  const char* start = p;
  while (*p != '\0' && *p != '=' && !isBlank(static_cast<unsigned char>(*p)))
    ++p;
  const std::string name(start, p);
  std::string value;
  const bool hasValue = *p == '=';
  if (hasValue && !readToken(++p, value, false)) {
    const std::string typed(start - 2, p);
    result = reportParseError(s, kParseUnknownOption, "Unknown option", &typed);
    return false;
  }
  std::string detail;
  const int32_t code = applyLongOption(s, name, hasValue, value, detail);
  if (code == 0)
    return true;
  const std::string typed = "--" + name;
  if (code == kParseUnknownOption && detail.empty())
    result = reportParseError(s, code, "Unknown option", &typed);
  else if (code == kParseUnknownOption)
    result = callHook(s, code, "Unknown option", std::move(detail));
  else
    result = callHook(s, code, requestMessage(code), "");
  return false;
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

const std::string& parseErrorDetail() {
  return errorDetail;
}

std::string longOptionsHelp() {
  std::string text = "\r\nLong options:\r\n";
  for (const LongOption& option : kLongOptions) {
    std::string left = std::string("  --") + option.name;
    if (option.value != nullptr)
      left += std::string("=") + option.value;
    left.resize(std::max<size_t>(left.size() + 2, 32), ' ');
    text += left + option.help + "\r\n";
  }
  return text;
}

int32_t parseSettingsLine(Settings& s, const std::string& line) {
  errorDetail.clear();
  if (line.starts_with("-") && !line.starts_with("--")) {
    errorDetail = "short option \"" + line + "\" (only long options are read from a file)";
    return kParseUnknownOption;
  }
  const std::string option = line.starts_with("--") ? line.substr(2) : line;
  const size_t equals = option.find('=');
  const std::string name = option.substr(0, equals);
  const bool hasValue = equals != std::string::npos;
  const std::string value = hasValue ? option.substr(equals + 1) : std::string();
  if (name == "config" || name == "help" || name == "version" || name == "list-languages") {
    errorDetail = "--" + name + " is not read from a file";
    return kParseUnknownOption;
  }
  const int32_t code = applyLongOption(s, name, hasValue, value, errorDetail);
  if (code != 0 && errorDetail.empty())
    errorDetail = "unknown option \"--" + name + "\"";
  return code;
}

int32_t parseCommandLine(Settings& s, const char* text, bool pathsOnly) {
  errorDetail.clear();
  s.searchPaths.clear();
  const char* p = skipBlanks(text);
  if (*p == '\0')
    return reportParseError(s, kParseEmptyCommandLine, "Empty command line");

  bool optionsEnded = false;
  while (*p != '\0') {
    p = skipBlanks(p);
    if (*p == '\0')
      break;
    if (!pathsOnly && !optionsEnded && p[0] == '-' && p[1] == '-' &&
        (p[2] == '\0' || isBlank(static_cast<unsigned char>(p[2])))) {
      optionsEnded = true;
      p += 2;
      continue;
    }
    // Only '-' opens an option group here: a token beginning with '/' is an absolute path.
    if (pathsOnly || optionsEnded || *p != '-') {
      std::string path;
      const char* start = p;
      if (!readToken(p, path, false)) {
        const std::string typed(start);
        return reportParseError(s, kParseBadSearchPath, "Invalid search path", &typed);
      }
      s.searchPaths.push_back(path);
      continue;
    }
    if (p[1] == '-') {
      p += 2;
      int32_t result = 0;
      if (!parseLongOption(s, p, result))
        return result;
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
        const char* start = p;
        if (!readToken(p, s.outputFile, false)) {
          const std::string typed(start);
          return reportParseError(s, kParseBadOutputFile, "Invalid output file name", &typed);
        }
      } else if (c == 'M') {
        s.ignoreComments = 0;
        ++p;
      } else if (c == 'G') {
        s.ignoreStrings = 0;
        ++p;
      } else if (c == 'L' || c == 'E') {
        p = skipBlanks(p + 1);
        const char* start = p;
        std::string name;
        const bool read = *p != '\0' && readToken(p, name, true);
        const uint8_t id = read ? languageByName(name) : uint8_t{kLangNone};
        if (id == kLangNone) {
          const std::string typed(start, p);
          const std::string* shown = typed.empty() ? nullptr : &typed;
          return c == 'L' ? reportParseError(s, kParseBadForcedLanguage, "Invalid forced language",
                                             shown)
                          : reportParseError(s, kParseBadFilterLanguage, "Invalid filter language",
                                             shown);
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
        return callHook(s, kParseHelp, "Help requested", "");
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
        const char* start = p;
        if (!readNumber(p, n) || n == 0) {
          const std::string typed(start, p);
          return reportParseError(s, kParseBadMatchLines, "Invalid match lines count", &typed);
        }
        s.matchLines = n;
      } else {
        const std::string typed = std::string("-") + *p;
        return reportParseError(s, kParseUnknownOption, "Unknown option", &typed);
      }
    }
  }
  if (s.searchPaths.empty())
    return reportParseError(s, kParseNoSearchPaths, "No search paths specified");
  return 0;
}
