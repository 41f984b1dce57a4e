// The report header and the one way out of the process on a fatal error.
#pragma once

#include <string>

// "Fragmatch 1.1.0" and CR LF, then an empty line.
std::string reportHeader();

// Shows a fatal message to the user (the console writes it to standard error, the window shows a
// box). Installed by each front end; may not return control to the engine.
using FatalErrorHook = void (*)(const char* message);
void setFatalErrorHook(FatalErrorHook hook);

// Whether fatalError writes its text into the report (the default). A document for other
// programs (JSON, SARIF) would be broken by it, so the console turns it off for those formats.
void setFatalErrorInReport(bool inReport);

// The system's reason for the fatal error being shown (strerror of the error number that
// fatalErrorWithErrno was given), or empty; valid while the hook runs.
const std::string& fatalErrorReason();

// Writes "Fragmatch Fatal Error " and the formatted message to the report, calls the front end's
// hook, and ends the process with status -1. The message is cut to 1023 bytes.
[[noreturn]] void fatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// As fatalError, and the hook can tell the user why: `errnum` (an errno value; 0 for none) is
// kept as fatalErrorReason(). The report text is the same as fatalError's.
[[noreturn]] void fatalErrorWithErrno(int errnum, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
