#include "engine/collect/file_scanner.h"

#include <algorithm>

#include "engine/collect/language.h"
#include "engine/detect/search_state.h"
#include "engine/report/fatal_error.h"

namespace {

// Records the file pass of `folder`; false when its files were already scanned in this search.
// Each folder's files are taken once, whatever pattern later asks for them, so overlapping search
// paths never read a file twice.
bool firstFilePass(const std::string& folder) {
  const auto [entry, inserted] = searchState.scannedFolders.try_emplace(folder, 0);
  ++entry->second;
  return inserted;
}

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
  for (const std::string& path : cfg.searchPaths)
    expandSearchPath(path);
}

void FileScanner::expandSearchPath(const std::string& path) {
  // A folder stands for all its files, with or without a trailing '/'.
  const std::string mask = platform::isFolder(path) ? withSlash(path) + '*' : path;
  std::string full;
  if (!platform::fullPath(mask, full)) {
    readAhead.stop();  // the worker must not run on while the process exits
    fatalError("Invalid path specified: %s\r\n", mask.c_str());
  }
  const size_t split = full.rfind('/') + 1;
  const std::string folder = full.substr(0, split);
  // Empty when the path ends in '/' but names no folder: a pattern that matches nothing.
  const std::string pattern = full.substr(split);
  ignoreRules.setRoot(folder);
  walkFolder(Pass::kFiles, pattern, folder);
  if (cfg.recurse)
    walkFolder(Pass::kFolders, pattern, folder);
}

void FileScanner::walkFolder(Pass pass, const std::string& pattern, const std::string& folder) {
  const std::string dir = addTrailingSeparator(folder);
  Entries entries;
  if (pass == Pass::kFiles) {
    if (!firstFilePass(dir))
      return;
    platform::listFolder(dir, pattern, entries);
    examineFiles(dir, entries, nullptr);
    return;
  }
  // Subfolders are found whatever the user's pattern; the pattern applies to files only.
  platform::listFolder(dir, "*", entries);
  platform::FolderId id;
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
    if (ignoreRules.active() && ignoreRules.skips(folder + entry.name, true))
      continue;
    descend(pattern, folder + entry.name + '/');
  }
}

void FileScanner::descend(const std::string& pattern, const std::string& folder) {
  platform::FolderId id;
  const bool known = platform::folderId(folder, id);
  // Links are followed, so a link to a folder that is being walked (a parent, or the start of a
  // cycle) would repeat that walk without end; there is no path length bound to stop it.
  if (known && std::find(descentPath.begin(), descentPath.end(), id) != descentPath.end())
    return;
  // One listing serves both passes, so each folder is read once.
  Entries entries;
  platform::listFolder(folder, "*", entries);
  if (known)
    descentPath.push_back(id);
  walkSubfolders(pattern, folder, entries);
  if (known)
    descentPath.pop_back();
  if (firstFilePass(folder))
    examineFiles(folder, entries, &pattern);
}

FileScanner::Entries FileScanner::withoutIgnored(const std::string& folder,
                                                 const Entries& entries) const {
  Entries kept;
  for (const platform::FolderEntry& entry : entries) {
    if (entry.isFolder || !ignoreRules.skips(folder + entry.name, false))
      kept.push_back(entry);
  }
  return kept;
}

void FileScanner::examineFiles(const std::string& folder, const Entries& listed,
                               const std::string* pattern) {
  // Ignored files are not examined, not counted and not read ahead.
  Entries kept;
  if (ignoreRules.active())
    kept = withoutIgnored(folder, listed);
  const Entries& entries = ignoreRules.active() ? kept : listed;
  std::vector<ReadAhead::Planned> planned;
  for (const platform::FolderEntry& entry : entries) {
    if (entry.isFolder || (pattern && !platform::wildcardMatch(*pattern, entry.name)))
      continue;
    std::string path = folder + entry.name;
    const uint8_t language = readingLanguage(cfg, path);
    if (language != kLangNone)
      planned.push_back({std::move(path), language});
  }
  readAhead.plan(std::move(planned));

  Reporter& reporter = searchState.reporter;
  for (const platform::FolderEntry& entry : entries) {
    if (pattern && !platform::wildcardMatch(*pattern, entry.name))
      continue;
    if (reporter.isCancelled())
      break;
    if (!entry.isFolder)
      examineFile(cfg, folder, entry.name);
  }
  // Counted even when the folder could not be listed or held nothing: it was searched.
  reporter.addFolders(1);
}
