#include "config/settings_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/command_line.h"

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::string trimmed(const std::string& line) {
  size_t from = 0;
  size_t to = line.size();
  while (from < to && isBlank(line[from]))
    ++from;
  while (to > from && isBlank(line[to - 1]))
    --to;
  return line.substr(from, to - from);
}

}  // namespace

int32_t applySettingsFile(CommandLineOptions& settings, const std::string& path,
                          std::string& error) {
  // Read whole before any line is applied: a file that fails half way applies nothing.
  std::string text;
  FILE* in = std::fopen(path.c_str(), "rb");
  int readError = in == nullptr ? errno : 0;
  if (in != nullptr) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
      text.append(buffer, n);
    // A folder opens, and fails at its first read.
    if (std::ferror(in))
      readError = errno != 0 ? errno : EIO;
    std::fclose(in);
  }
  if (readError != 0) {
    error = path + ": " + std::strerror(readError);
    return -1;
  }
  // A byte order mark, as some editors write, is not part of the first option.
  size_t start = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  for (int number = 1; start < text.size(); ++number) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    const std::string option = trimmed(text.substr(start, end - start));
    start = end + 1;
    if (option.empty() || option.front() == '#')
      continue;
    std::string detail;
    if (const int32_t code = parseSettingsLine(settings, option, detail); code != 0) {
      error = path + ":" + std::to_string(number) + ": " + detail;
      return code;
    }
  }
  return 0;
}

namespace {

// The command line is parsed once without the program's error hook, only to find --config; its
// errors are met again, and reported, when the program parses it for real. Help and the version
// are answered without any file, so that a broken one never hides them.
template <typename Parse>
std::string settingsFileFrom(Parse parse) {
  bool requested = false;
  ParseErrors errors{[&](Settings&, int32_t code, const char*, const std::string&) {
                       requested = code >= 0;
                       return code;
                     },
                     {}};
  CommandLineOptions scratch;
  parse(scratch, errors);
  if (requested)
    return {};
  if (!scratch.configFile.empty())
    return scratch.configFile;
  const char* fromEnvironment = std::getenv("FMAT_CONFIG");
  return fromEnvironment != nullptr ? fromEnvironment : "";
}

}  // namespace

std::string settingsFileFor(const std::string& commandLine) {
  return settingsFileFrom([&](CommandLineOptions& s, ParseErrors& e) {
    parseCommandLine(s, commandLine.c_str(), false, &e);
  });
}

std::string settingsFileFor(const std::vector<std::string>& arguments) {
  return settingsFileFrom(
      [&](CommandLineOptions& s, ParseErrors& e) { parseArguments(s, arguments, &e); });
}
