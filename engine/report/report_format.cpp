#include "engine/report/report_format.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <utility>

#include "config/settings.h"
#include "engine/detect/dup_info.h"
#include "engine/detect/search_state.h"
#include "engine/report/codeclimate_report.h"
#include "engine/report/gcc_report.h"
#include "engine/report/html_report.h"
#include "engine/report/json_report.h"
#include "engine/report/markdown_report.h"
#include "engine/report/report_writer.h"
#include "engine/report/run_summary.h"
#include "engine/report/sarif_report.h"

namespace {

// The report as it always was: the run summary and excluded files after collecting, then each
// group in the style the settings choose.
class TextReport : public ReportFormat {
 public:
  void writeSummary(const ReportSummary& s) override {
    Reporter& r = searchState.reporter;
    std::string extra;
    // Only a run that gates on the figure shows it, so that every other report keeps its bytes.
    if (s.threshold >= 0)
      extra = duplicationLine(s.duplicatedLines, s.reporter->linesCollected + s.copiedLines,
                              s.threshold);
    r.write(runSummary(*s.reporter, s.baseDirectory, extra));
    if (s.listExcludedFiles && s.reporter->excludedCount > 0)
      r.write(excludedBlock(s.reporter->excludedCount, s.reporter->excludedList));
  }

  void writeGroup(const DupInfo& group, const std::string& excerpt) override {
    ::writeGroup(group, excerpt);
  }
};

}  // namespace

std::unique_ptr<ReportFormat> makeReportFormat(uint8_t format) {
  switch (format) {
    case kFormatJson:
      return makeJsonReport();
    case kFormatSarif:
      return makeSarifReport();
    case kFormatGcc:
      return makeGccReport();
    case kFormatHtml:
      return makeHtmlReport();
    case kFormatMarkdown:
      return makeMarkdownReport();
    case kFormatCodeClimate:
      return makeCodeClimateReport();
    default:
      return std::make_unique<TextReport>();
  }
}

std::string groupKeyText(const DupInfo& group) {
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, group.fullKey());
  return text;
}

const char* groupKindName(const DupInfo& group) {
  return group.kind == kGroupCopy ? "copy" : "exact";
}

int32_t groupLines(const DupInfo& group) {
  return group.kind == kGroupCopy ? group.normalizedLines : group.longest.lineSpan;
}

bool isNewPlace(const DupInfo& group, const FileStr& p) {
  const auto it = searchState.newPlaces.find(&group);
  if (it == searchState.newPlaces.end())
    return false;
  return std::find(it->second.begin(), it->second.end(),
                   std::make_pair(p.fileIndex, p.lineIndex)) != it->second.end();
}

bool baselineApplied() {
  return searchState.baselineApplied;
}

int64_t coveredLines(const std::vector<const DupInfo*>& groups) {
  // (file index, first line, last line) of every place; sorted, overlapping runs merge.
  std::vector<std::pair<int64_t, int64_t>> spans;
  for (const DupInfo* g : groups) {
    for (const FileStr& p : g->places) {
      const int64_t first =
          static_cast<int64_t>(p.fileIndex) << 32 | static_cast<uint32_t>(p.lineNo);
      spans.emplace_back(first, first + std::max(p.lineSpan, 1) - 1);
    }
  }
  std::sort(spans.begin(), spans.end());
  int64_t total = 0;
  int64_t end = -1;
  for (const auto& [first, last] : spans) {
    // Line numbers never reach 2^32, so the file index in the high bits keeps files apart.
    if (last <= end)
      continue;
    total += last - std::max(first, end + 1) + 1;
    end = last;
  }
  return total;
}

double duplicatedPercent(int64_t duplicatedLines, int64_t linesProcessed) {
  if (linesProcessed <= 0)
    return 0.0;
  return static_cast<double>(duplicatedLines) * 100.0 / static_cast<double>(linesProcessed);
}
