/*
 * Builds the report header and the fatal-error text, and throws FatalError with a printf-style
 * message. fatalErrorWithErrno also gives strerror of a nonzero errno as the reason.
 */
#include "engine/report/fatal_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "version.h"

std::string reportHeader() {
  return "Fragmatch " FMAT_VERSION "\r\n\r\n";
}

std::string fatalErrorText(const std::string& message) {
  return "Fragmatch Fatal Error " + message;
}

void fatalError(const char* format, ...) {
  char message[1024];
  va_list args;
  va_start(args, format);
  // vsnprintf cuts a long message to fit the buffer with its terminator, so it never runs past it.
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  throw FatalError(message, std::string());
}

void fatalErrorWithErrno(int errnum, const char* format, ...) {
  char message[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  throw FatalError(message, errnum != 0 ? std::strerror(errnum) : std::string());
}
