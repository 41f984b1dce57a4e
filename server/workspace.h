// The indexed workspace that the language server and the MCP server answer from.
//
// Both servers go through this one class: the files below the workspace's roots, with the texts
// that an editor holds unsaved in place of their files' bytes, and the groups of duplicated code
// among them. The roots are read once, with a search's walk and reader, into a live index; after
// that each change reads only the file that changed. It answers as a fresh search with the same
// settings would over the same files (with the unsaved texts) taken in the index's order: the
// walk's order, then files that appeared later in the order they appeared.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/settings.h"

class LiveGroups;
struct DupInfo;
struct LexedFile;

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

  // False, with the reason, when the roots could not be read; every query then fails with it.
  bool loaded(std::string& error) const;
  // The roots as full paths, each ending in '/'.
  const std::vector<std::string>& roots() const { return roots_; }
  // Whether `path` (a full path) lies below one of the roots. Nothing outside is read or told.
  bool contains(const std::string& path) const;

  // The file at `path` now holds `text` (an editor's unsaved buffer). REQUIRES: contains(path).
  void update(const std::string& path, const std::string& text);
  // The file's bytes on disk count again (the buffer was saved or closed, or the disk changed).
  // For a folder, each file below it that has no unsaved text.
  void revert(const std::string& path);
  // The file is gone from the workspace (deleted on disk). For a folder, each file below it that
  // has no unsaved text.
  void remove(const std::string& path);

  // The groups with a place in `path`, in the search's order. False, with `error` set, when the
  // workspace could not be read.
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
  // The files of the index, in its order (the order a search over them would take them in).
  std::vector<std::string> files() const;

 private:
  void load();
  // Reads the file at `path` again, from its unsaved text or from disk, and puts it into the
  // index, adds it or takes it out.
  void reindex(const std::string& path);
  // Whether a file found after the first reading belongs to the workspace: a language searched,
  // nothing the walk would pass over on the way.
  bool belongs(const std::string& path) const;
  // Reads `text` as `language` into `file`.
  void lexText(const std::string& text, uint8_t language, LexedFile& file);
  void convert(const DupInfo& group, std::vector<WorkspaceGroup>& out) const;

  Settings settings_;
  std::vector<std::string> roots_;
  // Unsaved texts by full path.
  std::map<std::string, std::string> buffers_;
  // A folder for the one file through which unsaved texts and snippets are read.
  std::string scratchDir_;
  std::unique_ptr<LiveGroups> live_;
  std::string loadError_;
};

// The full path of `path` (made absolute against the current folder), or empty when it is not a
// usable path.
std::string workspacePath(const std::string& path);
