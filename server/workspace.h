// The indexed workspace that the language server and the MCP server answer from.
//
// Both servers go through this one class: the files below the workspace's roots, with the texts
// that an editor holds unsaved in place of their files' bytes, and the groups of duplicated code
// among them. It answers as a fresh search of those files with the same settings would.
//
// Today every answer after a change runs such a search again (over a scratch folder that holds
// the unsaved texts); an index kept per file can take its place behind the same interface.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "config/settings.h"

// One place of a group: a file and its first and last source line (from 1).
struct WorkspacePlace {
  std::string path;
  int32_t startLine = 0;
  int32_t endLine = 0;
};

// One group of duplicated code, its places in the search's order.
struct WorkspaceGroup {
  uint64_t key = 0;
  // "exact" or "copy" (whole identical files).
  std::string kind;
  // Source lines of its longest place.
  int32_t lines = 0;
  std::vector<WorkspacePlace> places;
};

struct WorkspaceSummary {
  std::vector<std::string> roots;
  int64_t files = 0;
  int64_t lines = 0;
  int64_t groups = 0;
  int64_t duplicatedLines = 0;
  // The groups with the most lines (then the most places), at most the number asked for.
  std::vector<WorkspaceGroup> largest;
};

class Workspace {
 public:
  // `roots` are folders; each is searched with its subfolders. `settings` give the languages,
  // the match length, --gitignore and --exclude; its search paths are not used.
  Workspace(const Settings& settings, const std::vector<std::string>& roots);
  ~Workspace();
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  // The roots as full paths, each ending in '/'.
  const std::vector<std::string>& roots() const { return roots_; }
  // Whether `path` (a full path) lies below one of the roots. Nothing outside is read or told.
  bool contains(const std::string& path) const;

  // The file at `path` now holds `text` (an editor's unsaved buffer). REQUIRES: contains(path).
  void update(const std::string& path, const std::string& text);
  // The file's bytes on disk count again (the buffer was saved or closed, or the disk changed).
  void revert(const std::string& path);
  // The file is gone from the workspace (deleted on disk).
  void remove(const std::string& path);

  // The groups with a place in `path`, in the search's order. False, with `error` set, when the
  // search could not run.
  bool groupsOf(const std::string& path, std::vector<WorkspaceGroup>& groups, std::string& error);
  // The groups that `snippet`, read as `language` (a name that --languages takes), shares with
  // the workspace: in each, the snippet's place first (its lines counted from 1 in the snippet),
  // then the workspace's places. False with `error` for an unknown language or a failed search.
  bool query(const std::string& snippet, const std::string& language,
             std::vector<WorkspaceGroup>& groups, std::string& error);
  // The workspace's figures and its `largest` biggest groups.
  bool summary(size_t largest, WorkspaceSummary& out, std::string& error);

  // The text a file holds for the workspace: the unsaved buffer if there is one, else its bytes
  // on disk (empty when it cannot be read).
  std::string textOf(const std::string& path) const;

 private:
  struct Result {
    std::vector<WorkspaceGroup> groups;
    int64_t files = 0;
    int64_t lines = 0;
    int64_t duplicatedLines = 0;
  };
  // Runs the search again when something changed since the last one; `snippet` adds a file.
  bool refresh(std::string& error);
  bool search(const std::string* snippetPath, Result& out, std::string& error);
  std::string writeScratch(const std::string& name, const std::string& text);

  Settings settings_;
  std::vector<std::string> roots_;
  // Unsaved texts by full path, and the scratch file that holds each.
  std::map<std::string, std::string> buffers_;
  std::map<std::string, std::string> scratchOf_;
  std::string scratchDir_;
  int32_t scratchCount_ = 0;
  bool dirty_ = true;
  Result last_;
};

// The full path of `path` (made absolute against the current folder), or empty when it is not a
// usable path.
std::string workspacePath(const std::string& path);
