// libgit2, loaded on first use rather than linked, so that a run that asks nothing of git never
// maps it (see the build file). Every git-reading part of the engine calls it through this table.
#pragma once

#include <git2.h>

#include <string>

// The libgit2 calls the engine makes.
#define FMAT_GIT_CALLS(X)                \
  X(git_libgit2_init)                    \
  X(git_libgit2_shutdown)                \
  X(git_error_last)                      \
  X(git_repository_open_ext)             \
  X(git_repository_workdir)              \
  X(git_repository_free)                 \
  X(git_revparse_single)                 \
  X(git_object_peel)                     \
  X(git_object_free)                     \
  X(git_tree_free)                       \
  X(git_tree_walk)                       \
  X(git_tree_entry_name)                 \
  X(git_tree_entry_type)                 \
  X(git_tree_entry_filemode)             \
  X(git_tree_entry_id)                   \
  X(git_blob_lookup)                     \
  X(git_blob_rawcontent)                 \
  X(git_blob_rawsize)                    \
  X(git_blob_free)                       \
  X(git_diff_tree_to_workdir_with_index) \
  X(git_diff_find_similar)               \
  X(git_diff_foreach)                    \
  X(git_diff_free)                       \
  X(git_ignore_path_is_ignored)

struct GitLibrary {
#define FMAT_GIT_FIELD(name) decltype(&::name) name = nullptr;
  FMAT_GIT_CALLS(FMAT_GIT_FIELD)
#undef FMAT_GIT_FIELD
  // Why the library or one of its calls could not be loaded; empty when every call is there.
  std::string error;
};

// The table, loaded on the first call. Check `error` before using a call.
const GitLibrary& gitLibrary();
