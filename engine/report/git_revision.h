// A git revision that a run gates on: its tree, written out so that the same search can run over
// it, and the lines of the work tree changed since it. libgit2 is loaded on first use.
#pragma once

#include <string>
#include <vector>

#include "engine/report/changed_lines.h"

struct git_repository;
struct git_tree;

class GitRevision {
 public:
  GitRevision() = default;
  ~GitRevision();
  GitRevision(const GitRevision&) = delete;
  GitRevision& operator=(const GitRevision&) = delete;

  // Opens the work tree that holds every search path and resolves rev to a tree. False, with a
  // message for the user in error, when a path lies outside that work tree or rev names no tree.
  // `option` names the option in messages ("--baseline-from").
  bool open(const std::vector<std::string>& searchPaths, const std::string& rev,
            const std::string& option, std::string& error);

  // Writes the revision's files in the search paths' folders (and below them, with recurse) into
  // folder (an empty folder, ending in '/'), from the object database alone, and gives the search
  // paths that name the same places there, in the same order. With skipIgnored, what git's ignore
  // rules name (a file committed before it was ignored) is left out, as the walk with
  // --gitignore leaves it out.
  bool writeTree(const std::string& folder, bool recurse, bool skipIgnored,
                 std::vector<std::string>& paths, std::string& error);

  // The lines added or changed in the work tree since the revision: files git does not track
  // count whole, unless git ignores them; a renamed file counts only its changed lines, and its
  // move is recorded.
  bool changedLines(ChangedLines& changed, std::string& error);

  // The work tree's folder with symbolic links resolved, ending in '/'.
  const std::string& workTree() const { return workTree_; }

 private:
  git_repository* repo_ = nullptr;
  git_tree* tree_ = nullptr;
  bool initialized_ = false;
  std::string workTree_;
  // Per search path: its folder below the work tree ("" or ending in '/'), and what follows it
  // (a file name or pattern; empty for a folder).
  std::vector<std::pair<std::string, std::string>> below_;
};
