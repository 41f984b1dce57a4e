/*
 * Chooses the writer for a report format and holds the helpers the writers share: a group's key,
 * kind name, line count and places in sorted order, its differing lines in that same order, and
 * the count of distinct duplicated lines across groups. makeReportFormat() picks a factory by the
 * format's id and binds the writer to the search result and sink before returning it.
 * sortedPlaces() and sortedDifferingLines() order places the same way, so entry i of one belongs
 * to entry i of the other.
 */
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
  // Ties the factory table to the format table's size, so a format added without a writer fails to
  // compile.
  static_assert(std::size(kWriters) == kReportFormatCount);
  std::unique_ptr<ReportFormat> writer = kWriters[reportFormatInfo(format).id]();
  writer->bind(result, sink);
  return writer;
}

const std::vector<const DupInfo*>& SearchResult::groupsFor(uint8_t format) const {
  // Formats whose info marks them as documents get groupsWithCopies; the others get groups.
  return reportFormatInfo(format).document ? groupsWithCopies : groups;
}

const std::string& SearchResult::pathOf(const FileStr& place) const {
  // Expects place.fileIndex to be an index into files.
  return files[place.fileIndex].path;
}

bool SearchResult::isNewPlace(const DupInfo& group, const FileStr& p) const {
  const auto it = newPlaces.find(&group);
  if (it == newPlaces.end())
    return false;
  // A linear search by file index and line index; a group absent from newPlaces has no new places.
  return std::find(it->second.begin(), it->second.end(),
                   std::make_pair(p.fileIndex, p.lineIndex)) != it->second.end();
}

std::string groupKeyText(const DupInfo& group) {
  char text[17];
  // Sixteen zero-padded hex digits and the NUL fill the 17-byte buffer exactly: a key of 255
  // prints as 00000000000000ff.
  std::snprintf(text, sizeof text, "%016" PRIx64, group.fullKey());
  return text;
}

const char* groupKindName(const DupInfo& group) {
  // Any kind other than the three named ones reads as "exact".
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

bool groupHasDifferences(const DupInfo& group) {
  return group.kind == kGroupRenamed || group.kind == kGroupNearMiss;
}

std::vector<std::vector<int32_t>> sortedDifferingLines(const DupInfo& group) {
  std::vector<size_t> order(group.places.size());
  for (size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  // Sorting indices rather than places keeps each place's lines attached: places [B, A] with lines
  // [[2], [5]] sort to A, B and give [[5], [2]].
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return group.places[a] < group.places[b]; });
  std::vector<std::vector<int32_t>> lines(order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    // Places past the end of differingLines get an empty list, so there is always one entry per
    // place.
    if (order[i] < group.differingLines.size())
      lines[i] = group.differingLines[order[i]];
  }
  return lines;
}

std::vector<int32_t> longestDifferingLines(const DupInfo& group) {
  // The longest place is a copy of one of the places: the first of them that starts where it does.
  for (size_t i = 0; i < group.places.size() && i < group.differingLines.size(); ++i) {
    const FileStr& p = group.places[i];
    if (p.fileIndex == group.longest.fileIndex && p.lineIndex == group.longest.lineIndex)
      return group.differingLines[i];
  }
  // With no matching place, or no differing lines recorded, groupKindLine() names the kind alone.
  return {};
}

std::string lineListText(const std::vector<int32_t>& lines) {
  std::string text;
  for (const int32_t line : lines) {
    if (!text.empty())
      text += ", ";
    text += std::to_string(line);
  }
  return text;
}

std::string groupKindLine(const DupInfo& group) {
  if (!groupHasDifferences(group))
    return std::string();
  std::string line = group.kind == kGroupRenamed ? "Renamed copy" : "Near-miss copy";
  const std::vector<int32_t> lines = longestDifferingLines(group);
  if (lines.empty())
    return line;
  line += lines.size() == 1 ? ": line " : ": lines ";
  return line + lineListText(lines) + (lines.size() == 1 ? " differs" : " differ");
}

int32_t groupLines(const DupInfo& group) {
  // Copy groups count normalizedLines; every other kind counts the span of its longest place.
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
      // The file index goes above bit 32 and the line below it, so spans sort by file and then by
      // line; the end uses the same packing.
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
    // Only lines past the running end count: spans 10–20 and then 15–25 of one file add 11, then
    // 25 − 21 + 1 = 5, for 16.
    total += last - std::max(first, end + 1) + 1;
    end = last;
  }
  return total;
}

double duplicatedPercent(int64_t duplicatedLines, int64_t linesProcessed) {
  // No processed lines gives 0 instead of a division by zero.
  if (linesProcessed <= 0)
    return 0.0;
  return static_cast<double>(duplicatedLines) * 100.0 / static_cast<double>(linesProcessed);
}
