#include "console/console_run.h"

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "config/report_formats.h"
#include "console/dump_mode.h"
#include "engine/detect/search_driver.h"
#include "engine/report/baseline.h"
#include "engine/report/changed_lines.h"
#include "engine/report/git_revision.h"
#include "engine/report/group_text.h"
#include "engine/report/report_format.h"

namespace {

// A gate that cannot be set up ends the run before any search, as a bad gate option does.
constexpr int kGateError = 2;

// Report text and warnings of the search over a revision go nowhere: only its groups are wanted.
class QuietTarget : public ReportTarget {
 public:
  void write(std::string_view) override {}
};

// A private folder below the system's temporary folder, removed with its contents at the end.
class TempFolder {
 public:
  TempFolder() {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "fmat-rev-XXXXXX").string();
    if (ec || mkdtemp(pattern.data()) == nullptr)
      return;
    // Resolved, so that every path the walk builds below it begins with exactly this text.
    path = canonicalPath(pattern) + "/";
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path.empty())
      std::filesystem::remove_all(path, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Ends in '/'; empty when the folder could not be made.
  std::string path;
};

// The same search over the revision's tree, written to a private folder from the object
// database, gives the baseline: each of its groups with its text and its places' files as they
// lie in the work tree. The work tree itself is not touched.
bool baselineFromRevision(const Settings& settings, ReportTarget& r, Status& fatal,
                          std::shared_ptr<const Baseline>& baseline) {
  GitRevision revision;
  std::string error;
  if (!revision.open(settings.searchPaths, settings.baselineFrom, "--baseline-from", error)) {
    r.warn(error);
    return false;
  }
  // Files moved since the revision keep their old places in the baseline, under their new names.
  ChangedLines changes;
  if (!revision.changedLines(changes, error)) {
    r.warn(error);
    return false;
  }
  TempFolder folder;
  if (folder.path.empty()) {
    r.warn("--baseline-from: can't make a temporary folder");
    return false;
  }
  Settings old = settings;
  if (!revision.writeTree(folder.path, settings.recurse != 0, settings.gitignore != 0,
                          old.searchPaths, error)) {
    r.warn("--baseline-from: " + error);
    return false;
  }
  old.baselineFile.clear();
  old.baselineFrom.clear();
  old.changedSince.clear();
  old.threshold = -1.0;
  old.showSettings = 0;
  old.reportFormat = kFormatJson;
  QuietTarget quiet;
  Search search(old, quiet);
  const Status result = search.collect();
  if (result.isFatal()) {
    fatal = result;
    return false;
  }
  if (!result.isOk()) {
    r.warn("--baseline-from: the search over revision \"" + settings.baselineFrom +
           "\" did not finish");
    return false;
  }
  const SearchResult& found = *search.result();
  auto groups = std::make_shared<Baseline>();
  for (const DupInfo* g : found.groupsWithCopies) {
    BaselineGroup group;
    group.key = g->fullKey();
    group.lines = found.groupText.lineHashes(*g);
    group.hasLines = true;
    for (const FileStr& p : g->places) {
      const std::string& path = found.pathOf(p);
      const std::string then = revision.workTree() + path.substr(folder.path.size());
      const auto moved = changes.renamed.find(then);
      group.paths.push_back(moved == changes.renamed.end() ? then : moved->second);
    }
    groups->add(std::move(group));
  }
  baseline = std::move(groups);
  return true;
}

bool changedSinceRevision(const Settings& settings, ReportTarget& target,
                          std::shared_ptr<const ChangedLines>& changed) {
  GitRevision revision;
  std::string error;
  auto lines = std::make_shared<ChangedLines>();
  if (!revision.open(settings.searchPaths, settings.changedSince, "--changed-since", error) ||
      !revision.changedLines(*lines, error)) {
    target.warn(error);
    return false;
  }
  changed = std::move(lines);
  return true;
}

}  // namespace

ConsoleRun runConsole(const Settings& settings, bool preprocessOnly, ReportTarget& target) {
  ConsoleRun outcome;
  if (preprocessOnly) {
    dumpNormalizedText(settings, settings.searchPaths.front(), target);
    return outcome;
  }
  std::shared_ptr<const Baseline> baseline;
  std::shared_ptr<const ChangedLines> changed;
  if (!settings.changedSince.empty() && !changedSinceRevision(settings, target, changed)) {
    outcome.status = kGateError;
    return outcome;
  }
  if (!settings.baselineFrom.empty() &&
      !baselineFromRevision(settings, target, outcome.fatal, baseline)) {
    outcome.fatalInReport = false;
    outcome.status = kGateError;
    return outcome;
  }
  Search search(settings, target);
  search.setGates(baseline, changed);
  Reporter& r = search.reporter();
  // The status line counts seconds from here.
  r.refreshStatus("Collecting data...");
  const Status status = search.run();
  outcome.skipped = r.skipped;
  outcome.searchPathsWithNothing = search.state().searchPathsWithNothing;
  if (status.isFatal()) {
    outcome.fatal = status;
    return outcome;
  }
  // A search that ends early (out of memory) still exits with 0, as it always did; but a gate
  // cannot be judged on an unfinished report, a CI step must not pass on one, and a program that
  // reads a document must learn that it was cut short.
  if (!status.isOk()) {
    outcome.status =
        hasGateOption(settings) || reportFormatInfo(settings.reportFormat).document ? 1 : 0;
    return outcome;
  }
  outcome.status = search.thresholdExceeded() ? 1 : 0;
  return outcome;
}
