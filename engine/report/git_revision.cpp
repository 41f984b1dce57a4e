#include "engine/report/git_revision.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "engine/collect/git_library.h"
#include "platform/fs.h"

namespace {

const GitLibrary& git() {
  return gitLibrary();
}

// libgit2's message for its last failure, or the code's number when it left none.
std::string lastGitError(int code) {
  const git_error* e = git().git_error_last();
  return e != nullptr && e->message != nullptr ? e->message : "error " + std::to_string(code);
}

std::string withSlash(std::string path) {
  if (!path.empty() && path.back() != '/')
    path += '/';
  return path;
}

// A folder of the tree is entered when it leads to a search path's folder or, in a recursive
// search, lies inside one; a file is written when it lies in one (or inside one, recursing).
bool leadsTo(const std::vector<std::pair<std::string, std::string>>& below, bool recurse,
             const std::string& folder) {
  return std::any_of(below.begin(), below.end(), [&](const auto& b) {
    return (b.first.starts_with(folder) && b.first != folder) ||
           (folder.starts_with(b.first) && (recurse || folder == b.first));
  });
}

bool inside(const std::vector<std::pair<std::string, std::string>>& below, bool recurse,
            const std::string& folder) {
  return std::any_of(below.begin(), below.end(), [&](const auto& b) {
    return recurse ? folder.starts_with(b.first) : folder == b.first;
  });
}

struct TreeWriter {
  git_repository* repo;
  const std::vector<std::pair<std::string, std::string>>* below;
  bool recurse;
  std::string folder;
  // The written tree is no work tree, so what --gitignore passes over is left out here.
  bool skipIgnored;
  std::string error;
};

bool ignored(const TreeWriter& w, const std::string& path) {
  int result = 0;
  return w.skipIgnored && git().git_ignore_path_is_ignored(&result, w.repo, path.c_str()) == 0 &&
         result == 1;
}

int writeEntry(const char* root, const git_tree_entry* entry, void* payload) {
  TreeWriter& w = *static_cast<TreeWriter*>(payload);
  const GitLibrary& g = git();
  const std::string path = std::string(root) + g.git_tree_entry_name(entry);
  const git_object_t type = g.git_tree_entry_type(entry);
  // 1: the walk passes over the folder.
  if (type == GIT_OBJECT_TREE)
    return leadsTo(*w.below, w.recurse, path + "/") && !ignored(w, path + "/") ? 0 : 1;
  // A submodule's commit has no files here.
  if (type != GIT_OBJECT_BLOB || !inside(*w.below, w.recurse, std::string(root)) ||
      ignored(w, path))
    return 0;
  git_blob* blob = nullptr;
  const int code = g.git_blob_lookup(&blob, w.repo, g.git_tree_entry_id(entry));
  if (code != 0) {
    w.error = "can't read " + path + ": " + lastGitError(code);
    return -1;
  }
  const char* data = static_cast<const char*>(g.git_blob_rawcontent(blob));
  const size_t size = static_cast<size_t>(g.git_blob_rawsize(blob));
  const std::string target = w.folder + path;
  std::error_code ec;
  std::filesystem::create_directories(w.folder + root, ec);
  bool ok = !ec;
  if (ok && g.git_tree_entry_filemode(entry) == GIT_FILEMODE_LINK) {
    // A link stays a link, so the walk follows or refuses it as it would in the work tree.
    std::filesystem::create_symlink(std::string(data, size), target, ec);
    ok = !ec;
  } else if (ok) {
    std::FILE* out = std::fopen(target.c_str(), "wb");
    ok = out != nullptr && std::fwrite(data, 1, size, out) == size;
    if (out != nullptr)
      ok = std::fclose(out) == 0 && ok;
    if (!ok)
      ec = std::error_code(errno, std::generic_category());
  }
  g.git_blob_free(blob);
  if (!ok) {
    w.error = "can't write " + target + ": " + ec.message();
    return -1;
  }
  return 0;
}

struct DiffCollector {
  const std::string* workTree;
  ChangedLines* changed;
};

int movedFile(const git_diff_delta* delta, float, void* payload) {
  const DiffCollector& c = *static_cast<DiffCollector*>(payload);
  if (delta->status == GIT_DELTA_RENAMED) {
    c.changed->renamed[*c.workTree + delta->old_file.path] = *c.workTree + delta->new_file.path;
  }
  return 0;
}

int addedLine(const git_diff_delta* delta, const git_diff_hunk*, const git_diff_line* line,
              void* payload) {
  const DiffCollector& c = *static_cast<DiffCollector*>(payload);
  if (line->origin != GIT_DIFF_LINE_ADDITION || line->new_lineno <= 0)
    return 0;
  auto& runs = c.changed->byPath[*c.workTree + delta->new_file.path];
  const int32_t n = line->new_lineno;
  if (!runs.empty() && runs.back().second + 1 == n)
    runs.back().second = n;
  else
    runs.emplace_back(n, n);
  return 0;
}

}  // namespace

