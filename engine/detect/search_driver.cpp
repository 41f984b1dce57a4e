#include "engine/detect/search_driver.h"

#include <algorithm>
#include <memory>
#include <new>
#include <unordered_set>

#include "engine/collect/file_scanner.h"
#include "engine/detect/search_state.h"
#include "engine/normalize/read_ahead.h"
#include "engine/report/baseline.h"
#include "engine/report/excerpt_read_ahead.h"
#include "engine/report/fatal_error.h"
#include "engine/report/report_format.h"
#include "engine/report/report_writer.h"
#include "engine/report/run_summary.h"
#include "platform/clock.h"

namespace {

// The writer of the report in progress: made when collecting ends, used by the reporting phase.
std::unique_ptr<ReportFormat> activeFormat;
// What the last collecting phase found, kept so that its report can be written again in another
// format; complete only once the reporting phase ran to its end.
ReportSummary lastSummary;
bool lastReportComplete = false;

// Collects report text in a string.
class StringTarget : public ReportTarget {
 public:
  void write(std::string_view text) override { this->text.append(text); }
  std::string text;
};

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

// Takes the groups whose keys the baseline holds out of the report order and their fragments out
// of the count; returns how many groups went.
int64_t applyBaseline(const std::unordered_set<uint64_t>& keys) {
  SearchState& s = searchState;
  const auto known = [&](const DupInfo* g) {
    if (!keys.contains(g->fullKey()))
      return false;
    s.reporter.fragmentsFound -= g->fragments;
    return true;
  };
  return static_cast<int64_t>(std::erase_if(s.groupOrder, known));
}

int32_t collect(const Settings& settings) {
  SearchState& s = searchState;
  Reporter& r = s.reporter;
  resetSearchState();
  lastReportComplete = false;
  activeFormat = makeReportFormat(settings.reportFormat);
  // The other formats are documents of their own: the text dump would only break them.
  if (settings.showSettings && settings.reportFormat == kFormatText)
    r.writeLine(settingsDump(settings));
  // The ring keeps 64 lines, so a window can hold at most 63.
  if (settings.matchLines >= 64)
    fatalError("Too large minimal lines number");
  // Read before the walk: a search whose baseline is unusable would end in a report that looks
  // clean only because nothing was compared with it.
  std::unordered_set<uint64_t> baseline;
  std::string reason;
  if (!settings.baselineFile.empty() && !loadBaseline(settings.baselineFile, baseline, reason)) {
    fatalError("Can't use baseline file \"%s\": %s\n", settings.baselineFile.c_str(),
               reason.c_str());
  }
  r.startTick = platform::tickCount();
  { FileScanner scanner(settings); }
  if (r.isCancelled())
    return kSearchCancelled;

  s.groupOrder.reserve(s.groups.size());
  for (const auto& entry : s.groups)
    s.groupOrder.push_back(&entry.second);
  std::sort(s.groupOrder.begin(), s.groupOrder.end(),
            [](const DupInfo* a, const DupInfo* b) { return groupBefore(*a, *b); });

  ReportSummary summary;
  summary.baselineGroups = applyBaseline(baseline);
  s.duplicatedLines = coveredLines(s.groupOrder);

  baseDirectory = commonBaseDirectory(s.fileList);
  r.endTick = platform::tickCount();
  summary.reporter = &r;
  summary.baseDirectory = baseDirectory;
  summary.groupCount = static_cast<int64_t>(s.groupOrder.size());
  summary.duplicatedLines = s.duplicatedLines;
  summary.duplicatedPercent = duplicatedPercent(s.duplicatedLines, r.linesCollected);
  summary.threshold = settings.threshold;
  summary.listExcludedFiles = settings.listExcludedFiles != 0;
  activeFormat->writeSummary(summary);
  lastSummary = summary;
  return kSearchOk;
}

int32_t report() {
  const std::vector<const DupInfo*>& groups = searchState.groupOrder;
  const Settings& cfg = currentSettings;
  // Only the text report quotes source lines.
  const bool quotes =
      cfg.reportFormat == kFormatText && cfg.reportStyle != kStyleCompiler && cfg.reportLines >= 1;
  ExcerptReadAhead excerpts(groups, quotes ? helperThreads(cfg) : 0);
  for (size_t i = 0; i < groups.size(); ++i) {
    // A cancelled report stays unfinished: a closed document would pass for a whole one.
    if (searchState.reporter.isCancelled())
      return kSearchOk;
    activeFormat->writeGroup(*groups[i], quotes ? excerpts.take(i) : std::string());
  }
  activeFormat->finish();
  lastReportComplete = true;
  return kSearchOk;
}

}  // namespace

bool thresholdExceeded(const Settings& settings) {
  return settings.threshold >= 0 &&
         duplicatedPercent(searchState.duplicatedLines, searchState.reporter.linesCollected) >
             settings.threshold;
}

std::string lastReportAs(uint8_t format) {
  if (!lastReportComplete)
    return {};
  Reporter& r = searchState.reporter;
  StringTarget text;
  // The front end's target comes back however the writing ends.
  struct Swap {
    Reporter& r;
    ReportTarget* shown;
    ~Swap() { r.target = shown; }
  } swap{r, r.target};
  r.target = &text;
  const std::unique_ptr<ReportFormat> writer = makeReportFormat(format);
  writer->writeSummary(lastSummary);
  for (const DupInfo* group : searchState.groupOrder)
    writer->writeGroup(*group, format == kFormatText ? groupExcerpt(*group) : std::string());
  writer->finish();
  return std::move(text.text);
}

namespace {

// The text report ends with the message; a JSON or SARIF document would only be broken by it, so
// with those formats the user is told outside the report, on one line.
void reportFailure(const Settings& settings, const std::string& message) {
  Reporter& r = searchState.reporter;
  if (settings.reportFormat == kFormatText) {
    r.writeLine(message);
    return;
  }
  std::string line = message;
  for (size_t at = line.find("\r\n"); at != std::string::npos; at = line.find("\r\n", at))
    line.replace(at, 2, " ");
  r.warn(line);
}

}  // namespace

int32_t runSearch(const Settings& settings, int32_t phase) {
  try {
    return phase == kPhaseCollect ? collect(settings) : report();
  } catch (const std::bad_alloc&) {
    lastReportComplete = false;
    resetSearchState();
    reportFailure(settings,
                  "No enough memory to finish this search.\r\n"
                  "Close some applications or increase page file size and try again.");
  } catch (...) {
    lastReportComplete = false;
    resetSearchState();
    reportFailure(settings, "File access denied. Search cancelled.");
  }
  return kSearchFailed;
}
