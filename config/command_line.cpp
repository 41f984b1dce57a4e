#include "config/command_line.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <utility>
#include <vector>

#include "config/languages.h"
#include "config/report_formats.h"

namespace {

// Hands an error (or a request such as help) to the parse's hook, after setting the detail line
// the hook may show.
int32_t callHook(CommandLineOptions& settings, ParseErrors& errors, int32_t code,
                 const char* message, std::string detail) {
  errors.detail = std::move(detail);
  return errors.hook ? errors.hook(settings, code, message, errors.detail) : code;
}

// Hands an error to the hook. `text` is what the user typed that caused it (shown in quotes in
// the detail line), or null when there is nothing to point at.
int32_t reportParseError(CommandLineOptions& settings, ParseErrors& errors, int32_t code,
                         const char* message, const std::string* text = nullptr) {
  std::string detail = message;
  if (text != nullptr)
    detail += " \"" + *text + "\"";
  return callHook(settings, errors, code, message, std::move(detail));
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

// The text or argument list being parsed, behind one cursor. The parser's loop is written once
// against this; the two forms differ only in where a token ends and what a double quote means.
class Input {
 public:
  enum class Kind { kPath, kEndOfOptions, kLongOption, kOptionGroup };
  enum class Read { kAbsent, kRead, kUnclosed };

  virtual ~Input() = default;
  // Moves to the start of the next token; false when none is left.
  virtual bool nextToken() = 0;
  // What the token at the cursor is, when options are read.
  virtual Kind kind() const = 0;
  // Reads the token (or the rest of it) at the cursor into `value`; `typed` gets the bytes as
  // they were typed, for an error line.
  virtual Read readToken(std::string& value, std::string& typed) = 0;
  // Inside an option group: the byte at the cursor, or 0 where the group ends.
  virtual unsigned char peek() const = 0;
  virtual void advance() = 0;
  // After an option letter that takes a value: moves on to the next token when the group ends
  // here. False when the input has ended.
  virtual bool skipToValue() = 0;
  // Reads the long option at the cursor ("--" included): its name, and its value after '='.
  virtual Read readLongOption(std::string& name, bool& hasValue, std::string& value,
                              std::string& typed) = 0;
};

// One text: tokens are split at blanks, and a token that begins with a double quote runs to the
// closing quote, blanks included.
class TextInput final : public Input {
 public:
  explicit TextInput(const char* text) : p_(text) {}

  bool nextToken() override {
    p_ = skipBlanks(p_);
    return *p_ != '\0';
  }

  Kind kind() const override {
    if (p_[0] != '-')
      return Kind::kPath;
    if (p_[1] != '-')
      return Kind::kOptionGroup;
    return p_[2] == '\0' || isBlank(static_cast<unsigned char>(p_[2])) ? Kind::kEndOfOptions
                                                                       : Kind::kLongOption;
  }

  Read readToken(std::string& value, std::string& typed) override {
    const char* start = p_;
    const bool closed = readQuotedToken(value);
    typed.assign(start, p_);
    return closed ? Read::kRead : Read::kUnclosed;
  }

  unsigned char peek() const override {
    const auto c = static_cast<unsigned char>(*p_);
    return isBlank(c) ? 0 : c;
  }
  void advance() override { ++p_; }

  bool skipToValue() override {
    p_ = skipBlanks(p_);
    return *p_ != '\0';
  }

  // The name runs to '=' or a blank; a value after '=' is read as a path is, so it may be
  // quoted.
  Read readLongOption(std::string& name, bool& hasValue, std::string& value,
                      std::string& typed) override {
    const char* start = p_;
    p_ += 2;
    const char* nameStart = p_;
    while (*p_ != '\0' && *p_ != '=' && !isBlank(static_cast<unsigned char>(*p_)))
      ++p_;
    name.assign(nameStart, p_);
    hasValue = *p_ == '=';
    if (hasValue) {
      ++p_;
      if (!readQuotedToken(value)) {
        typed.assign(start, p_);
        return Read::kUnclosed;
      }
    }
    return Read::kRead;
  }

 private:
  // Reads a token at the cursor. A quoted token runs to the closing quote; an unquoted one to
  // the next blank. At the end of the text nothing is read and `target` keeps its value.
  // Returns false for an unclosed quote.
  bool readQuotedToken(std::string& target) {
    if (*p_ == '\0')
      return true;
    target.clear();
    if (*p_ == '"') {
      ++p_;
      while (*p_ != '"') {
        if (*p_ == '\0')
          return false;
        target += *p_++;
      }
      ++p_;
      return true;
    }
    while (*p_ != '\0' && !isBlank(static_cast<unsigned char>(*p_)))
      target += *p_++;
    return true;
  }

  const char* p_;
};

// The program's arguments: each one is one token, whatever bytes it holds. A double quote is an
// ordinary byte, with one exception kept from the time the arguments were joined into one text:
// a path or file name that opens with a quote and never closes it is refused, as it was then.
class ArgumentInput final : public Input {
 public:
  explicit ArgumentInput(const std::vector<std::string>& arguments) : args_(arguments) {}

  bool nextToken() override {
    if (next_ == args_.size())
      return false;
    current_ = next_++;
    pos_ = 0;
    taken_ = false;
    return true;
  }

  // An argument holding a space was once joined between quotes, which made it a path even when
  // it began with '-' (only a long option's value was quoted, after its '='). It stays one.
  Kind kind() const override {
    const std::string& arg = args_[current_];
    if (arg == "--")
      return Kind::kEndOfOptions;
    const size_t space = arg.find(' ');
    const bool longOption = arg.starts_with("--");
    if (space != std::string::npos)
      return longOption && arg.find('=') < space ? Kind::kLongOption : Kind::kPath;
    if (longOption)
      return Kind::kLongOption;
    return arg.starts_with("-") ? Kind::kOptionGroup : Kind::kPath;
  }

  Read readToken(std::string& value, std::string& typed) override {
    const std::string& arg = args_[current_];
    value = arg.substr(pos_);
    pos_ = arg.size();
    taken_ = true;
    typed = value;
    const bool unclosed = value.starts_with('"') && value.find('"', 1) == std::string::npos;
    return unclosed ? Read::kUnclosed : Read::kRead;
  }

  // An empty argument has always reached the parser as the two quotes that keep it one token,
  // so a count that finds one stops at its quote, an unknown option, as it always did.
  unsigned char peek() const override {
    const std::string& arg = args_[current_];
    if (arg.empty() && !taken_)
      return '"';
    return pos_ < arg.size() ? static_cast<unsigned char>(arg[pos_]) : 0;
  }
  void advance() override { ++pos_; }

  bool skipToValue() override {
    if (pos_ < args_[current_].size())
      return true;
    return nextToken();
  }

  Read readLongOption(std::string& name, bool& hasValue, std::string& value,
                      std::string&) override {
    const std::string& arg = args_[current_];
    const size_t equals = arg.find('=');
    name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    hasValue = equals != std::string::npos;
    value = hasValue ? arg.substr(equals + 1) : std::string();
    pos_ = arg.size();
    return Read::kRead;
  }

 private:
  const std::vector<std::string>& args_;
  size_t next_ = 0;
  size_t current_ = 0;
  size_t pos_ = 0;
  // Whether the current argument was read whole, as a value or a path.
  bool taken_ = false;
};

// Reads the longest digit run at the cursor.
std::string readDigits(Input& in) {
  std::string digits;
  while (isDigit(in.peek())) {
    digits += static_cast<char>(in.peek());
    in.advance();
  }
  return digits;
}

// The value of a digit run; false when the run is empty or does not fit in 32 signed bits, in
// which case `value` is 0 or INT32_MAX.
bool numberValue(const std::string& digits, int32_t& value) {
  int64_t v = 0;
  for (const char c : digits) {
    v = v * 10 + (c - '0');
    if (v > INT32_MAX) {
      value = INT32_MAX;
      return false;
    }
  }
  value = static_cast<int32_t>(v);
  return !digits.empty();
}

// Long options. Each row is one option: its name, how --help shows its value (null for an option
// that takes none), what a refused value is told, and how a value changes the record. Rows with a
// hook code are requests that the program answers (help, version) rather than settings.
struct LongOption {
  const char* name;
  const char* value;
  const char* accepted;
  bool (*apply)(CommandLineOptions& s, const std::string& value);
  const char* help;
  int32_t hookCode = 0;
};

bool setFlag(uint8_t Settings::*field, CommandLineOptions& s, const std::string& value) {
  s.*field = 1;
  return value.empty();
}

bool applyFormat(CommandLineOptions& s, const std::string& value) {
  const ReportFormatInfo* format = findReportFormat(value);
  if (format == nullptr)
    return false;
  s.reportFormat = format->id;
  return true;
}

// The --format row's texts, from the table of formats.
const std::string kFormatValue = reportFormatNames("|", "|");
const std::string kFormatAccepted = reportFormatNames(", ", " or ");
const std::string kFormatHelp = [] {
  std::string text = "Report as ";
  const auto formats = reportFormats();
  for (size_t i = 0; i < formats.size(); ++i) {
    if (i > 0)
      text += i + 1 == formats.size() ? " or " : ", ";
    text += formats[i].helpName;
  }
  return text;
}();

// A plain decimal: digits with at most one point. Exponents, signs, "inf" and "nan" are refused,
// so a typo never turns into a threshold nobody meant.
bool applyThreshold(CommandLineOptions& s, const std::string& value) {
  if (value.empty() || value.find_first_not_of("0123456789.") != std::string::npos)
    return false;
  double v = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
  if (ec != std::errc() || end != value.data() + value.size() || v < 0 || v > 100)
    return false;
  s.threshold = v;
  return true;
}

bool applyBaseline(CommandLineOptions& s, const std::string& value) {
  s.baselineFile = value;
  return !value.empty();
}

bool applyBaselineFrom(CommandLineOptions& s, const std::string& value) {
  s.baselineFrom = value;
  return !value.empty();
}

bool applyChangedSince(CommandLineOptions& s, const std::string& value) {
  s.changedSince = value;
  return !value.empty();
}

bool applyExclude(CommandLineOptions& s, const std::string& value) {
  if (value.empty())
    return false;
  s.excludePatterns.push_back(value);
  return true;
}

// More threads than this only queue up behind the disk and the matching thread.
constexpr uint32_t kMaxJobs = 1024;

bool applyJobs(CommandLineOptions& s, const std::string& value) {
  uint32_t n = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (value.empty() || ec != std::errc() || end != value.data() + value.size() || n < 1 ||
      n > kMaxJobs)
    return false;
  s.jobs = n;
  return true;
}

// "design", "all", or language names joined by commas, in any case.
bool applyLanguages(CommandLineOptions& s, const std::string& value) {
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

// EXT:LANG, the extension with or without its dot; a later one for the same extension wins.
bool applyMap(CommandLineOptions& s, const std::string& value) {
  const size_t colon = value.find(':');
  if (colon == std::string::npos)
    return false;
  std::string extension = value.substr(value[0] == '.' ? 1 : 0, colon - (value[0] == '.' ? 1 : 0));
  const uint8_t id = languageByName(value.substr(colon + 1));
  // A path's extension never holds a dot or a separator, so such a key could match nothing.
  if (extension.empty() || extension.find_first_of("./\\?") != std::string::npos || id == kLangNone)
    return false;
  for (char& c : extension)
    c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  std::erase_if(s.extensionMap, [&](const auto& entry) { return entry.first == extension; });
  s.extensionMap.emplace_back(std::move(extension), id);
  return true;
}

// The file is read by the program before the command line (which then wins over it); here the
// option only has to be known, and its value kept.
bool applyConfig(CommandLineOptions& s, const std::string& value) {
  s.configFile = value;
  return !value.empty();
}

// Any address will do: the reports only fill in the place, and the browser follows it.
bool applyLink(CommandLineOptions& s, const std::string& value) {
  s.linkTemplate = value;
  return !value.empty();
}

// A whole number from 0 to `most`, digits only.
bool applyCount(int32_t Settings::*field, int32_t most, CommandLineOptions& s,
                const std::string& value) {
  int32_t n = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (value.empty() || ec != std::errc() || end != value.data() + value.size() || n < 0 || n > most)
    return false;
  s.*field = n;
  return true;
}

bool setServer(uint8_t server, CommandLineOptions& s, const std::string& value) {
  s.server = server;
  return value.empty();
}

bool noValue(CommandLineOptions&, const std::string& value) {
  return value.empty();
}

const LongOption kLongOptions[] = {
    {"help", nullptr, "no value", noValue, "Display this help text and exit", kParseLongHelp},
    {"version", nullptr, "no value", noValue, "Display the version line and exit", kParseVersion},
    {"list-languages", nullptr, "no value", noValue,
     "List the languages with their extensions, and exit", kParseListLanguages},
    {"config", "FILE", "the name of a settings file", applyConfig,
     "Read long options from FILE first (one a line, # comments)"},
    {"format", kFormatValue.c_str(), kFormatAccepted.c_str(), applyFormat, kFormatHelp.c_str()},
    {"threshold", "P", "a percentage from 0 to 100", applyThreshold,
     "Exit status 1 when over P % of the lines are duplicated"},
    {"baseline", "FILE", "the name of a JSON report", applyBaseline,
     "Leave out the groups of this earlier JSON report"},
    {"exclude", "GLOB", "a pattern of *, ? and ** (any run of folders)", applyExclude,
     "Pass over paths that match GLOB (repeatable)"},
    {"gitignore", nullptr, "no value",
     [](CommandLineOptions& s, const std::string& v) {
       return setFlag(&Settings::gitignore, s, v);
     },
     "Pass over what git ignores, and the .git folder"},
    {"jobs", "N", "a whole number from 1 to 1024", applyJobs,
     "Threads that read files (default: one per core)"},
    {"languages", "design|all|NAME,...",
     "design, all, or names from the Languages list, joined by commas", applyLanguages,
     "Languages to search: design (the six, default), all, or those named"},
    {"map", "EXT:LANG", "an extension, a colon and a name from the Languages list", applyMap,
     "Read files of extension EXT as language LANG (repeatable)"},
    {"baseline-from", "REV", "a git revision", applyBaselineFrom,
     "Leave out the groups the same search finds in git revision REV"},
    {"changed-since", "REV", "a git revision", applyChangedSince,
     "Report only groups on lines changed since git revision REV"},
    {"link", "TEMPLATE", "an address with {path}, {line} or {endLine}", applyLink,
     "Link places in HTML and Markdown to TEMPLATE ({path}, {line}, {endLine})"},
    {"ignore-identifiers", nullptr, "no value",
     [](CommandLineOptions& s, const std::string& v) {
       return setFlag(&Settings::ignoreIdentifiers, s, v);
     },
     "Read every name that is not a keyword as one (finds renamed copies)"},
    {"ignore-literals", nullptr, "no value",
     [](CommandLineOptions& s, const std::string& v) {
       return setFlag(&Settings::ignoreLiterals, s, v);
     },
     "Read every number and character literal as one"},
    {"ignore-imports", nullptr, "no value",
     [](CommandLineOptions& s, const std::string& v) {
       return setFlag(&Settings::ignoreImports, s, v);
     },
     "Leave import lines (#include, import, using, ...) out of every match"},
    {"max-gap", "N", "a whole number from 0 to 10",
     [](CommandLineOptions& s, const std::string& v) {
       return applyCount(&Settings::maxGap, 10, s, v);
     },
     "Join matches of the same places across gaps of up to N lines (near-miss)"},
    {"min-tokens", "T", "a whole number from 0 to 1000000",
     [](CommandLineOptions& s, const std::string& v) {
       return applyCount(&Settings::minTokens, 1000000, s, v);
     },
     "Leave out groups whose text holds fewer than T tokens"},
    {"lsp", nullptr, "no value",
     [](CommandLineOptions& s, const std::string& v) { return setServer(kServerLsp, s, v); },
     "Serve duplicates to an editor (language server on stdin/stdout)"},
    {"mcp", nullptr, "no value",
     [](CommandLineOptions& s, const std::string& v) { return setServer(kServerMcp, s, v); },
     "Serve duplicates to a coding agent (MCP server on stdin/stdout)"},
};

// Applies the long option `name` with its value, if it has one. Returns 0 when it was applied,
// the request's code (help, version, ...) for a request, or kParseUnknownOption: with `detail`
// set for a refused value, left empty for a name that no option has.
int32_t applyLongOption(CommandLineOptions& s, const std::string& name, bool hasValue,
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

// Reads the long option at the cursor. Returns false when the parse must stop, with the hook's
// result in `result`.
bool parseLongOption(CommandLineOptions& s, Input& in, ParseErrors& errors, int32_t& result) {
  std::string name, value, typed;
  bool hasValue = false;
  if (in.readLongOption(name, hasValue, value, typed) == Input::Read::kUnclosed) {
    result = reportParseError(s, errors, kParseUnknownOption, "Unknown option", &typed);
    return false;
  }
  std::string detail;
  const int32_t code = applyLongOption(s, name, hasValue, value, detail);
  if (code == 0)
    return true;
  typed = "--" + name;
  if (code == kParseUnknownOption && detail.empty())
    result = reportParseError(s, errors, code, "Unknown option", &typed);
  else if (code == kParseUnknownOption)
    result = callHook(s, errors, code, "Unknown option", std::move(detail));
  else
    result = callHook(s, errors, code, requestMessage(code), "");
  return false;
}

// Short options: one letter each (any case), combined in one group as in -rb. Each row is one
// option: its letter, what follows the letter, how the value changes the record, and the error a
// refused value gives. The letter '0' stands for any digit, which starts the match line count.
enum class ShortValue : uint8_t {
  kNone,      // a switch
  kFileName,  // a token after optional blanks; none at the end of the input changes nothing
  kLanguage,  // a token after optional blanks, a language name
  kCount,     // a digit run after optional blanks; an empty run is 0
  kDigits,    // the digit run that starts at the letter itself
};

struct ShortOption {
  char letter;
  ShortValue value;
  bool (*apply)(CommandLineOptions& s, const std::string& value);
  int32_t errorCode = 0;
  const char* errorMessage = nullptr;
};

template <uint8_t style>
bool applyStyle(CommandLineOptions& s, const std::string&) {
  s.applyReportStyle(style);
  return true;
}

bool setForcedLanguage(CommandLineOptions& s, const std::string& name) {
  const uint8_t id = languageByName(name);
  if (id != kLangNone)
    s.forcedLanguage = id;
  return id != kLangNone;
}

bool setFilterLanguage(CommandLineOptions& s, const std::string& name) {
  const uint8_t id = languageByName(name);
  if (id != kLangNone)
    s.filterLanguage = id;
  return id != kLangNone;
}

bool applyOutputFile(CommandLineOptions& s, const std::string& value) {
  s.outputFile = value;
  return true;
}

bool applyReportLines(CommandLineOptions& s, const std::string& digits) {
  numberValue(digits, s.reportLines);
  return true;
}

// A window of no lines means nothing, and a count that does not fit would be stored wrapped, so
// both are refused here rather than turning into a silent empty search.
bool applyMatchLines(CommandLineOptions& s, const std::string& digits) {
  int32_t n = 0;
  if (!numberValue(digits, n) || n == 0)
    return false;
  s.matchLines = n;
  return true;
}

// Switches and styles take no value, so theirs is always empty.
const ShortOption kShortOptions[] = {
    {'R', ShortValue::kNone,
     [](CommandLineOptions& s, const std::string&) {
       s.recurse = 1;
       return true;
     }},
    {'O', ShortValue::kFileName, applyOutputFile, kParseBadOutputFile, "Invalid output file name"},
    {'M', ShortValue::kNone,
     [](CommandLineOptions& s, const std::string&) {
       s.ignoreComments = 0;
       return true;
     }},
    {'G', ShortValue::kNone,
     [](CommandLineOptions& s, const std::string&) {
       s.ignoreStrings = 0;
       return true;
     }},
    {'L', ShortValue::kLanguage, setForcedLanguage, kParseBadForcedLanguage,
     "Invalid forced language"},
    {'E', ShortValue::kLanguage, setFilterLanguage, kParseBadFilterLanguage,
     "Invalid filter language"},
    {'U', ShortValue::kNone, applyStyle<kStyleCompiler>},
    {'D', ShortValue::kNone,
     [](CommandLineOptions& s, const std::string&) {
       s.excludeSameNameFiles = 0;
       return true;
     }},
    {'V', ShortValue::kNone, applyStyle<kStyleVerbose>},
    {'B', ShortValue::kNone, applyStyle<kStyleBrief>},
    {'W', ShortValue::kNone,
     [](CommandLineOptions& s, const std::string&) {
       s.compressWhiteSpace = 0;
       return true;
     }},
    {'A', ShortValue::kNone, applyStyle<kStyleFull>},
    // Rows without an effect are the help request, which the program answers.
    {'H', ShortValue::kNone, nullptr},
    {'?', ShortValue::kNone, nullptr},
    {'K', ShortValue::kCount, applyReportLines},
    {'_', ShortValue::kNone,
     [](CommandLineOptions& s, const std::string&) {
       s.preprocessOnly = 1;
       return true;
     }},
    {'0', ShortValue::kDigits, applyMatchLines, kParseBadMatchLines, "Invalid match lines count"},
};

const ShortOption* findShortOption(unsigned char c) {
  const char letter = static_cast<char>(isDigit(c) ? '0' : upper(c));
  for (const ShortOption& option : kShortOptions) {
    if (option.letter == letter)
      return &option;
  }
  return nullptr;
}

// Parses the option group at the cursor, just past its '-': each byte up to the end of the group
// is an option, and an option that takes a value goes on right after it. Returns false when the
// parse must stop, with the hook's result in `result`.
bool parseOptionGroup(CommandLineOptions& s, Input& in, ParseErrors& errors, int32_t& result) {
  for (unsigned char c = in.peek(); c != 0; c = in.peek()) {
    const ShortOption* option = findShortOption(c);
    if (option == nullptr) {
      const std::string typed = std::string("-") + static_cast<char>(c);
      result = reportParseError(s, errors, kParseUnknownOption, "Unknown option", &typed);
      return false;
    }
    if (option->apply == nullptr) {
      result = callHook(s, errors, kParseHelp, "Help requested", "");
      return false;
    }
    std::string value, typed;
    Input::Read read = Input::Read::kRead;
    if (option->value != ShortValue::kDigits)
      in.advance();
    switch (option->value) {
      case ShortValue::kNone:
        break;
      case ShortValue::kDigits:
        value = typed = readDigits(in);
        break;
      case ShortValue::kCount:
        in.skipToValue();
        value = readDigits(in);
        break;
      case ShortValue::kFileName:
      case ShortValue::kLanguage:
        read = in.skipToValue() ? in.readToken(value, typed) : Input::Read::kAbsent;
        if (read == Input::Read::kAbsent && option->value == ShortValue::kFileName)
          continue;
        break;
    }
    if (read != Input::Read::kRead || !option->apply(s, value)) {
      result = reportParseError(s, errors, option->errorCode, option->errorMessage,
                                typed.empty() ? nullptr : &typed);
      return false;
    }
  }
  return true;
}

// The parser's loop, for both forms of input.
int32_t parse(CommandLineOptions& s, Input& in, bool pathsOnly, ParseErrors& errors) {
  errors.detail.clear();
  s.searchPaths.clear();
  if (!in.nextToken())
    return reportParseError(s, errors, kParseEmptyCommandLine, "Empty command line");

  bool optionsEnded = false;
  do {
    // Only '-' opens an option group here: a token beginning with '/' is an absolute path.
    const Input::Kind kind = pathsOnly || optionsEnded ? Input::Kind::kPath : in.kind();
    int32_t result = 0;
    if (kind == Input::Kind::kEndOfOptions) {
      std::string dashes, typed;
      in.readToken(dashes, typed);
      optionsEnded = true;
    } else if (kind == Input::Kind::kPath) {
      std::string path, typed;
      if (in.readToken(path, typed) != Input::Read::kRead)
        return reportParseError(s, errors, kParseBadSearchPath, "Invalid search path", &typed);
      s.searchPaths.push_back(path);
    } else if (kind == Input::Kind::kLongOption) {
      if (!parseLongOption(s, in, errors, result))
        return result;
    } else {
      in.advance();  // the '-'
      if (!parseOptionGroup(s, in, errors, result))
        return result;
    }
  } while (in.nextToken());
  if (s.searchPaths.empty() && s.server == kServerNone)
    return reportParseError(s, errors, kParseNoSearchPaths, "No search paths specified");
  return 0;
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

int32_t parseSettingsLine(CommandLineOptions& s, const std::string& line, std::string& detail) {
  detail.clear();
  if (line.starts_with("-") && !line.starts_with("--")) {
    detail = "short option \"" + line + "\" (only long options are read from a file)";
    return kParseUnknownOption;
  }
  const std::string option = line.starts_with("--") ? line.substr(2) : line;
  const size_t equals = option.find('=');
  const std::string name = option.substr(0, equals);
  const bool hasValue = equals != std::string::npos;
  const std::string value = hasValue ? option.substr(equals + 1) : std::string();
  // A server taken from a file would turn every later search of the team into a session that
  // waits for a client.
  if (name == "config" || name == "help" || name == "version" || name == "list-languages" ||
      name == "lsp" || name == "mcp") {
    detail = "--" + name + " is not read from a file";
    return kParseUnknownOption;
  }
  const int32_t code = applyLongOption(s, name, hasValue, value, detail);
  if (code != 0 && detail.empty())
    detail = "unknown option \"--" + name + "\"";
  return code;
}

int32_t parseCommandLine(CommandLineOptions& s, const char* text, bool pathsOnly,
                         ParseErrors* errors) {
  ParseErrors none;
  TextInput in(text);
  return parse(s, in, pathsOnly, errors != nullptr ? *errors : none);
}

int32_t parseArguments(CommandLineOptions& s, const std::vector<std::string>& arguments,
                       ParseErrors* errors) {
  ParseErrors none;
  ArgumentInput in(arguments);
  return parse(s, in, false, errors != nullptr ? *errors : none);
}
