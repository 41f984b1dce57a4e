#include "engine/collect/ignore_rules.h"

#include <utility>

#include "engine/collect/git_library.h"
#include "engine/report/fatal_error.h"

namespace {

// A run that asked for git's rules and cannot have them must not pass for one that applied them.
const GitLibrary& git() {
  const GitLibrary& g = gitLibrary();
  if (!g.error.empty())
    fatalError("Can't load %s, which --gitignore needs: %s\n", FMAT_LIBGIT2_SONAME,
               g.error.c_str());
  return g;
}

// Matches pattern[p..] against path[s..]; memo remembers the pairs already known to fail, so that
// patterns with many stars stay linear in pattern length times path length.
class Matcher {
 public:
  Matcher(std::string_view pattern, std::string_view path)
      : pat(pattern), str(path), failed((pattern.size() + 1) * (path.size() + 1), false) {}

  bool match(size_t p, size_t s) {
    char& seen = failed[p * (str.size() + 1) + s];
    if (seen)
      return false;
    const bool ok = step(p, s);
    if (!ok)
      seen = true;
    return ok;
  }

 private:
  bool step(size_t p, size_t s) {
    if (p == pat.size())
      return s == str.size();
    if (pat.compare(p, 2, "**") == 0) {
      const bool atStart = p == 0 || pat[p - 1] == '/';
      if (atStart && pat.compare(p, 3, "**/") == 0) {
        // Zero or more whole folder names, each with its '/'.
        if (match(p + 3, s))
          return true;
        for (size_t k = s; k < str.size(); ++k) {
          if (str[k] == '/' && match(p + 3, k + 1))
            return true;
        }
        return false;
      }
      for (size_t k = s; k <= str.size(); ++k) {
        if (match(p + 2, k))
          return true;
      }
      return false;
    }
    const char c = pat[p];
    if (c == '*') {
      for (size_t k = s; k <= str.size(); ++k) {
        if (match(p + 1, k))
          return true;
        if (k < str.size() && str[k] == '/')
          return false;
      }
      return false;
    }
    if (s == str.size())
      return false;
    if (c == '?')
      return str[s] != '/' && match(p + 1, s + 1);
    return c == str[s] && match(p + 1, s + 1);
  }

  std::string_view pat;
  std::string_view str;
  std::vector<char> failed;
};

}  // namespace

bool globMatch(std::string_view pattern, std::string_view path, bool isFolder) {
  if (!pattern.empty() && pattern.back() == '/') {
    if (!isFolder)
      return false;
    pattern.remove_suffix(1);
  }
  if (Matcher(pattern, path).match(0, 0))
    return true;
  // "dir/**" passes over everything inside dir, so dir itself need not be entered either.
  return isFolder && pattern.ends_with("/**") &&
         Matcher(pattern.substr(0, pattern.size() - 3), path).match(0, 0);
}

IgnoreRules::IgnoreRules(std::vector<std::string> excludePatterns, bool gitignore)
    : patterns(std::move(excludePatterns)), useGit(gitignore) {
  if (useGit)
    git().git_libgit2_init();
}

IgnoreRules::~IgnoreRules() {
  if (!useGit)
    return;
  git().git_repository_free(repo);
  git().git_libgit2_shutdown();
}

void IgnoreRules::setRoot(const std::string& folder) {
  root = folder;
  if (!useGit)
    return;
  // Each search path may lie in a work tree of its own, or in none.
  if (!workTree.empty() && root.starts_with(workTree))
    return;
  git().git_repository_free(repo);
  repo = nullptr;
  workTree.clear();
  if (git().git_repository_open_ext(&repo, root.c_str(), 0, nullptr) != 0) {
    repo = nullptr;
    return;
  }
  const char* dir = git().git_repository_workdir(repo);  // null for a bare repository
  if (dir != nullptr)
    workTree = dir;
  if (!workTree.empty() && workTree.back() != '/')
    workTree += '/';
}

bool IgnoreRules::skips(const std::string& path, bool isFolder) const {
  if (path.size() > root.size() && path.starts_with(root)) {
    const std::string_view below = std::string_view(path).substr(root.size());
    for (const std::string& pattern : patterns) {
      if (globMatch(pattern, below, isFolder))
        return true;
    }
  }
  if (workTree.empty() || !path.starts_with(workTree) || path.size() == workTree.size())
    return false;
  std::string inTree = path.substr(workTree.size());
  const size_t slash = inTree.rfind('/');
  const std::string_view name =
      std::string_view(inTree).substr(slash == std::string::npos ? 0 : slash + 1);
  // git keeps its own data in .git; it is never source, whatever the ignore files say.
  if (isFolder && name == ".git")
    return true;
  // A trailing '/' lets rules written for folders only ("build/") match the folder.
  if (isFolder)
    inTree += '/';
  int ignored = 0;
  return git().git_ignore_path_is_ignored(&ignored, repo, inTree.c_str()) == 0 && ignored == 1;
}
