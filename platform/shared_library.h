// Libraries loaded while the program runs, for features that only some runs ask for.
#pragma once

#include <string>

namespace platform {

// Loads the shared library `name` (a file name such as "libgit2.so.1.5", found as the system
// finds libraries). Null on failure, with the reason in error. A loaded library stays loaded.
void* loadLibrary(const char* name, std::string& error);

// The address of `symbol` in a loaded library; null, with the reason in error, when it is absent.
void* librarySymbol(void* library, const char* symbol, std::string& error);

}  // namespace platform
