/*
 * Loads libgit2 on the first call and fills the table of its calls; the static is built once, so
 * every later call gets the same table, failed or not.
 */
#include "engine/collect/git_library.h"

#include "platform/shared_library.h"

const GitLibrary& gitLibrary() {
  static const GitLibrary table = [] {
    GitLibrary g;
    void* library = platform::loadLibrary(FMAT_LIBGIT2_SONAME, g.error);
    if (library == nullptr)
      return g;
#define FMAT_GIT_LOAD(name)                                                                      \
  g.name = reinterpret_cast<decltype(g.name)>(platform::librarySymbol(library, #name, g.error)); \
  if (g.name == nullptr)                                                                         \
    return g;
    // A call that cannot be found returns the table at once, leaving it and the calls after it
    // null and `error` uncleared.
    FMAT_GIT_CALLS(FMAT_GIT_LOAD)
#undef FMAT_GIT_LOAD
    g.error.clear();
    return g;
  }();
  return table;
}
