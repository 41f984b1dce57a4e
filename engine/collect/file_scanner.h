// Expansion of the search paths and the folder walk.
#pragma once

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
  void walkFolder(Pass pass, const std::string& pattern, const std::string& folder);
  // The folder pass below `folder` (ends in '/'), whose entries are `entries`.
  void walkSubfolders(const std::string& pattern, const std::string& folder,
                      const Entries& entries);
  // Walks the subfolder `folder` (ends in '/'): first everything below it, then its own files.
  void descend(const std::string& pattern, const std::string& folder);
  // Hands the files among `entries` of `folder` to examineFile; with `pattern`, only those whose
  // names match it. REQUIRES: this is the folder's first file pass of the search.
  void examineFiles(const std::string& folder, const Entries& entries, const std::string* pattern);

  // Identities of the folders from the search path's folder down to the one being walked.
  std::vector<platform::FolderId> descentPath;
  // Reads a folder's files ahead while the walk matches the ones before them.
  ReadAhead readAhead{cfg, helperThreads(cfg)};
};

// `folder` unchanged when it ends in '\\' or '/', else with '/' appended. Never empty.
std::string addTrailingSeparator(const std::string& folder);
