#include "engine/detect/search_driver.h"

#include <algorithm>
#include <new>

#include "engine/collect/file_scanner.h"
#include "engine/detect/search_state.h"
#include "engine/normalize/read_ahead.h"
#include "engine/report/excerpt_read_ahead.h"
#include "engine/report/fatal_error.h"
#include "engine/report/report_writer.h"
#include "engine/report/run_summary.h"
#include "platform/clock.h"

namespace {

// The folder prefix common to every file of the list; empty when the files share no folder.
// Names are compared byte for byte, since folders whose names differ only in case are different
// folders, and cut only at '/', since a backslash is an ordinary byte of a name: the result is
// always a real folder that every listed path begins with.
std::string commonBaseDirectory(const std::vector<FileDetails>& files) {
  std::string p;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string& path = files[i].path;
    if (i == 0) {
      p = path.substr(0, path.rfind('/') + 1);
      continue;
    }
    const size_t n = std::min(p.size(), path.size());
    size_t keep = 0;
    for (size_t k = 0; k < n && p[k] == path[k]; ++k) {
      if (p[k] == '/')
        keep = k + 1;
    }
    p.resize(keep);
  }
  return p;
}

int32_t collect(const Settings& settings) {
  SearchState& s = searchState;
  Reporter& r = s.reporter;
  resetSearchState();
  if (settings.showSettings)
    r.writeLine(settingsDump(settings));
  // The ring keeps 64 lines, so a window can hold at most 63.
  if (settings.matchLines >= 64)
    fatalError("Too large minimal lines number");
  r.startTick = platform::tickCount();
  { FileScanner scanner(settings); }
  if (r.isCancelled())
    return kSearchCancelled;

  s.groupOrder.reserve(s.groups.size());
  for (const auto& entry : s.groups)
    s.groupOrder.push_back(&entry.second);
  std::sort(s.groupOrder.begin(), s.groupOrder.end(),
            [](const DupInfo* a, const DupInfo* b) { return groupBefore(*a, *b); });

  baseDirectory = commonBaseDirectory(s.fileList);
  r.endTick = platform::tickCount();
  r.write(runSummary(r, baseDirectory));
  if (settings.listExcludedFiles && r.excludedCount > 0) {
    r.write(excludedBlock(r.excludedCount, r.excludedList));
  }
  return kSearchOk;
}

int32_t report() {
  const std::vector<const DupInfo*>& groups = searchState.groupOrder;
  const Settings& cfg = currentSettings;
  const bool quotes = cfg.reportStyle != kStyleCompiler && cfg.reportLines >= 1;
  ExcerptReadAhead excerpts(groups, quotes ? helperThreads(cfg) : 0);
  for (size_t i = 0; i < groups.size(); ++i) {
    if (searchState.reporter.isCancelled())
      break;
    writeGroup(*groups[i], excerpts.take(i));
  }
  return kSearchOk;
}

}  // namespace

int32_t runSearch(const Settings& settings, int32_t phase) {
  try {
    return phase == kPhaseCollect ? collect(settings) : report();
  } catch (const std::bad_alloc&) {
    resetSearchState();
    searchState.reporter.writeLine(
        "No enough memory to finish this search.\r\n"
        "Close some applications or increase page file size and try again.");
  } catch (...) {
    resetSearchState();
    searchState.reporter.writeLine("File access denied. Search cancelled.");
  }
  return kSearchFailed;
}
