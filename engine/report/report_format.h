// The report's formats. A search orders its groups once; each format is one writer over them.
//
// A writer reads nothing but the search result it is given and writes nothing but its sink, so
// the same result can be written again, in any format, to any sink. The facts about a format
// (its name, whether it is a document, whether it quotes source) are a row of the table in
// config/report_formats.h; its writer is the factory of the same row here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "config/settings.h"

struct DupInfo;
struct FileStr;
struct FileDetails;
class Reporter;
class GroupText;

// Where a report's bytes go.
class ReportSink {
 public:
  virtual ~ReportSink() = default;
  // Appends text to the report, byte for byte.
  virtual void write(std::string_view text) = 0;
};

// What a report says besides its groups, known once the collecting phase is over.
struct ReportSummary {
  const Reporter* reporter = nullptr;
  std::string baseDirectory;
  // Groups in a machine format's report (copies included), after the baseline took its share out.
  int64_t groupCount = 0;
  // Groups left out as old by the baseline.
  int64_t baselineGroups = 0;
  // Source lines covered by at least one reported place, and their share of the lines processed
  // and of those of the files excluded as copies (copiedLines), whose places count as duplicated.
  int64_t duplicatedLines = 0;
  int64_t copiedLines = 0;
  double duplicatedPercent = 0.0;
  // The percentage above which the run fails; negative when none was set.
  double threshold = -1.0;
  // The text report lists the excluded files only when asked to.
  bool listExcludedFiles = false;
};

// Places that a baseline holds no earlier place for, as (file index, line index) per group.
using NewPlaces = std::unordered_map<const DupInfo*, std::vector<std::pair<int32_t, int32_t>>>;

// A finished collecting phase as the writers see it: read-only, and valid while the search that
// made it lives and collects nothing new.
struct SearchResult {
  // The report's options, and the walk's, which tell each file's language.
  const ReportOptions& options;
  const WalkOptions& walk;
  // Every file a place can name, copies included; a place's fileIndex indexes it.
  const std::vector<FileDetails>& files;
  // The groups in report order without the copy groups (the text report lists copies among the
  // excluded files), and with them merged in (the documents).
  const std::vector<const DupInfo*>& groups;
  const std::vector<const DupInfo*>& groupsWithCopies;
  // The counters and lists of the run.
  const Reporter& counters;
  const ReportSummary& summary;
  const std::string& baseDirectory;
  const NewPlaces& newPlaces;
  // Whether a baseline was applied, so that places are new or old.
  bool baselineApplied;
  // Each group's normalized text, read again on demand.
  GroupText& groupText;

  // The groups a format reports, in order.
  const std::vector<const DupInfo*>& groupsFor(uint8_t format) const;
  // The full path of the file a place lies in.
  const std::string& pathOf(const FileStr& place) const;
  // True when a baseline was applied and holds no earlier place for place p of the group.
  bool isNewPlace(const DupInfo& group, const FileStr& p) const;
};

class ReportFormat {
 public:
  virtual ~ReportFormat() = default;
  // Called once, after the collecting phase.
  virtual void writeSummary(const ReportSummary& summary) = 0;
  // Called for each group, in report order, with the source lines the format quotes for it
  // (groupExcerpt(); empty for the formats that quote none).
  virtual void writeGroup(const DupInfo& group, const std::string& excerpt) = 0;
  // Called after the last group, so that a document can be closed.
  virtual void finish() {}

  // Gives the writer its result and sink; makeReportFormat does it before the first call.
  void bind(const SearchResult& result, ReportSink& sink) {
    result_ = &result;
    sink_ = &sink;
  }

 protected:
  const SearchResult& result() const { return *result_; }
  void write(std::string_view text) { sink_->write(text); }

 private:
  const SearchResult* result_ = nullptr;
  ReportSink* sink_ = nullptr;
};

// The writer for a report format (kFormat...; the text report for an id of no format), bound to
// the result and the sink.
std::unique_ptr<ReportFormat> makeReportFormat(uint8_t format, const SearchResult& result,
                                               ReportSink& sink);

// The text report's writer, unbound.
std::unique_ptr<ReportFormat> makeTextReport();

// A group's content key as 16 lower-case hex digits: the key reports, fingerprints and baselines
// share.
std::string groupKeyText(const DupInfo& group);

// "exact", "copy", "renamed" or "near-miss".
const char* groupKindName(const DupInfo& group);
// Renamed and near-miss groups: their places are alike but not equal line for line.
bool groupHasDifferences(const DupInfo& group);
// For each place of sortedPlaces(group), in that order, the source lines in it that differ from
// the other places (empty lists for exact groups and copies).
std::vector<std::vector<int32_t>> sortedDifferingLines(const DupInfo& group);
// The lines that differ in the group's longest place (the one a report quotes).
std::vector<int32_t> longestDifferingLines(const DupInfo& group);
// "12, 15, 16": line numbers as reports list them.
std::string lineListText(const std::vector<int32_t>& lines);
// The text report's line for a renamed or near-miss group, without line end ("Near-miss copy:
// lines 12, 15 differ"); empty for the other kinds, whose reports keep their bytes.
std::string groupKindLine(const DupInfo& group);
// The group's size in lines: its longest place's span, or for copies their normalized lines.
int32_t groupLines(const DupInfo& group);

// The group's places in the order reports list them: by file as the walk met them, then by line.
std::vector<FileStr> sortedPlaces(const DupInfo& group);
// The last source line of a place as reports give it.
int64_t lastLine(const FileStr& place);
// The last source line a place covers; a place of no line covers its first.
int64_t lastCoveredLine(const FileStr& place);

// The source lines covered by at least one place of the groups, each line counted once.
int64_t coveredLines(const std::vector<const DupInfo*>& groups);

// The duplicated lines as a percentage of the lines processed; 0 when no line was processed.
double duplicatedPercent(int64_t duplicatedLines, int64_t linesProcessed);
