// Expansion of the search paths and the folder walk.
#pragma once

#include <string>

#include "config/settings.h"

// Walks every search path of the settings and hands each file found to examineFile. The whole
// collection runs in the constructor; it returns when done or when the search was cancelled.
class FileScanner : public CfgUser {
 public:
  explicit FileScanner(const Settings& settings);

 private:
  enum class Pass { kFiles, kFolders };
  void walkFolder(Pass pass, const std::string& pattern, const std::string& folder);
};

// `folder` unchanged when it ends in '\\' or '/', else with '/' appended. Never empty.
std::string addTrailingSeparator(const std::string& folder);
