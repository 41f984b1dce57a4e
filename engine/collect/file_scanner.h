// Expansion of the search paths and the folder walk.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "config/settings.h"
#include "engine/collect/ignore_rules.h"
#include "engine/normalize/read_ahead.h"
#include "platform/fs.h"

struct SearchState;

// Walks every search path of the settings and hands each file found to examineFile, filling the
// search's state. The whole collection runs in the constructor; it returns when done or when the
// search was cancelled.
class FileScanner : public CfgUser {
 public:
  FileScanner(const Settings& settings, SearchState& state);

 private:
  enum class Pass { kFiles, kFolders };
  using Entries = std::vector<platform::FolderEntry>;

  void expandSearchPath(const std::string& path);
  // Lists `folder`; a folder that exists but cannot be read is told of once, and counts as
  // unreadable for the current search path.
  void list(const std::string& folder, const std::string& pattern, Entries& entries);
  void walkFolder(Pass pass, const std::string& pattern, const std::string& folder);
  // A folder whose files are examined, with its listing.
  struct Listed {
    std::string folder;
    Entries entries;
  };
  // Lists the subfolders of `folder` (ends in '/'), whose entries are `entries`, and everything
  // below them into `order`, each folder after those below it: the order their files are examined
  // in.
  void walkSubfolders(const std::string& folder, const Entries& entries,
                      std::vector<Listed>& order);
  // Lists the subfolder `folder` (ends in '/') and everything below it into `order`.
  void descend(const std::string& folder, std::vector<Listed>& order);
  // The files among `entries` whose names match `pattern` that the file pass of `folder` hands to
  // examineFile: not one an earlier file pass of the folder took, nor the report file, nor one
  // the ignore rules skip. `planned` gets those the reader will read, with their language.
  // `matched`: whether any entry matches the pattern; `takenBefore`: whether one of them was
  // left to an earlier file pass. REQUIRES: the pass has not been counted in the folder's
  // requests yet.
  void filesToExamine(const std::string& folder, const Entries& entries, const std::string& pattern,
                      std::vector<const std::string*>& names,
                      std::vector<ReadAhead::Planned>& planned, bool& matched,
                      bool& takenBefore) const;
  // The file pass of `folder`. `plan`: the read-ahead is to take the folder's files as its whole
  // plan (else the walk has planned them).
  void examineFiles(const std::string& folder, const Entries& entries, const std::string& pattern,
                    bool plan);
  bool isReportFile(const std::string& path) const;

  SearchState& state;
  // Identities of the folders from the search path's folder down to the one being walked.
  std::vector<platform::FileId> descentPath;
  // The file the report is being written to, never to be searched.
  platform::FileId reportFile;
  bool hasReportFile = false;
  // Whether the current search path matched any entry, and whether a folder it reached could not
  // be read.
  bool foundAny = false;
  bool unreadable = false;
  // Whether the current search path named a file that an earlier one already took.
  bool takenEarlier = false;
  std::set<std::string> unreadableFolders;
  // --exclude patterns and git's ignore rules.
  IgnoreRules ignoreRules{cfg.excludePatterns, cfg.gitignore != 0};
  // Reads a folder's files ahead while the walk matches the ones before them.
  ReadAhead readAhead{cfg, helperThreads(cfg)};
};

// `folder` unchanged when it ends in '\\' or '/', else with '/' appended. Never empty.
std::string addTrailingSeparator(const std::string& folder);
