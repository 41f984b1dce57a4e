#include "engine/collect/file_scanner.h"

#include <algorithm>
#include <cerrno>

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

FileScanner::FileScanner(const Settings& settings, SearchState& state)
    : CfgUser(settings), state(state) {
  hasReportFile = state.reporter.reportFileId(reportFile);
  for (const std::string& path : cfg.searchPaths)
    expandSearchPath(path);
}

void FileScanner::expandSearchPath(const std::string& path) {
  // A folder stands for all its files, with or without a trailing '/'.
  const bool folderPath = platform::isFolder(path);
  const std::string mask = folderPath ? withSlash(path) + '*' : path;
  std::string full;
  errno = 0;
  if (!platform::fullPath(mask, full)) {
    // An empty path has no system reason; a path that names no current folder has getcwd's.
    const int reason = mask.empty() ? 0 : errno != 0 ? errno : ENAMETOOLONG;
    fatalErrorWithErrno(reason, "Invalid path specified: %s\r\n", mask.c_str());
  }
  const size_t split = full.rfind('/') + 1;
  const std::string folder = full.substr(0, split);
  // Empty when the path ends in '/' but names no folder: a pattern that matches nothing.
  const std::string pattern = full.substr(split);
  foundAny = false;
  unreadable = false;
  takenEarlier = false;
  Reporter& reporter = state.reporter;
  const int64_t comparedBefore = int64_t{reporter.filesCollected} + reporter.copiesFound;
  ignoreRules.setRoot(folder);
  walkFolder(Pass::kFiles, pattern, folder);
  if (cfg.recurse)
    walkFolder(Pass::kFolders, pattern, folder);
  // A gate judges only what was compared: a path that gave it nothing (missing, empty, only
  // files of languages not searched) would pass unseen. A file an earlier path took counts.
  const int64_t compared = int64_t{reporter.filesCollected} + reporter.copiesFound;
  if (compared == comparedBefore && !takenEarlier && !reporter.cancelled)
    state.searchPathsWithNothing.push_back(path);
  // A misspelt file name or pattern would otherwise pass as a search that found no duplicates.
  // An empty folder is no mistake, and a folder that could not be read was already told of.
  if (!folderPath && !foundAny && !unreadable && !reporter.cancelled)
    reporter.warn("nothing found at \"" + path + "\"");
}

void FileScanner::list(const std::string& folder, const std::string& pattern, Entries& entries) {
  std::string failure;
  if (platform::listFolder(folder, pattern, entries, &failure) || failure.empty())
    return;
  unreadable = true;
  // The top folder is listed by both passes, and may be asked for again by later search paths.
  if (unreadableFolders.insert(folder).second)
    state.reporter.warn("cannot read folder \"" + folder + "\": " + failure);
}

void FileScanner::walkFolder(Pass pass, const std::string& pattern, const std::string& folder) {
  const std::string dir = addTrailingSeparator(folder);
  Entries entries;
  if (pass == Pass::kFiles) {
    list(dir, pattern, entries);
    examineFiles(dir, entries, pattern, true);
    return;
  }
  // Subfolders are found whatever the user's pattern; the pattern applies to files only.
  list(dir, "*", entries);
  platform::FileId id;
  const bool known = platform::folderId(dir, id);
  if (known)
    descentPath.push_back(id);
  // The tree is listed first, so that the read-ahead goes on from one folder's files to the next
  // folders' while the walk still examines the first: planned a folder at a time, every worker
  // would wait at each folder for the walk to catch up.
  std::vector<Listed> order;
  walkSubfolders(dir, entries, order);
  if (known)
    descentPath.pop_back();

  // The folders [0, planned) are planned; `ahead` files of them lie after the folder examined.
  const size_t wanted = std::max<size_t>(64, 16 * size_t{helperThreads(cfg)});
  std::vector<size_t> plannedIn(order.size(), 0);
  size_t planned = 0;
  size_t ahead = 0;
  readAhead.plan({});
  for (size_t i = 0; i < order.size(); ++i) {
    if (state.reporter.isCancelled())
      return;
    if (planned > i)
      ahead -= plannedIn[i];
    while (planned < order.size() && (planned <= i || ahead < wanted)) {
      std::vector<const std::string*> names;
      std::vector<ReadAhead::Planned> files;
      bool matched = false;
      bool takenBefore = false;
      filesToExamine(order[planned].folder, order[planned].entries, pattern, names, files, matched,
                     takenBefore);
      plannedIn[planned] = files.size();
      if (planned > i)
        ahead += files.size();
      readAhead.planMore(std::move(files));
      ++planned;
    }
    examineFiles(order[i].folder, order[i].entries, pattern, false);
  }
}

