#include "engine/report/report_writer.h"

#include <algorithm>
#include <cstdio>

#include "engine/detect/search_state.h"
#include "engine/report/source_excerpt.h"

namespace {

// The group writer's per-search state.
std::string placeList;
int32_t lastFileIndex = -1;
int32_t fragmentNumber = 0;

// A long place list is cut (or wrapped) once its current line reaches this many bytes.
constexpr size_t kPlaceLineLimit = 68;
// The most of a relative path the place list shows.
constexpr size_t kMaxRelativePath = 10000;

std::string fourDigits(int64_t n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04d", static_cast<int>(n % 10000));
  return buf;
}

void writeCompilerStyle(const DupInfo& group) {
  Reporter& r = searchState.reporter;
  ++fragmentNumber;
  const std::string number = fourDigits(fragmentNumber);
  for (size_t i = 0; i < group.places.size(); ++i) {
    const FileStr& p = group.places[i];
    const std::string& path = searchState.fileList[p.fileIndex].path;
    const std::string tail = " fragment " + number + ", occurence " + std::to_string(i) + ", " +
                             std::to_string(p.lineSpan) + " lines";
    const int64_t endLine = static_cast<int64_t>(p.lineNo) + p.lineSpan - 1;
    r.writeLine(path + "(" + std::to_string(p.lineNo) + ") begin" + tail);
    r.writeLine(path + "(" + std::to_string(endLine) + ") end  " + tail);
  }
}

void appendPlace(const FileStr& p, bool showAll) {
  if (p.fileIndex != lastFileIndex) {
    const std::string& path = searchState.fileList[p.fileIndex].path;
    const size_t cut = std::min(baseDirectory.size(), path.size());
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
  Reporter& r = searchState.reporter;
  const Settings& cfg = currentSettings;
  r.write("Found " + std::to_string(group.places.size()) + " similar fragments up to " +
          std::to_string(group.longest.lineSpan) + " lines long in the following file(s):");
  std::vector<FileStr> places = group.places;
  std::sort(places.begin(), places.end());
  placeList.clear();
  lastFileIndex = -1;
  for (const FileStr& p : places)
    appendPlace(p, cfg.showAllMatchPlaces != 0);
  r.writeLine(placeList);
  r.writeLine(excerpt);
}

}  // namespace

std::string groupExcerpt(const DupInfo& group) {
  const Settings& cfg = currentSettings;
  if (cfg.reportStyle == kStyleCompiler || cfg.reportLines < 1)
    return std::string();
  const FileStr& l = group.longest;
  return sourceExcerpt(searchState.fileList[l.fileIndex].path, l.filePos, l.lineSpan,
                       cfg.reportLines);
}

void writeGroup(const DupInfo& group, const std::string& excerpt) {
  if (currentSettings.reportStyle == kStyleCompiler) {
    writeCompilerStyle(group);
  } else {
    writeListingStyle(group, excerpt);
  }
}

void resetReportWriter() {
  std::string().swap(placeList);
  lastFileIndex = -1;
  fragmentNumber = 0;
}
