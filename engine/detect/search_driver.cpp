#include "engine/detect/search_driver.h"

#include <algorithm>
#include <functional>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "config/report_formats.h"
#include "engine/collect/file_scanner.h"
#include "engine/detect/near_miss.h"
#include "engine/detect/renamed_groups.h"
#include "engine/detect/window_matcher.h"
#include "engine/normalize/read_ahead.h"
#include "engine/report/baseline.h"
#include "engine/report/changed_lines.h"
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

// Sends report text to the reporter's target.
class ReporterSink : public ReportSink {
 public:
  explicit ReporterSink(Reporter& reporter) : reporter(reporter) {}
  void write(std::string_view text) override { reporter.write(text); }
  Reporter& reporter;
};

// The text report ends with the message; a JSON or SARIF document would only be broken by it, so
// with those formats the user is told outside the report, on one line.
void reportFailure(const Settings& settings, Reporter& r, const std::string& message) {
  if (!reportFormatInfo(settings.reportFormat).document) {
    r.writeLine(message);
    return;
  }
  std::string line = message;
  for (size_t at = line.find("\r\n"); at != std::string::npos; at = line.find("\r\n", at))
    line.replace(at, 2, " ");
  r.warn(line);
}

}  // namespace

// What one collecting phase found, as the writers read it, and the writer of the report in
// progress.
struct Search::Run {
  Run(const Settings& settings, SearchState& s)
      : groupText(settings, s.fileList),
        result{settings, settings,        s.fileList,  s.groupOrder, s.resultOrder, s.reporter,
               summary,  s.baseDirectory, s.newPlaces, false,        groupText},
        sink(s.reporter) {}

  GroupText groupText;
  ReportSummary summary;
  SearchResult result;
  ReporterSink sink;
  std::unique_ptr<ReportFormat> writer;
  bool collected = false;
  // The report phase ran to its end.
  bool complete = false;
};

Search::Search(const Settings& settings, ReportTarget& host) : settings_(settings) {
  state_.reporter.target = &host;
  state_.reporter.resetRunState();
}

Search::~Search() = default;

void Search::setGates(std::shared_ptr<const Baseline> baseline,
                      std::shared_ptr<const ChangedLines> changed) {
  gateBaseline_ = std::move(baseline);
  gateChanges_ = std::move(changed);
}

