// The report's formats. A search orders its groups once; each format is one writer over them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct DupInfo;
struct FileStr;
class Reporter;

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

class ReportFormat {
 public:
  virtual ~ReportFormat() = default;
  // Called once, after the collecting phase.
  virtual void writeSummary(const ReportSummary& summary) = 0;
  // Called for each group, in report order, with the source lines the text report quotes for it
  // (groupExcerpt(); empty for the other formats, which quote none).
  virtual void writeGroup(const DupInfo& group, const std::string& excerpt) = 0;
  // Called after the last group, so that a document can be closed.
  virtual void finish() {}
};

// The writer for a report format (kFormat... of the settings); the text report for any other.
std::unique_ptr<ReportFormat> makeReportFormat(uint8_t format);

// A group's content key as 16 lower-case hex digits: the key reports, fingerprints and baselines
// share.
std::string groupKeyText(const DupInfo& group);

// "exact" or "copy".
const char* groupKindName(const DupInfo& group);
// The group's size in lines: its longest place's span, or for copies their normalized lines.
int32_t groupLines(const DupInfo& group);
// True when a baseline was applied and holds no earlier place for place p of the group.
bool isNewPlace(const DupInfo& group, const FileStr& p);
// True when a baseline was applied to the last search, so that places are new or old.
bool baselineApplied();

// The source lines covered by at least one place of the groups, each line counted once.
int64_t coveredLines(const std::vector<const DupInfo*>& groups);

// The duplicated lines as a percentage of the lines processed; 0 when no line was processed.
double duplicatedPercent(int64_t duplicatedLines, int64_t linesProcessed);
