// A whole search: the collecting phase, then the reporting phase.
//
// A Search owns everything one search holds (its file table, window map, groups, counters and
// base directory), so any number of them may live in one process and run on their own threads.
// It talks to its front end only through the ReportTarget it is given, and never ends the
// process: every way a phase ends is a Status.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "config/settings.h"
#include "engine/detect/search_state.h"
#include "engine/detect/status.h"
#include "engine/report/group_text.h"
#include "engine/report/report_format.h"

class Baseline;
struct ChangedLines;

class Search {
 public:
  // `host` receives the report text, progress and warnings, keeps its interface alive, and may
  // be asked for the report file's identity. It must outlive the search.
  Search(const Settings& settings, ReportTarget& host);
  ~Search();
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;

  // Gates that the settings cannot carry: a baseline already read (from a git revision), on top
  // of any --baseline file, and the lines changed since a revision, outside which no group is
  // reported. Null for none. Set before collect().
  void setGates(std::shared_ptr<const Baseline> baseline,
                std::shared_ptr<const ChangedLines> changed);

  // Collects, reads and matches every file, orders the groups and writes the run summary in the
  // settings' format to the host.
  Status collect();
  // Writes the groups to the host. Only after collect() returned ok.
  Status report();
  // Both phases, the status line telling which one runs: what a front end runs for a search.
  Status run();

  // The result once collect() returned ok, else null.
  const SearchResult* result() const;
  // The whole report once more in a format (kFormat...), to `sink`; false, with nothing written,
  // when the report phase did not run to its end.
  bool reportAs(uint8_t format, ReportSink& sink);
  // After a complete report: true when a threshold is set and the source lines covered by the
  // reported groups exceed that percentage of the lines processed.
  bool thresholdExceeded() const;

  const Settings& settings() const { return settings_; }
  // The counters, the cancel flag and the status line; the front end may cancel through it.
  Reporter& reporter() { return state_.reporter; }
  const SearchState& state() const { return state_; }

 private:
  struct Run;

  Status collectPhase();
  Status reportPhase();
  // Turns what a phase threw into its Status, leaving the search with nothing to report.
  Status failure(const char* message);
  // Runs a phase, turning what it throws into its Status.
  Status guarded(Status (Search::*phase)());
  int64_t dropGroups(const std::function<bool(const DupInfo&)>& drop);
  int64_t applyBaseline(const Baseline& baseline);
  void dropSmallGroups(int32_t minTokens);
  void orderGroups();
  void buildCopyGroups();

  const Settings settings_;
  SearchState state_;
  std::shared_ptr<const Baseline> gateBaseline_;
  std::shared_ptr<const ChangedLines> gateChanges_;
  // What the collecting phase found, for the report; null before it and after a failure.
  std::unique_ptr<Run> run_;
};
