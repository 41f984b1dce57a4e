// What the walk passes over without a word: files and folders that match an --exclude pattern,
// and with --gitignore what git ignores. Passed over means not examined, not counted and, for a
// folder, not entered.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct git_repository;

class IgnoreRules {
 public:
  IgnoreRules(std::vector<std::string> excludePatterns, bool gitignore);
  ~IgnoreRules();
  IgnoreRules(const IgnoreRules&) = delete;
  IgnoreRules& operator=(const IgnoreRules&) = delete;

  // Starts a search path whose folder (ending in '/') is root: patterns match the path below it,
  // and git's rules are those of the work tree holding it, if any.
  void setRoot(const std::string& root);
  // True when the file or folder at path, which lies below the current root, is passed over.
  bool skips(const std::string& path, bool isFolder) const;
  // False when neither patterns nor git rules are in force, so the walk needs no calls at all.
  bool active() const { return !patterns.empty() || useGit; }

 private:
  std::vector<std::string> patterns;
  bool useGit = false;
  std::string root;
  git_repository* repo = nullptr;
  // The work tree's folder, ending in '/', when root lies inside one.
  std::string workTree;
};

// True when path (relative, '/'-separated) matches pattern: '*' is any run of bytes within one
// folder name, '?' one byte other than '/', "**/" any run of whole folders (none included), a
// final "/**" everything below (and the folder itself), and any other "**" any run of bytes; every
// other byte stands for itself, case included. A pattern ending in '/' matches folders only
// (isFolder).
bool globMatch(std::string_view pattern, std::string_view path, bool isFolder);
