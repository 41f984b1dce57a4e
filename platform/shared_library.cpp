/*
 * Wraps dlopen and dlsym, turning their failures into text in error.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

namespace platform {

void* loadLibrary(const char* name, std::string& error) {
  void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr)
    error = dlerror();
  return library;
}

void* librarySymbol(void* library, const char* symbol, std::string& error) {
  // Clears any earlier error, so a null with no new error means the symbol exists with a null
  // value.
  dlerror();
  void* address = dlsym(library, symbol);
  if (address == nullptr) {
    const char* reason = dlerror();
    error = reason != nullptr ? reason : std::string(symbol) + " is null";
  }
  return address;
}

}  // namespace platform
