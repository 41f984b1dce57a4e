#include "engine/report/fatal_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "engine/detect/search_state.h"
#include "version.h"

namespace {
FatalErrorHook fatalHook = nullptr;
}

std::string reportHeader() {
  return "Fragmatch " FMAT_VERSION "\r\n\r\n";
}

void setFatalErrorHook(FatalErrorHook hook) {
  fatalHook = hook;
}

void fatalError(const char* format, ...) {
  char message[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  searchState.reporter.write("Fragmatch Fatal Error ");
  searchState.reporter.write(message);
  if (fatalHook)
    fatalHook(message);
  std::fflush(nullptr);
  std::exit(-1);
}