// Takes the groups for which drop() is true out of both report orders, and the fragments of the
// exact ones out of the count; returns how many groups went.
int64_t Search::dropGroups(const std::function<bool(const DupInfo&)>& drop) {
  SearchState& s = state_;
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
int64_t Search::applyBaseline(const Baseline& baseline) {
  SearchState& s = state_;
  s.baselineApplied = true;
  return dropGroups([&](const DupInfo& g) {
    const std::vector<uint32_t> lines =
        baseline.needsLines() ? run_->groupText.lineHashes(g) : std::vector<uint32_t>();
    const BaselineGroup* closest = nullptr;
    if (baseline.isOld(lines, g.fullKey(), g.places.size(), closest))
      return true;
    // The places of the closest old group's files, one each, are old; the rest are new.
    std::unordered_map<std::string, int> oldPlaces;
    if (closest != nullptr) {
      for (const std::string& path : closest->paths)
        ++oldPlaces[canonicalPath(path)];
    }
    const std::vector<FileStr> places = sortedPlaces(g);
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

// Leaves out the groups whose first place holds fewer than `minTokens` tokens (a run of braces is
// no clone), with their fragments, as a baseline leaves out old groups. Copies are whole files,
// not runs of lines, and stay.
void Search::dropSmallGroups(int32_t minTokens) {
  SearchState& s = state_;
  // Without placeholders the walk kept no tokens, so the files are read again.
  const std::vector<int64_t> tokens = run_->groupText.tokenCounts(s.groupOrder);
  std::unordered_set<const DupInfo*> small;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i] < minTokens)
      small.insert(s.groupOrder[i]);
  }
  if (!small.empty())
    dropGroups([&](const DupInfo& g) { return small.contains(&g); });
}

// Marks the renamed groups, joins near misses and puts the groups in report order. With
// placeholders the walk kept each line's tokens, so the groups under the token floor leave here,
// before the others are marked and sorted: most groups in that mode are small. With gaps the
// joins are planned first, so that the floor weighs each group as joined, and only the parts of
// the joined groups that stay are marked.
void Search::orderGroups() {
  SearchState& s = state_;
  const Settings& settings = settings_;
  const bool kept = usesPlaceholders(settings);
  const int32_t minTokens = kept ? effectiveMinTokens(settings) : 0;
  const unsigned threads = helperThreads(settings) + 1;
  std::vector<DupInfo*> groups;
  if (settings.maxGap > 0) {
    NearMissJoins joins(s.groups, s.windowIndex, settings.matchLines, settings.maxGap);
    if (minTokens > 0) {
      const std::vector<int64_t> tokens = keptTokenCounts(
          s, joins.size(), [&](size_t i) { return joins.firstPlace(i); }, threads);
      joins.dropIf([&](size_t i) {
        if (tokens[i] >= minTokens)
          return false;
        s.reporter.fragmentsFound -= joins.fragments(i);
        return true;
      });
    }
    markRenamedGroups(settings, s, joins.parts());
    groups = joins.join();
  } else {
    groups.reserve(s.groups.size());
    for (auto& entry : s.groups)
      groups.push_back(&entry.second);
    // Leaves out the groups whose first place holds fewer than minTokens tokens, with their
    // fragments, as dropSmallGroups does.
    if (minTokens > 0) {
      const std::vector<int64_t> tokens = keptTokenCounts(s, groups, threads);
      size_t to = 0;
      for (size_t i = 0; i < groups.size(); ++i) {
        if (tokens[i] < minTokens)
          s.reporter.fragmentsFound -= groups[i]->fragments;
        else
          groups[to++] = groups[i];
      }
      groups.resize(to);
    }
    markRenamedGroups(settings, s, groups);
  }
  std::vector<ExactLines>().swap(s.exactLines);
  s.groupOrder.assign(groups.begin(), groups.end());
  std::vector<DupInfo*>().swap(groups);
  std::sort(s.groupOrder.begin(), s.groupOrder.end(),
            [](const DupInfo* a, const DupInfo* b) { return groupBefore(*a, *b); });
}

// Each set of identical files becomes one group of kind copy, its places the whole files: the
// earlier file, and each copy, which joins the end of the file list so that a place can name it.
// Files with no counted line hold no code and make no group.
void Search::buildCopyGroups() {
  SearchState& s = state_;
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

Status Search::collectPhase() {
  SearchState& s = state_;
  Reporter& r = s.reporter;
  const Settings& settings = settings_;
  run_ = std::make_unique<Run>(settings, s);
  const ReportFormatInfo& format = reportFormatInfo(settings.reportFormat);
  run_->writer = makeReportFormat(format.id, run_->result, run_->sink);
  // The documents stand alone: the text dump would only break them.
  if (settings.showSettings && !format.document)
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
  {
    // Files are matched as the walk accepts them, on other threads when there are any; grouping
    // ends when the matcher has finished.
    WindowMatcher matcher(settings, s);
    { FileScanner scanner(settings, s); }
    matcher.finish();
  }
  if (r.isCancelled())
    return Status::cancelled();
  orderGroups();

  // Before the copies join the file list: the base directory is that of the files searched.
  s.baseDirectory = commonBaseDirectory(s.fileList);
  buildCopyGroups();
  // With placeholders orderGroups() left the small groups out already.
  if (const int32_t minTokens = effectiveMinTokens(settings);
      minTokens > 0 && !usesPlaceholders(settings)) {
    dropSmallGroups(minTokens);
  }

  // A format may record each group's text, and a baseline that recorded its own compares it.
  if (format.recordsGroupText || baseline.needsLines() ||
      (gateBaseline_ && gateBaseline_->needsLines())) {
    run_->groupText.prepare(s.resultOrder);
  }

  ReportSummary& summary = run_->summary;
  if (gateChanges_) {
    const ChangedLines& changed = *gateChanges_;
    dropGroups([&](const DupInfo& g) {
      return std::none_of(g.places.begin(), g.places.end(), [&](const FileStr& p) {
        return changed.touches(s.fileList[p.fileIndex].path, p.lineNo, lastCoveredLine(p));
      });
    });
  }
  if (!baseline.empty())
    summary.baselineGroups += applyBaseline(baseline);
  if (gateBaseline_)
    summary.baselineGroups += applyBaseline(*gateBaseline_);
  s.duplicatedLines = coveredLines(s.resultOrder);

  r.endTick = platform::tickCount();
  summary.reporter = &r;
  summary.baseDirectory = s.baseDirectory;
  summary.groupCount = static_cast<int64_t>(s.resultOrder.size());
  summary.duplicatedLines = s.duplicatedLines;
  summary.copiedLines = s.copiedLines;
  summary.duplicatedPercent =
      duplicatedPercent(s.duplicatedLines, r.linesCollected + s.copiedLines);
  summary.threshold = settings.threshold;
  summary.listExcludedFiles = settings.listExcludedFiles != 0;
  run_->result.baselineApplied = s.baselineApplied;
  run_->collected = true;
  run_->writer->writeSummary(summary);
  return Status::ok();
}

Status Search::reportPhase() {
  const Settings& cfg = settings_;
  const std::vector<const DupInfo*>& groups = run_->result.groupsFor(cfg.reportFormat);
  const bool quotes = reportFormatInfo(cfg.reportFormat).quotesSource &&
                      cfg.reportStyle != kStyleCompiler && cfg.reportLines >= 1;
  const std::vector<FileDetails>& files = state_.fileList;
  ExcerptReadAhead excerpts(
      groups, [&](const DupInfo& g) { return groupExcerpt(cfg, cfg, files, g); },
      quotes ? helperThreads(cfg) : 0);
  for (size_t i = 0; i < groups.size(); ++i) {
    // A cancelled report stays unfinished: a closed document would pass for a whole one.
    if (state_.reporter.isCancelled())
      return Status::ok();
    run_->writer->writeGroup(*groups[i], quotes ? excerpts.take(i) : std::string());
  }
  run_->writer->finish();
  run_->complete = true;
  return Status::ok();
}

Status Search::failure(const char* message) {
  run_.reset();
  state_.clear();
  reportFailure(settings_, state_.reporter, message);
  return Status::failed(message);
}

Status Search::guarded(Status (Search::*phase)()) {
  try {
    return (this->*phase)();
  } catch (const FatalError& e) {
    run_.reset();
    return Status::fatal(e.what(), e.reason());
  } catch (const std::bad_alloc&) {
    return failure(
        "No enough memory to finish this search.\r\n"
        "Close some applications or increase page file size and try again.");
  } catch (...) {
    return failure("File access denied. Search cancelled.");
  }
}

Status Search::collect() {
  return guarded(&Search::collectPhase);
}

Status Search::report() {
  if (!run_ || !run_->collected)
    return Status::failed("No search result to report.");
  return guarded(&Search::reportPhase);
}

Status Search::run() {
  Status status = collect();
  if (!status.isOk())
    return status;
  state_.reporter.refreshStatus("Reporting...");
  return report();
}

const SearchResult* Search::result() const {
  return run_ && run_->collected ? &run_->result : nullptr;
}

bool Search::reportAs(uint8_t format, ReportSink& sink) {
  if (!run_ || !run_->complete)
    return false;
  const ReportFormatInfo& info = reportFormatInfo(format);
  const std::unique_ptr<ReportFormat> writer = makeReportFormat(info.id, run_->result, sink);
  writer->writeSummary(run_->summary);
  for (const DupInfo* group : run_->result.groupsFor(info.id)) {
    writer->writeGroup(*group, info.quotesSource
                                   ? groupExcerpt(settings_, settings_, state_.fileList, *group)
                                   : std::string());
  }
  writer->finish();
  return true;
}

bool Search::thresholdExceeded() const {
  return settings_.threshold >= 0 &&
         duplicatedPercent(state_.duplicatedLines, state_.reporter.linesCollected +
                                                       state_.copiedLines) > settings_.threshold;
}
