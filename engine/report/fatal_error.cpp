#include "engine/report/fatal_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/detect/search_state.h"
#include "version.h"

namespace {

FatalErrorHook fatalHook = nullptr;
bool fatalInReport = true;
std::string fatalReason;

[[noreturn]] void endWithFatalError(const char* message) {
  if (fatalInReport) {
    searchState.reporter.write("Fragmatch Fatal Error ");
    searchState.reporter.write(message);
  }
  if (fatalHook)
    fatalHook(message);
  std::fflush(nullptr);
  std::exit(-1);
}

}  // namespace

std::string reportHeader() {
  return "Fragmatch " FMAT_VERSION "\r\n\r\n";
}

void setFatalErrorHook(FatalErrorHook hook) {
  fatalHook = hook;
}

void setFatalErrorInReport(bool inReport) {
  fatalInReport = inReport;
}

const std::string& fatalErrorReason() {
  return fatalReason;
}

void fatalError(const char* format, ...) {
  char message[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  endWithFatalError(message);
}

void fatalErrorWithErrno(int errnum, const char* format, ...) {
  if (errnum != 0)
    fatalReason = std::strerror(errnum);
  char message[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  endWithFatalError(message);
}
