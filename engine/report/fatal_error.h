// The report header and fatal errors: what ends a search that cannot begin or go on.
#pragma once

#include <stdexcept>
#include <string>

// "Fragmatch 1.1.0" and CR LF, then an empty line.
std::string reportHeader();

// A fatal error, thrown where the search cannot go on and returned by the search as a fatal
// Status; the front end tells the user and ends as the error demands.
class FatalError : public std::runtime_error {
 public:
  FatalError(const std::string& message, std::string reason)
      : std::runtime_error(message), reason_(std::move(reason)) {}
  // The system's reason (strerror of the error number given), or empty.
  const std::string& reason() const { return reason_; }

 private:
  std::string reason_;
};

// What the report says of a fatal error: "Fragmatch Fatal Error " and the message.
std::string fatalErrorText(const std::string& message);

// Throws FatalError with the formatted message, cut to 1023 bytes.
[[noreturn]] void fatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// As fatalError, with `errnum` (an errno value; 0 for none) as the error's reason. The message
// is the same as fatalError's.
[[noreturn]] void fatalErrorWithErrno(int errnum, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
