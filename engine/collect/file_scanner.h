// Expansion of the search paths and the folder walk.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "config/settings.h"
#include "engine/normalize/read_ahead.h"
#include "platform/fs.h"

// Walks every search path of the settings and hands each file found to examineFile. The whole
// collection runs in the constructor; it returns when done or when the search was cancelled.
class FileScanner : public CfgUser {
 public:
  explicit FileScanner(const Settings& settings);

 private:
  enum class Pass { kFiles, kFolders };
  using Entries = std::vector<platform::FolderEntry>;

  void expandSearchPath(const std::string& path);
  // Lists `folder`; a folder that exists but cannot be read is told of once, and counts as
  // unreadable for the current search path.
  void list(const std::string& folder, const std::string& pattern, Entries& entries);
  void walkFolder(Pass pass, const std::string& pattern, const std::string& folder);
  // The folder pass below `folder` (ends in '/'), whose entries are `entries`.
  void walkSubfolders(const std::string& pattern, const std::string& folder,
                      const Entries& entries);
  // Walks the subfolder `folder` (ends in '/'): first everything below it, then its own files.
  void descend(const std::string& pattern, const std::string& folder);
  // The file pass of `folder`: hands the files among `entries` whose names match `pattern` to
  // examineFile, except those an earlier file pass of the folder took and the report file.
  void examineFiles(const std::string& folder, const Entries& entries, const std::string& pattern);
  bool isReportFile(const std::string& path) const;

  // Identities of the folders from the search path's folder down to the one being walked.
  std::vector<platform::FileId> descentPath;
  // The file the report is being written to, never to be searched.
  platform::FileId reportFile;
  bool hasReportFile = false;
  // Whether the current search path matched any entry, and whether a folder it reached could not
  // be read.
  bool foundAny = false;
  bool unreadable = false;
  std::set<std::string> unreadableFolders;
  // Reads a folder's files ahead while the walk matches the ones before them.
  ReadAhead readAhead{cfg, helperThreads(cfg)};
};

// `folder` unchanged when it ends in '\\' or '/', else with '/' appended. Never empty.
std::string addTrailingSeparator(const std::string& folder);
