// fmat: the console program. Joins its arguments into one command line, parses it, opens the
// report output and runs one search (or the normalized-text dump).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/command_line.h"
#include "console/console_run.h"
#include "engine/detect/search_state.h"
#include "engine/report/fatal_error.h"

namespace {

// Report text goes to standard output or to the -o file, byte for byte. When standard error is a
// terminal, long searches show their progress there; the report itself never changes.
class ConsoleTarget : public ReportTarget {
 public:
  void write(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), out); }

  void showStatus(const std::string& line) override {
    if (!statusOnTerminal)
      return;
    std::fprintf(stderr, "\r\x1b[K%s", line.c_str());
    std::fflush(stderr);
    statusShown = true;
  }

  void eraseStatus() {
    if (!statusShown)
      return;
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
    statusShown = false;
  }

  FILE* out = stdout;
  bool statusOnTerminal = false;
  bool statusShown = false;
};

ConsoleTarget target;

// Help and parse errors print the usage text and end with the code as exit status; an error also
// says on standard error what was wrong, since the usage text alone does not. The header line is
// already out, so --version has nothing more to print.
int32_t printUsageAndExit(Settings&, int32_t code, const char*) {
  if (code == kParseVersion)
    std::exit(0);
  std::fputs(kUsageText, stdout);
  if (code == kParseLongHelp)
    std::fputs(longOptionsHelp().c_str(), stdout);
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
// parser reads it back as one token.
std::string joinArguments(int argc, char** argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    text += ' ';
    if (arg.find(' ') != std::string_view::npos) {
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
  target.statusOnTerminal = isatty(STDERR_FILENO) != 0;

  runConsole(settings);

  target.eraseStatus();
  // A report that did not reach its file (a full disk, a closed pipe) must not end as a success.
  bool failed = std::fflush(target.out) != 0 || std::ferror(target.out) != 0;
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