GitRevision::~GitRevision() {
  if (!initialized_)
    return;
  const GitLibrary& g = git();
  if (tree_ != nullptr)
    g.git_tree_free(tree_);
  if (repo_ != nullptr)
    g.git_repository_free(repo_);
  g.git_libgit2_shutdown();
}

bool GitRevision::open(const std::vector<std::string>& searchPaths, const std::string& rev,
                       const std::string& option, std::string& error) {
  const GitLibrary& g = git();
  if (!g.error.empty()) {
    error = "can't load " FMAT_LIBGIT2_SONAME ", which " + option + " needs: " + g.error;
    return false;
  }
  g.git_libgit2_init();
  initialized_ = true;
  for (const std::string& path : searchPaths) {
    // The folder of the path (the path itself when it is a folder) must exist to be placed.
    std::string full;
    if (!platform::fullPath(path, full)) {
      error = "invalid search path \"" + path + "\"";
      return false;
    }
    std::string folder = full;
    std::string tail;
    if (!platform::isFolder(full)) {
      const size_t split = full.rfind('/') + 1;
      folder = full.substr(0, split);
      tail = full.substr(split);
    }
    const std::string real = withSlash(canonicalPath(folder));
    if (repo_ == nullptr) {
      const int code = g.git_repository_open_ext(&repo_, real.c_str(), 0, nullptr);
      const char* dir = code == 0 ? g.git_repository_workdir(repo_) : nullptr;
      if (dir == nullptr) {
        error = option + ": search path \"" + path + "\" is not in a git work tree";
        return false;
      }
      workTree_ = withSlash(canonicalPath(dir));
    }
    if (!real.starts_with(workTree_)) {
      error = option + ": search path \"" + path + "\" is not in the git work tree " + workTree_;
      return false;
    }
    below_.emplace_back(real.substr(workTree_.size()), tail);
  }
  git_object* object = nullptr;
  int code = g.git_revparse_single(&object, repo_, rev.c_str());
  if (code == 0) {
    code = g.git_object_peel(reinterpret_cast<git_object**>(&tree_), object, GIT_OBJECT_TREE);
    g.git_object_free(object);
  }
  if (code != 0) {
    error = option + ": bad revision \"" + rev + "\": " + lastGitError(code);
    return false;
  }
  return true;
}

bool GitRevision::writeTree(const std::string& folder, bool recurse, bool skipIgnored,
                            std::vector<std::string>& paths, std::string& error) {
  TreeWriter writer{repo_, &below_, recurse, folder, skipIgnored, {}};
  const int code = git().git_tree_walk(tree_, GIT_TREEWALK_PRE, writeEntry, &writer);
  if (code != 0) {
    error = writer.error.empty() ? lastGitError(code) : writer.error;
    return false;
  }
  paths.clear();
  for (const auto& [dir, tail] : below_)
    paths.push_back(folder + dir + tail);
  return true;
}

bool GitRevision::changedLines(ChangedLines& changed, std::string& error) {
  const GitLibrary& g = git();
  // Set as libgit2's initialiser macros set them; the macros leave fields out, which clang's
  // -Wmissing-field-initializers rejects.
  git_diff_options options{};
  options.version = GIT_DIFF_OPTIONS_VERSION;
  options.ignore_submodules = GIT_SUBMODULE_IGNORE_UNSPECIFIED;
  options.flags = GIT_DIFF_INCLUDE_UNTRACKED | GIT_DIFF_RECURSE_UNTRACKED_DIRS |
                  GIT_DIFF_SHOW_UNTRACKED_CONTENT;
  options.context_lines = 0;
  git_diff* diff = nullptr;
  int code = g.git_diff_tree_to_workdir_with_index(&diff, repo_, tree_, &options);
  if (code == 0) {
    // A file moved, even one git does not track yet, is the old file in a new place: only the
    // lines changed in the move count.
    git_diff_find_options find{};
    find.version = GIT_DIFF_FIND_OPTIONS_VERSION;
    find.flags = GIT_DIFF_FIND_RENAMES | GIT_DIFF_FIND_FOR_UNTRACKED;
    code = g.git_diff_find_similar(diff, &find);
  }
  DiffCollector collector{&workTree_, &changed};
  if (code == 0)
    code = g.git_diff_foreach(diff, movedFile, nullptr, nullptr, addedLine, &collector);
  if (diff != nullptr)
    g.git_diff_free(diff);
  if (code != 0) {
    error =
        "can't compare the work tree " + workTree_ + " with the revision: " + lastGitError(code);
    return false;
  }
  return true;
}
