#include "engine/report/report_writer.h"

#include <algorithm>
#include <cstdio>

#include "engine/detect/search_state.h"
#include "engine/report/report_format.h"
#include "engine/report/run_summary.h"
#include "engine/report/source_excerpt.h"

namespace {

// A long place list is cut (or wrapped) once its current line reaches this many bytes.
constexpr size_t kPlaceLineLimit = 68;
// The most of a relative path the place list shows.
constexpr size_t kMaxRelativePath = 10000;

std::string fourDigits(int64_t n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04d", static_cast<int>(n % 10000));
  return buf;
}

// The report as it always was: the run summary and excluded files after collecting, then each
// group in the style the settings choose.
class TextReport : public ReportFormat {
 public:
  void writeSummary(const ReportSummary& s) override {
    std::string extra;
    // Only a run that gates on the figure shows it, so that every other report keeps its bytes.
    if (s.threshold >= 0)
      extra = duplicationLine(s.duplicatedLines, s.reporter->linesCollected + s.copiedLines,
                              s.threshold);
    write(runSummary(*s.reporter, s.baseDirectory, extra));
    if (s.listExcludedFiles && s.reporter->excludedCount > 0)
      write(excludedBlock(s.reporter->excludedCount, s.reporter->excludedList));
  }

  void writeGroup(const DupInfo& group, const std::string& excerpt) override {
    if (result().options.reportStyle == kStyleCompiler)
      writeCompilerStyle(group);
    else
      writeListingStyle(group, excerpt);
  }

 private:
  void writeLine(std::string_view text) {
    write(text);
    write("\r\n");
  }

  void writeCompilerStyle(const DupInfo& group) {
    ++fragmentNumber;
    const std::string number = fourDigits(fragmentNumber);
    for (size_t i = 0; i < group.places.size(); ++i) {
      const FileStr& p = group.places[i];
      const std::string& path = result().pathOf(p);
      const std::string tail = " fragment " + number + ", occurence " + std::to_string(i) + ", " +
                               std::to_string(p.lineSpan) + " lines";
      writeLine(path + "(" + std::to_string(p.lineNo) + ") begin" + tail);
      writeLine(path + "(" + std::to_string(lastLine(p)) + ") end  " + tail);
    }
    writeKindLine(group);
  }

  // Renamed and near-miss groups only: every other group keeps the report's bytes.
  void writeKindLine(const DupInfo& group) {
    const std::string line = groupKindLine(group);
    if (!line.empty())
      writeLine(line);
  }

  void appendPlace(const FileStr& p, bool showAll) {
    if (p.fileIndex != lastFileIndex) {
      const std::string& path = result().pathOf(p);
      const size_t cut = std::min(result().baseDirectory.size(), path.size());
      placeList += "\r\n";
      placeList.append(path, cut, kMaxRelativePath);
      placeList += ", line(s) " + std::to_string(p.lineNo);
      lastFileIndex = p.fileIndex;
      return;
    }
    const size_t lineStart = placeList.rfind('\n');
    const size_t current = placeList.size() - (lineStart == std::string::npos ? 0 : lineStart + 1);
    if (current >= kPlaceLineLimit) {
      if (!showAll) {
        if (placeList.back() != '.')
          placeList += "...";
        return;
      }
      placeList += "\r\n ";
    }
    placeList += ' ';
    placeList += std::to_string(p.lineNo);
  }

  void writeListingStyle(const DupInfo& group, const std::string& excerpt) {
    write("Found " + std::to_string(group.places.size()) + " similar fragments up to " +
          std::to_string(group.longest.lineSpan) + " lines long in the following file(s):");
    placeList.clear();
    lastFileIndex = -1;
    for (const FileStr& p : sortedPlaces(group))
      appendPlace(p, result().options.showAllMatchPlaces != 0);
    writeLine(placeList);
    writeKindLine(group);
    writeLine(excerpt);
  }

  // The place list being built, the file of its last place, and the last fragment's number.
  std::string placeList;
  int32_t lastFileIndex = -1;
  int32_t fragmentNumber = 0;
};

}  // namespace

std::unique_ptr<ReportFormat> makeTextReport() {
  return std::make_unique<TextReport>();
}

std::string groupExcerpt(const ReportOptions& cfg, const WalkOptions& walk,
                         const std::vector<FileDetails>& files, const DupInfo& group) {
  if (cfg.reportStyle == kStyleCompiler || cfg.reportLines < 1)
    return std::string();
  const FileStr& l = group.longest;
  const std::string& path = files[l.fileIndex].path;
  return sourceExcerpt(path, l.filePos, l.lineSpan, cfg.reportLines, quotesWholeLines(walk, path));
}
