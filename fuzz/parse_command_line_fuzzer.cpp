// The command-line parser on any text, in both of its modes: the console's (options and paths)
// and the window's (every token a path); and on any list of arguments, as the console gets them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "config/command_line.h"
#include "config/languages.h"
#include "config/settings.h"
#include "fuzz/fuzz_check.h"

namespace {

int hookCalls = 0;
int32_t hookCode = 1;

// Stands in for the programs' hooks, which end the process or show a box: the parser must carry
// on to its return.
int32_t returnCode(Settings&, int32_t code, const char* message, const std::string&) {
  FUZZ_CHECK(message != nullptr && message[0] != '\0');
  ++hookCalls;
  hookCode = code;
  return code;
}

// The short options' fields: those the window stores, the output file and the dump switch.
auto shortOptionFields(const CommandLineOptions& s) {
  return std::tie(s.forcedLanguage, s.filterLanguage, s.reportStyle, s.matchLines, s.reportLines,
                  s.recurse, s.compressWhiteSpace, s.listExcludedFiles, s.showSettings,
                  s.showAllMatchPlaces, s.ignoreComments, s.excludeSameNameFiles, s.ignoreStrings,
                  s.outputFile, s.preprocessOnly);
}

bool sameOptions(const CommandLineOptions& a, const CommandLineOptions& b) {
  return shortOptionFields(a) == shortOptionFields(b);
}

// The first error ends the parse, and the hook's result is what the parser returns.
void checkResult(const CommandLineOptions& settings, int32_t result) {
  FUZZ_CHECK(hookCalls <= 1);
  if (hookCalls == 1) {
    FUZZ_CHECK(result == hookCode);
    FUZZ_CHECK(result <= kParseListLanguages && result >= kParseUnknownOption);
  } else {
    FUZZ_CHECK(result == 0);
    FUZZ_CHECK(!settings.searchPaths.empty() || settings.server != kServerNone);
  }
}

// A window of no lines, a negative count or an unknown language never gets into the record.
void checkOptions(const CommandLineOptions& settings) {
  FUZZ_CHECK(settings.matchLines >= 1);
  FUZZ_CHECK(settings.reportLines >= 0);
  FUZZ_CHECK(settings.forcedLanguage == kLangNone || languageRow(settings.forcedLanguage));
  FUZZ_CHECK(settings.filterLanguage == kLangNone || languageRow(settings.filterLanguage));
  FUZZ_CHECK(settings.reportStyle <= kStyleFull);
}

void parseOnce(const std::string& text, bool pathsOnly) {
  CommandLineOptions settings;
  settings.reset();
  hookCalls = 0;
  hookCode = 1;
  ParseErrors errors{returnCode, {}};
  const int32_t result = parseCommandLine(settings, text.c_str(), pathsOnly, &errors);

  checkResult(settings, result);
  for (const std::string& path : settings.searchPaths)
    FUZZ_CHECK(path.size() <= text.size());

  CommandLineOptions defaults;
  defaults.reset();
  if (pathsOnly) {
    // The window hands over the path text only; nothing in it may change an option.
    FUZZ_CHECK(sameOptions(settings, defaults));
    FUZZ_CHECK(hookCalls == 0 || hookCode == kParseEmptyCommandLine ||
               hookCode == kParseBadSearchPath);
    return;
  }
  checkOptions(settings);
}

// The console's form: the input cut at its zero bytes into arguments, each one token.
void parseArgumentsOnce(const std::string& data) {
  std::vector<std::string> arguments;
  size_t start = 0;
  for (size_t zero; (zero = data.find('\0', start)) != std::string::npos; start = zero + 1)
    arguments.push_back(data.substr(start, zero - start));
  arguments.push_back(data.substr(start));
  CommandLineOptions settings;
  settings.reset();
  hookCalls = 0;
  hookCode = 1;
  ParseErrors errors{returnCode, {}};
  const int32_t result = parseArguments(settings, arguments, &errors);
  checkResult(settings, result);
  checkOptions(settings);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The parser reads a C string: the text ends at the first zero byte, as an argument would.
  const std::string text(reinterpret_cast<const char*>(data), size);
  parseOnce(text, false);
  parseOnce(text, true);
  parseArgumentsOnce(text);
  // A line of a settings file: applied or refused, never a request.
  CommandLineOptions settings;
  std::string detail;
  const int32_t result = parseSettingsLine(settings, text.c_str(), detail);
  FUZZ_CHECK(result == 0 || (result == kParseUnknownOption && !detail.empty()));
  return 0;
}
