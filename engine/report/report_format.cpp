#include "engine/report/report_format.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <utility>

#include "config/report_formats.h"
#include "engine/detect/dup_info.h"
#include "engine/detect/search_state.h"
#include "engine/report/codeclimate_report.h"
#include "engine/report/gcc_report.h"
#include "engine/report/html_report.h"
#include "engine/report/json_report.h"
#include "engine/report/markdown_report.h"
#include "engine/report/sarif_report.h"

namespace {

using ReportFormatFactory = std::unique_ptr<ReportFormat> (*)();

// The writer of each row of the table of formats, in the same order.
const ReportFormatFactory kWriters[] = {makeTextReport,       makeJsonReport, makeSarifReport,
                                        makeGccReport,        makeHtmlReport, makeMarkdownReport,
                                        makeCodeClimateReport};

}  // namespace

std::unique_ptr<ReportFormat> makeReportFormat(uint8_t format, const SearchResult& result,
                                               ReportSink& sink) {
  static_assert(std::size(kWriters) == kReportFormatCount);
  std::unique_ptr<ReportFormat> writer = kWriters[reportFormatInfo(format).id]();
  writer->bind(result, sink);
  return writer;
}

const std::vector<const DupInfo*>& SearchResult::groupsFor(uint8_t format) const {
  return reportFormatInfo(format).document ? groupsWithCopies : groups;
}

const std::string& SearchResult::pathOf(const FileStr& place) const {
  return files[place.fileIndex].path;
}

bool SearchResult::isNewPlace(const DupInfo& group, const FileStr& p) const {
  const auto it = newPlaces.find(&group);
  if (it == newPlaces.end())
    return false;
  return std::find(it->second.begin(), it->second.end(),
                   std::make_pair(p.fileIndex, p.lineIndex)) != it->second.end();
}

std::string groupKeyText(const DupInfo& group) {
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, group.fullKey());
  return text;
}

const char* groupKindName(const DupInfo& group) {
  switch (group.kind) {
    case kGroupCopy:
      return "copy";
    case kGroupRenamed:
      return "renamed";
    case kGroupNearMiss:
      return "near-miss";
    default:
      return "exact";
  }
}

int32_t groupLines(const DupInfo& group) {
  return group.kind == kGroupCopy ? group.normalizedLines : group.longest.lineSpan;
}

std::vector<FileStr> sortedPlaces(const DupInfo& group) {
  std::vector<FileStr> places = group.places;
  std::sort(places.begin(), places.end());
  return places;
}

int64_t lastLine(const FileStr& place) {
  return static_cast<int64_t>(place.lineNo) + place.lineSpan - 1;
}

int64_t lastCoveredLine(const FileStr& place) {
  return static_cast<int64_t>(place.lineNo) + std::max(place.lineSpan, 1) - 1;
}

int64_t coveredLines(const std::vector<const DupInfo*>& groups) {
  // (file index, first line, last line) of every place; sorted, overlapping runs merge.
  std::vector<std::pair<int64_t, int64_t>> spans;
  for (const DupInfo* g : groups) {
    for (const FileStr& p : g->places) {
      const int64_t file = static_cast<int64_t>(p.fileIndex) << 32;
      spans.emplace_back(file | static_cast<uint32_t>(p.lineNo), file + lastCoveredLine(p));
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
