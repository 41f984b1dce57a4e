#include "engine/detect/search_driver.h"

#include <algorithm>
#include <memory>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "engine/collect/file_scanner.h"
#include "engine/detect/search_state.h"
#include "engine/normalize/read_ahead.h"
#include "engine/report/baseline.h"
#include "engine/report/changed_lines.h"
#include "engine/report/excerpt_read_ahead.h"
#include "engine/report/fatal_error.h"
#include "engine/report/group_text.h"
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

// Takes the groups for which drop() is true out of both report orders, and the fragments of the
// exact ones out of the count; returns how many groups went.
template <typename Drop>
int64_t dropGroups(Drop drop) {
  SearchState& s = searchState;
  std::unordered_set<const DupInfo*> gone;
  for (const DupInfo* g : s.resultOrder) {
    if (!drop(*g))
      continue;
    gone.insert(g);
    s.reporter.fragmentsFound -= g->fragments;
  }
  std::erase_if(s.groupOrder, [&](const DupInfo* g) { return gone.contains(g); });
  std::erase_if(s.resultOrder, [&](const DupInfo* g) { return gone.contains(g); });
  return static_cast<int64_t>(gone.size());
}

// Leaves out the groups the baseline holds; of the others, records which places it does not
// account for. Returns how many groups went.
int64_t applyBaseline(const Baseline& baseline) {
  SearchState& s = searchState;
  s.baselineApplied = true;
  return dropGroups([&](const DupInfo& g) {
    const std::vector<uint32_t> lines =
        baseline.needsLines() ? groupLineHashes(g) : std::vector<uint32_t>();
    const BaselineGroup* closest = nullptr;
    if (baseline.isOld(lines, g.fullKey(), g.places.size(), closest))
      return true;
    // The places of the closest old group's files, one each, are old; the rest are new.
    std::unordered_map<std::string, int> oldPlaces;
    if (closest != nullptr) {
      for (const std::string& path : closest->paths)
        ++oldPlaces[canonicalPath(path)];
    }
    std::vector<FileStr> places = g.places;
    std::sort(places.begin(), places.end());
    // With a baseline file and one from a revision, the later one says which places are new.
    auto& fresh = s.newPlaces[&g];
    fresh.clear();
    for (const FileStr& p : places) {
      int& left = oldPlaces[canonicalPath(s.fileList[p.fileIndex].path)];
      if (left > 0)
        --left;
      else
        fresh.emplace_back(p.fileIndex, p.lineIndex);
    }
    return false;
  });
}

// Each set of identical files becomes one group of kind copy, its places the whole files: the
// earlier file, and each copy, which joins the end of the file list so that a place can name it.
// Files with no counted line hold no code and make no group.
void buildCopyGroups() {
  SearchState& s = searchState;
  std::unordered_map<int32_t, size_t> groupOf;
  std::vector<DupInfo> groups;
  const auto wholeFile = [](const FileDetails& f, int32_t index) {
    FileStr p;
    p.key = f.fileHash;
    p.key2 = f.fileHash2;
    p.fileIndex = index;
    p.lineIndex = 0;
    p.filePos = 0;
    p.lineNo = 1;
    p.lineSpan = std::max<int32_t>(static_cast<int32_t>(f.lineCount), 1);
    return p;
  };
  for (const SearchState::CopiedFile& copy : s.copiedFiles) {
    if (copy.countedLines == 0)
      continue;
    const FileDetails& original = s.fileList[copy.original];
    auto [it, added] = groupOf.try_emplace(copy.original, groups.size());
    if (added) {
      DupInfo g;
      g.kind = kGroupCopy;
      g.key = original.fileHash;
      g.key2 = original.fileHash2;
      g.normalizedLines = copy.countedLines;
      g.longest = wholeFile(original, copy.original);
      g.places.push_back(g.longest);
      groups.push_back(std::move(g));
    }
    FileDetails details;
    details.fileHash = original.fileHash;
    details.fileHash2 = original.fileHash2;
    details.lineCount = static_cast<uint32_t>(copy.lastLineNo);
    details.path = copy.path;
    details.name = copy.path.substr(copy.path.rfind('/') + 1);
    s.fileList.push_back(std::move(details));
    const int32_t index = static_cast<int32_t>(s.fileList.size() - 1);
    groups[it->second].places.push_back(wholeFile(s.fileList.back(), index));
    s.copiedLines += copy.lastLineNo;
  }
  std::sort(groups.begin(), groups.end(), groupBefore);
  s.copyGroups = std::move(groups);
  std::vector<const DupInfo*> copies;
  for (const DupInfo& g : s.copyGroups)
    copies.push_back(&g);
  s.resultOrder.resize(s.groupOrder.size() + copies.size());
  std::merge(s.groupOrder.begin(), s.groupOrder.end(), copies.begin(), copies.end(),
             s.resultOrder.begin(),
             [](const DupInfo* a, const DupInfo* b) { return groupBefore(*a, *b); });
}

