/*
 * Keeps the state of one search and the Reporter its parts report through. clear() empties every
 * container and gives its memory back. The Reporter passes text, warnings and cancel checks to its
 * target, if one is set. It also keeps the counters and the list of excluded files. Each add call
 * raises a counter, then calls tick(), which redraws the status line at most once per 1000 ms.
 * resetRunState() must run before a search so that the counters and the elapsed time start from
 * zero.
 */
#include "engine/detect/search_state.h"

#include <cstdio>
#include <cstring>

#include "platform/clock.h"

void SearchState::clear() {
  // Swapping with an empty vector frees the capacity too, which clear() alone would keep.
  std::vector<FileDetails>().swap(fileList);
  sameNameFiles.clear();
  scannedFolders.clear();
  fileCrcMap.clear();
  windowIndex.clear();
  std::vector<const DupInfo*>().swap(groupOrder);
  duplicatedLines = 0;
  copiedFiles.clear();
  resultOrder.clear();
  copyGroups.clear();
  copiedLines = 0;
  newPlaces.clear();
  baselineApplied = false;
  searchPathsWithNothing.clear();
  groups.clear();
  // The base directory stays: a report cut short still names its places by it.
}

void Reporter::write(std::string_view text) {
  if (target)
    target->write(text);
}

void Reporter::writeLine(std::string_view text) {
  write(text);
  write("\r\n");
}

bool Reporter::isCancelled() {
  if (target)
    target->processEvents();
  // The flag is read after the events are handled, so a change made while handling them is what
  // gets returned.
  return cancelled;
}

void Reporter::warn(const std::string& message) {
  if (target)
    target->warn(message);
}

bool Reporter::reportFileId(platform::FileId& id) {
  // Without a target this gives false and leaves id untouched.
  return target && target->reportFileId(id);
}

void Reporter::addExamined(int32_t n) {
  examinedCount += n;
  tick();
}

void Reporter::addFolders(int32_t n) {
  foldersScanned += n;
  tick();
}

void Reporter::addFiles(int32_t n) {
  filesCollected += n;
  tick();
}

void Reporter::addLines(int32_t n) {
  linesCollected += n;
  tick();
}

void Reporter::addFragments(int32_t n) {
  fragmentsFound += n;
  tick();
}

void Reporter::addExcluded(const std::string& path, const char* reason, const std::string& original,
                           const char* precise) {
  excludedList += "Excluded file " + path + " - " + reason;
  if (!original.empty())
    excludedList += " " + original;
  excludedList.append("\r\n");
  // A null precise falls back to reason.
  excludedFiles.push_back({path, reason, original, precise != nullptr ? precise : reason});
  ++excludedCount;
  // Only these two reasons add to a counter of their own; for example, "can't open" raises
  // excludedCount alone.
  if (std::strcmp(reason, "same name as") == 0)
    ++skipped.sameName;
  else if (std::strcmp(reason, "copy of") == 0)
    ++copiesFound;
  tick();
}

int64_t Reporter::Skipped::total() const {
  int64_t n = sameName + longLine + hugeLine + binary;
  for (const auto& [name, count] : languages)
    n += count;
  for (const auto& [reason, count] : unreadable)
    n += count;
  return n;
}

void Reporter::tick() {
  // Unsigned arithmetic: a wrap of the tick counter delays at most one refresh.
  if (platform::tickCount() - lastRefreshTick >= 1000u)
    refreshStatus(std::string());
}

void Reporter::refreshStatus(const std::string& text) {
  lastRefreshTick = platform::tickCount();
  if (!text.empty())
    statusPrefix = text;
  if (target)
    target->showStatus(statusLine());
}

std::string Reporter::statusLine() const {
  // Unsigned subtraction gives the elapsed time even across a wrap, and the division truncates:
  // 2500 ms shows as 2 sec.
  const uint32_t seconds = (platform::tickCount() - startTick) / 1000u;
  char counters[160];
  std::snprintf(counters, sizeof counters,
                " Folders %d Files %d Lines %d Fragments %d Time %d sec.", foldersScanned,
                filesCollected, linesCollected, fragmentsFound, static_cast<int>(seconds));
  return statusPrefix + counters;
}

void Reporter::resetRunState() {
  cancelled = false;
  statusPrefix.clear();
  excludedList.clear();
  excludedFiles.clear();
  excludedCount = examinedCount = filesCollected = linesCollected = foldersScanned =
      fragmentsFound = copiesFound = 0;
  skipped = Skipped();
  // Zero here makes the first tick refresh as soon as the tick count reaches 1000.
  lastRefreshTick = 0;
  startTick = endTick = platform::tickCount();
}
