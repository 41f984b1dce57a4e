// fmat: the console program. Joins its arguments into one command line, parses it, opens the
// report output and runs one search (or the normalized-text dump).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/command_line.h"
#include "config/languages.h"
#include "console/console_run.h"
#include "console/console_target.h"
#include "engine/detect/search_state.h"
#include "engine/report/fatal_error.h"
#include "platform/terminal.h"

namespace {

ConsoleTarget target;

// Help and parse errors print the usage text and end with the code as exit status; an error also
// says on standard error what was wrong, since the usage text alone does not. The header line is
// already out, so --version has nothing more to print.
int32_t printUsageAndExit(Settings&, int32_t code, const char*) {
  if (code == kParseVersion)
    std::exit(0);
  std::fputs(kUsageText, stdout);
  if (code == kParseLongHelp) {
    std::fputs(longOptionsHelp().c_str(), stdout);
    std::fputs(("\r\n" + languagesHelp()).c_str(), stdout);
  }
  std::fflush(stdout);
  if (!parseErrorDetail().empty())
    std::fprintf(stderr, "fmat: %s\n", parseErrorDetail().c_str());
  std::exit(code == kParseLongHelp ? 0 : code);
}

// In place of a message box: the message as one line on standard error.
void printFatalError(const char* message) {
  target.eraseStatus();
  std::string line(message);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
    line.pop_back();
  for (char& c : line) {
    if (c == '\n' || c == '\r')
      c = ' ';
  }
  std::fprintf(stderr, "%s\n", line.c_str());
}

// One blank before each argument; an argument holding a blank goes between double quotes, so the
// parser reads it back as one token. So does an empty argument: left out, it would let `-o ""`
// take the next argument, a source file, for the report file.
std::string joinArguments(int argc, char** argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    text += ' ';
    if (arg.empty() || arg.find(' ') != std::string_view::npos) {
      text += '"';
      text += arg;
      text += '"';
    } else {
      text += arg;
    }
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  platform::openClosedStandardDescriptors();
  // A closed pipe shows as a failed write, which ends the program after erasing the progress line.
  std::signal(SIGPIPE, SIG_IGN);
  searchState.reporter.target = &target;
  searchState.reporter.setCancelled(false);
  setFatalErrorHook(printFatalError);
  setParseErrorHook(printUsageAndExit);

  // The header always goes to the console, never into the report file.
  target.write(reportHeader());

  Settings settings;
  settings.reset();
  const std::string commandLine = joinArguments(argc, argv);
  parseCommandLine(settings, commandLine.c_str(), false);

  if (!settings.outputFile.empty()) {
    FILE* file = std::fopen(settings.outputFile.c_str(), "wb");
    if (!file)
      fatalError("Can't open output file \"%s\"\n", settings.outputFile.c_str());
    std::fflush(stdout);
    target.out = file;
  }
  target.setUp();

  runConsole(settings);

  target.eraseStatus();
  // A report that did not reach its file (a full disk, a closed pipe) must not end as a success.
  bool failed = !target.flush();
  if (target.out != stdout) {
    failed = std::fclose(target.out) != 0 || failed;
    target.out = stdout;
    if (failed)
      fatalError("Can't write output file \"%s\"\n", settings.outputFile.c_str());
  } else if (failed) {
    fatalError("Can't write output channel\n");
  }
  return 0;
}
