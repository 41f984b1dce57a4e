// fmat: the console program. Parses its arguments, opens the report output and runs one search
// (or the normalized-text dump).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/command_line.h"
#include "config/help_text.h"
#include "config/languages.h"
#include "config/report_formats.h"
#include "config/settings_file.h"
#include "console/console_run.h"
#include "console/console_target.h"
#include "engine/report/fatal_error.h"
#include "engine/report/skipped_files.h"
#include "platform/fs.h"
#include "platform/terminal.h"
#include "server/lsp_server.h"
#include "server/mcp_server.h"

namespace {

ConsoleTarget target;
bool headerWritten = false;

// The header goes to the console, never into the report file, and before any usage text. The
// formats for other programs leave it out, so that their output is the document alone.
void writeHeader() {
  if (!headerWritten)
    target.write(reportHeader());
  headerWritten = true;
}

// Help and parse errors print the usage text and end with the code as exit status; an error also
// says on standard error what was wrong, since the usage text alone does not. The header line is
// already out, so --version has nothing more to print. --help and --list-languages print Linux
// texts of their own, without the header.
int32_t printUsageAndExit(Settings& settings, int32_t code, const char*,
                          const std::string& detail) {
  if (code == kParseLongHelp || code == kParseListLanguages) {
    std::fputs(code == kParseLongHelp ? helpText().c_str() : languagesListText().c_str(), stdout);
    std::exit(std::fflush(stdout) == 0 ? 0 : -1);
  }
  // With a format for other programs, standard output is for the document alone, so a usage
  // error is told on standard error; help asked for still comes where it was asked.
  if (reportFormatInfo(settings.reportFormat).document && code != kParseHelp &&
      code != kParseVersion) {
    std::fputs((reportHeader() + kUsageText).c_str(), stderr);
  } else {
    writeHeader();
    if (code == kParseVersion)
      std::exit(0);
    std::fputs(kUsageText, stdout);
  }
  std::fflush(stdout);
  if (!detail.empty())
    std::fprintf(stderr, "fmat: %s\n", detail.c_str());
  std::exit(code);
}

// In place of a message box: "fmat: ", the message as one line, and the system's reason when
// there is one.
void printFatalError(const std::string& message, const std::string& reason) {
  target.eraseStatus();
  std::string line(message);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
    line.pop_back();
  for (char& c : line) {
    if (c == '\n' || c == '\r')
      c = ' ';
  }
  if (!reason.empty())
    line += ": " + reason;
  std::fprintf(stderr, "fmat: %s\n", line.c_str());
}

// A fatal error ends the program with status 255, its text at the end of the report unless the
// report is a document for other programs (or goes nowhere), and on standard error.
[[noreturn]] void endWithFatalError(const std::string& message, const std::string& reason,
                                    bool inReport) {
  if (inReport)
    target.write(fatalErrorText(message));
  printFatalError(message, reason);
  std::fflush(nullptr);
  std::exit(-1);
}

// Reads the settings file (--config, FMAT_CONFIG) into the record before the command line is
// parsed over it. A bad line ends the program as a bad option does; a file that cannot be read
// as a fatal error does, before anything was written.
void applySettingsFileOrExit(CommandLineOptions& settings, const std::string& path) {
  std::string error;
  const int32_t code = applySettingsFile(settings, path, error);
  if (code == 0)
    return;
  std::fprintf(stderr, "fmat: %s\n", error.c_str());
  std::exit(code);
}

// Whether the search would overwrite one of its own inputs: opening the report file empties it
// before it is read. Only the files named are refused; the report file inside a searched folder
// (a report from an earlier run) is never searched, as ever.
bool outputIsASearchPath(const Settings& settings) {
  platform::FileId output;
  if (settings.outputFile.empty() || !platform::fileId(settings.outputFile, output))
    return false;
  for (const std::string& path : settings.searchPaths) {
    platform::FileId input;
    if (platform::fileId(path, input) && input == output)
      return true;
  }
  return false;
}

int run(const std::vector<std::string>& arguments, bool outputClosed, bool& inReport) {
  CommandLineOptions settings;
  const std::string settingsFile = settingsFileFor(arguments);
  if (!settingsFile.empty())
    applySettingsFileOrExit(settings, settingsFile);
  ParseErrors errors{printUsageAndExit, {}};
  parseArguments(settings, arguments, &errors);
  // A server's standard output is its client's, so nothing else may be written there.
  if (settings.server != kServerNone)
    return settings.server == kServerLsp ? runLspServer(settings, 0, 1)
                                         : runMcpServer(settings, 0, 1);
  // A fatal message inside a JSON or SARIF document would break it; standard error has it.
  const bool document = reportFormatInfo(settings.reportFormat).document;
  inReport = !document;
  if (!document)
    writeHeader();

  if (outputClosed && settings.outputFile.empty())
    fatalErrorWithErrno(EBADF, "Can't write output channel\n");
  if (outputIsASearchPath(settings)) {
    fatalError("Can't open output file \"%s\": it is also a search path\n",
               settings.outputFile.c_str());
  }
  // Opening the report file empties it, so a baseline that is the same file would be lost before
  // it was read.
  platform::FileId baselineId, outputId;
  if (!settings.baselineFile.empty() && !settings.outputFile.empty() &&
      platform::fileId(settings.baselineFile, baselineId) &&
      platform::fileId(settings.outputFile, outputId) && baselineId == outputId) {
    fatalError("Can't use baseline file \"%s\": it is also the output file\n",
               settings.baselineFile.c_str());
  }
  if (!settings.outputFile.empty()) {
    FILE* file = std::fopen(settings.outputFile.c_str(), "wb");
    if (!file)
      fatalErrorWithErrno(errno, "Can't open output file \"%s\"\n", settings.outputFile.c_str());
    std::fflush(stdout);
    target.out = file;
  }
  target.setUp();

  const ConsoleRun outcome = runConsole(settings, settings.preprocessOnly != 0, target);
  if (outcome.fatal.isFatal()) {
    endWithFatalError(outcome.fatal.message(), outcome.fatal.reason(),
                      inReport && outcome.fatalInReport);
  }
  int status = outcome.status;

  target.eraseStatus();
  // A report that did not reach its file (a full disk, a closed pipe) must not end as a success.
  errno = 0;
  bool failed = !target.flush();
  int writeError = failed ? errno : 0;
  if (target.out != stdout) {
    if (std::fclose(target.out) != 0 && !failed) {
      failed = true;
      writeError = errno;
    }
    target.out = stdout;
    if (failed)
      fatalErrorWithErrno(writeError, "Can't write output file \"%s\"\n",
                          settings.outputFile.c_str());
  } else if (failed) {
    fatalErrorWithErrno(writeError, "Can't write output channel\n");
  }

  // After the report, so that it is the last thing a reader of the terminal or the log sees.
  const std::string skipped = skippedFilesLine(outcome.skipped);
  if (!skipped.empty())
    target.warn(skipped);
  // A gate that compared nothing would pass a path that is misspelt, or holds only files the
  // search does not read.
  if (!settings.preprocessOnly && hasGateOption(settings) &&
      !outcome.searchPathsWithNothing.empty()) {
    for (const std::string& path : outcome.searchPathsWithNothing)
      target.warn("nothing to compare at \"" + path + "\": an error with a gate option");
    status = 2;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Standard output closed by the caller would be /dev/null from here on, where a report is lost
  // without a word.
  const bool outputClosed = ::fcntl(STDOUT_FILENO, F_GETFD) == -1 && errno == EBADF;
  platform::openClosedStandardDescriptors();
  // A closed pipe shows as a failed write, which ends the program after erasing the progress line.
  std::signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
  bool inReport = true;
  try {
    return run(arguments, outputClosed, inReport);
  } catch (const FatalError& e) {
    endWithFatalError(e.what(), e.reason(), inReport);
  }
}