// Gates a front end sets beside the settings; see setRunGates.
std::shared_ptr<const Baseline> gateBaseline;
std::shared_ptr<const ChangedLines> gateChanges;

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
  Baseline baseline;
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

  // Before the copies join the file list: the base directory is that of the files searched.
  baseDirectory = commonBaseDirectory(s.fileList);
  buildCopyGroups();

  // The JSON report records each group's text, and a baseline that recorded its own compares it.
  if (settings.reportFormat == kFormatJson || baseline.needsLines() ||
      (gateBaseline && gateBaseline->needsLines())) {
    prepareGroupText(s.resultOrder);
  }

  ReportSummary summary;
  if (gateChanges) {
    const ChangedLines& changed = *gateChanges;
    dropGroups([&](const DupInfo& g) {
      return std::none_of(g.places.begin(), g.places.end(), [&](const FileStr& p) {
        return changed.touches(s.fileList[p.fileIndex].path, p.lineNo,
                               p.lineNo + std::max(p.lineSpan, 1) - 1);
      });
    });
  }
  if (!baseline.empty())
    summary.baselineGroups += applyBaseline(baseline);
  if (gateBaseline)
    summary.baselineGroups += applyBaseline(*gateBaseline);
  s.duplicatedLines = coveredLines(s.resultOrder);

  r.endTick = platform::tickCount();
  summary.reporter = &r;
  summary.baseDirectory = baseDirectory;
  summary.groupCount = static_cast<int64_t>(s.resultOrder.size());
  summary.duplicatedLines = s.duplicatedLines;
  summary.copiedLines = s.copiedLines;
  summary.duplicatedPercent =
      duplicatedPercent(s.duplicatedLines, r.linesCollected + s.copiedLines);
  summary.threshold = settings.threshold;
  summary.listExcludedFiles = settings.listExcludedFiles != 0;
  activeFormat->writeSummary(summary);
  lastSummary = summary;
  return kSearchOk;
}

int32_t report() {
  const Settings& cfg = currentSettings;
  // The text report keeps listing copies among the excluded files only.
  const std::vector<const DupInfo*>& groups =
      cfg.reportFormat == kFormatText ? searchState.groupOrder : searchState.resultOrder;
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

void setRunGates(std::shared_ptr<const Baseline> baseline,
                 std::shared_ptr<const ChangedLines> changed) {
  gateBaseline = std::move(baseline);
  gateChanges = std::move(changed);
}

bool thresholdExceeded(const Settings& settings) {
  return settings.threshold >= 0 &&
         duplicatedPercent(searchState.duplicatedLines,
                           searchState.reporter.linesCollected + searchState.copiedLines) >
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
  for (const DupInfo* group :
       format == kFormatText ? searchState.groupOrder : searchState.resultOrder)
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
