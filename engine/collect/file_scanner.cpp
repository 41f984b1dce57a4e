#include "engine/collect/file_scanner.h"

#include <algorithm>

#include "engine/collect/language.h"
#include "engine/detect/search_state.h"
#include "engine/report/fatal_error.h"

namespace {

bool isDotEntry(const std::string& name) {
  return name == "." || name == "..";
}

// Unlike addTrailingSeparator, this does not take a final '\\' for a separator: here it is an
// ordinary byte of a folder name, and the folder's files lie below that name.
std::string withSlash(const std::string& folder) {
  return folder.back() == '/' ? folder : folder + '/';
}

}  // namespace

std::string addTrailingSeparator(const std::string& folder) {
  const char last = folder.back();
  return (last == '\\' || last == '/') ? folder : folder + '/';
}

FileScanner::FileScanner(const Settings& settings) : CfgUser(settings) {
  currentSettings = cfg;
  hasReportFile = searchState.reporter.reportFileId(reportFile);
  for (const std::string& path : cfg.searchPaths)
    expandSearchPath(path);
}

void FileScanner::expandSearchPath(const std::string& path) {
  // A folder stands for all its files, with or without a trailing '/'.
  const bool folderPath = platform::isFolder(path);
  const std::string mask = folderPath ? withSlash(path) + '*' : path;
  std::string full;
  if (!platform::fullPath(mask, full)) {
    readAhead.stop();  // the worker must not run on while the process exits
    fatalError("Invalid path specified: %s\r\n", mask.c_str());
  }
  const size_t split = full.rfind('/') + 1;
  const std::string folder = full.substr(0, split);
  // Empty when the path ends in '/' but names no folder: a pattern that matches nothing.
  const std::string pattern = full.substr(split);
  foundAny = false;
  unreadable = false;
  walkFolder(Pass::kFiles, pattern, folder);
  if (cfg.recurse)
    walkFolder(Pass::kFolders, pattern, folder);
  // A misspelt file name or pattern would otherwise pass as a search that found no duplicates.
  // An empty folder is no mistake, and a folder that could not be read was already told of.
  if (!folderPath && !foundAny && !unreadable && !searchState.reporter.cancelled)
    searchState.reporter.warn("nothing found at \"" + path + "\"");
}

void FileScanner::list(const std::string& folder, const std::string& pattern, Entries& entries) {
  std::string failure;
  if (platform::listFolder(folder, pattern, entries, &failure) || failure.empty())
    return;
  unreadable = true;
  // The top folder is listed by both passes, and may be asked for again by later search paths.
  if (unreadableFolders.insert(folder).second)
    searchState.reporter.warn("cannot read folder \"" + folder + "\": " + failure);
}

void FileScanner::walkFolder(Pass pass, const std::string& pattern, const std::string& folder) {
  const std::string dir = addTrailingSeparator(folder);
  Entries entries;
  if (pass == Pass::kFiles) {
    list(dir, pattern, entries);
    examineFiles(dir, entries, pattern);
    return;
  }
  // Subfolders are found whatever the user's pattern; the pattern applies to files only.
  list(dir, "*", entries);
  platform::FileId id;
  const bool known = platform::folderId(dir, id);
  if (known)
    descentPath.push_back(id);
  walkSubfolders(pattern, dir, entries);
  if (known)
    descentPath.pop_back();
}

void FileScanner::walkSubfolders(const std::string& pattern, const std::string& folder,
                                 const Entries& entries) {
  for (const platform::FolderEntry& entry : entries) {
    if (searchState.reporter.isCancelled())
      return;
    if (!entry.isFolder || isDotEntry(entry.name))
      continue;
    descend(pattern, folder + entry.name + '/');
  }
}

void FileScanner::descend(const std::string& pattern, const std::string& folder) {
  platform::FileId id;
  const bool known = platform::folderId(folder, id);
  // Links are followed, so a link to a folder that is being walked (a parent, or the start of a
  // cycle) would repeat that walk without end; there is no path length bound to stop it.
  if (known && std::find(descentPath.begin(), descentPath.end(), id) != descentPath.end())
    return;
  // One listing serves both passes, so each folder is read once.
  Entries entries;
  list(folder, "*", entries);
  if (known)
    descentPath.push_back(id);
  walkSubfolders(pattern, folder, entries);
  if (known)
    descentPath.pop_back();
  examineFiles(folder, entries, pattern);
}

void FileScanner::examineFiles(const std::string& folder, const Entries& entries,
                               const std::string& pattern) {
  // Each file is examined at most once per search, but a folder asked for again with another
  // pattern (the shell expands lib/*.c into one path per file) still yields the files that only
  // the new pattern matches.
  std::vector<std::string>& requests = searchState.scannedFolders[folder];
  const size_t earlier = requests.size();
  requests.push_back(pattern);
  const auto examinedBefore = [&requests, earlier](const std::string& name) {
    return std::any_of(requests.begin(), requests.begin() + earlier,
                       [&name](const std::string& p) { return platform::wildcardMatch(p, name); });
  };

  std::vector<const std::string*> names;
  std::vector<ReadAhead::Planned> planned;
  for (const platform::FolderEntry& entry : entries) {
    if (isDotEntry(entry.name) || !platform::wildcardMatch(pattern, entry.name))
      continue;
    foundAny = true;
    if (entry.isFolder || examinedBefore(entry.name) || isReportFile(folder + entry.name))
      continue;
    names.push_back(&entry.name);
    std::string path = folder + entry.name;
    const uint8_t language = readingLanguage(cfg, path);
    if (language != kLangNone)
      planned.push_back({std::move(path), language});
  }
  readAhead.plan(std::move(planned));

  Reporter& reporter = searchState.reporter;
  for (const std::string* name : names) {
    if (reporter.isCancelled())
      break;
    examineFile(cfg, folder, *name);
  }
  // Counted once, even when the folder could not be listed or held nothing: it was searched.
  if (earlier == 0)
    reporter.addFolders(1);
}

bool FileScanner::isReportFile(const std::string& path) const {
  platform::FileId id;
  return hasReportFile && platform::fileId(path, id) && id == reportFile;
}