void FileScanner::walkSubfolders(const std::string& folder, const Entries& entries,
                                 std::vector<Listed>& order) {
  for (const platform::FolderEntry& entry : entries) {
    if (state.reporter.isCancelled())
      return;
    if (!entry.isFolder || isDotEntry(entry.name))
      continue;
    if (ignoreRules.active() && ignoreRules.skips(folder + entry.name, true))
      continue;
    descend(folder + entry.name + '/', order);
  }
}

void FileScanner::descend(const std::string& folder, std::vector<Listed>& order) {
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
  walkSubfolders(folder, entries, order);
  if (known)
    descentPath.pop_back();
  order.push_back({folder, std::move(entries)});
}

void FileScanner::filesToExamine(const std::string& folder, const Entries& entries,
                                 const std::string& pattern, std::vector<const std::string*>& names,
                                 std::vector<ReadAhead::Planned>& planned, bool& matched,
                                 bool& takenBefore) const {
  // Each file is examined at most once per search, but a folder asked for again with another
  // pattern (the shell expands lib/*.c into one path per file) still yields the files that only
  // the new pattern matches.
  const auto requests = state.scannedFolders.find(folder);
  const auto examinedBefore = [&](const std::string& name) {
    return requests != state.scannedFolders.end() &&
           std::any_of(requests->second.begin(), requests->second.end(),
                       [&name](const std::string& p) { return platform::wildcardMatch(p, name); });
  };
  for (const platform::FolderEntry& entry : entries) {
    if (isDotEntry(entry.name) || !platform::wildcardMatch(pattern, entry.name))
      continue;
    matched = true;
    if (entry.isFolder || isReportFile(folder + entry.name))
      continue;
    if (examinedBefore(entry.name)) {
      takenBefore = true;
      continue;
    }
    // Ignored files are not examined, not counted and not read ahead.
    if (ignoreRules.active() && ignoreRules.skips(folder + entry.name, false))
      continue;
    names.push_back(&entry.name);
    std::string path = folder + entry.name;
    const uint8_t language = readingLanguage(cfg, path);
    if (language != kLangNone)
      planned.push_back({std::move(path), language});
  }
}

void FileScanner::examineFiles(const std::string& folder, const Entries& entries,
                               const std::string& pattern, bool plan) {
  std::vector<const std::string*> names;
  std::vector<ReadAhead::Planned> planned;
  bool matched = false;
  bool takenBefore = false;
  filesToExamine(folder, entries, pattern, names, planned, matched, takenBefore);
  foundAny = foundAny || matched;
  takenEarlier = takenEarlier || takenBefore;
  std::vector<std::string>& requests = state.scannedFolders[folder];
  const size_t earlier = requests.size();
  requests.push_back(pattern);
  if (plan)
    readAhead.plan(std::move(planned));

  Reporter& reporter = state.reporter;
  for (const std::string* name : names) {
    if (reporter.isCancelled())
      break;
    examineFile(cfg, state, &readAhead, folder, *name);
  }
  // Counted once, even when the folder could not be listed or held nothing: it was searched.
  if (earlier == 0)
    reporter.addFolders(1);
}

bool FileScanner::isReportFile(const std::string& path) const {
  platform::FileId id;
  return hasReportFile && platform::fileId(path, id) && id == reportFile;
}
