#include "engine/report/html_report.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/collect/language.h"
#include "engine/detect/dup_info.h"
#include "engine/detect/search_state.h"
#include "engine/report/html_report_page.h"
#include "engine/report/place_link.h"
#include "engine/report/source_excerpt.h"
#include "platform/fs.h"
#include "version.h"

namespace {

using Json = nlohmann::ordered_json;

// A place longer than 2 * kQuoteKeep + 2 lines shows its first and last kQuoteKeep lines: a
// thousand-line copy side by side is unreadable, and would make the page as large as the tree.
constexpr int32_t kQuoteKeep = 30;
// A group of more places than this quotes only the first ones and lists the others: a lone brace
// can gather thousands of places, and nobody reads them side by side.
constexpr size_t kQuotedPlaces = 8;
// Source quoted in one page, in bytes. Quoting every group of a whole kernel (some 110,000) made a
// page of 370 MiB that no browser opens in seconds; past this budget the smaller groups, which
// come last, list their places with links only.
constexpr size_t kQuoteBudget = size_t{24} << 20;

// What the page holds besides its data. The security policy lets the page load nothing at all, so
// that a report opened from a CI artifact never reaches out, whatever its data holds.
std::string pageHead() {
  return std::string(
             "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
             "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
             "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
             "style-src 'unsafe-inline'; script-src 'unsafe-inline'; img-src data:\">\n"
             "<title>Fragmatch report</title>\n<style>") +
         kHtmlReportCss +
         "</style>\n</head>\n<body>\n<main id=\"fm-app\"><noscript>This report needs a browser "
         "with scripts enabled.</noscript></main>\n";
}

std::string dump(const Json& value) {
  return scriptSafeJson(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// The quoted lines of place p; `bytes` grows by the size of their text.
Json quoteJson(const std::string& path, bool wholeLines, const FileStr& p, size_t& bytes) {
  Json lines = Json::array();
  for (const QuotedLine& q : quotedPlace(path, p, kQuoteKeep, wholeLines)) {
    // A number stands for the lines left out; the first line's number is the place's.
    if (q.lineNo == 0) {
      lines.push_back(q.skipped);
    } else {
      bytes += q.text.size() + 4;
      lines.push_back(q.text);
    }
  }
  return lines;
}

class HtmlReport : public ReportFormat {
 public:
  void writeSummary(const ReportSummary& s) override {
    const Reporter& r = *s.reporter;
    Json meta;
    meta["tool"] = {{"name", "Fragmatch"}, {"version", FMAT_VERSION}};
    meta["baseDirectory"] = s.baseDirectory;
    meta["summary"] = {
        {"examinedFiles", r.examinedCount},   {"processedFiles", r.filesCollected},
        {"processedLines", r.linesCollected}, {"excludedFiles", r.excludedCount},
        {"fragments", r.fragmentsFound},      {"groups", s.groupCount},
        {"baselineGroups", s.baselineGroups}, {"duplicatedLines", s.duplicatedLines},
        {"copiedLines", s.copiedLines},       {"duplicatedPercent", s.duplicatedPercent}};
    if (s.threshold >= 0)
      meta["summary"]["threshold"] = s.threshold;
    // The map needs every file, duplicated or not: [path, lines, language].
    Json files = Json::array();
    for (const FileDetails& f : result().files) {
      files.push_back(
          Json::array({f.path, f.lineCount, languageName(detectLanguage(result().walk, f.path))}));
    }
    meta["files"] = std::move(files);
    // Where the page was written, for links to the files relative to it when the page is not
    // opened from the disk (a CI job's artifact, say); opened from the disk, it knows its folder.
    std::string folder = result().options.outputFile;
    folder = folder.substr(0, folder.rfind('/') == std::string::npos ? 0 : folder.rfind('/') + 1);
    std::string reportFolder;
    meta["reportFolder"] = platform::fullPath(folder.empty() ? "./" : folder, reportFolder)
                               ? reportFolder
                               : std::string();
    write(pageHead() + "<script type=\"application/json\" id=\"fm-meta\">" + dump(meta) +
          "</script>\n<script type=\"application/json\" id=\"fm-groups\">[\n");
  }

  // [key, kind, lines, fragments, places(, differing lines)]; a place is [file index, first line,
  // last line, link, quoted lines], its link empty when the page makes it, its quote absent past
  // kQuotedPlaces and once the page has quoted kQuoteBudget bytes.
  void writeGroup(const DupInfo& group, const std::string&) override {
    const std::vector<FileStr> places = sortedPlaces(group);
    const bool quoted = quotedBytes < kQuoteBudget;
    Json list = Json::array();
    for (size_t i = 0; i < places.size(); ++i) {
      const FileStr& p = places[i];
      const int64_t endLine = lastLine(p);
      Json place = Json::array({p.fileIndex, p.lineNo, endLine});
      const std::string& link = result().options.linkTemplate;
      place.push_back(link.empty() ? std::string()
                                   : placeLink(link, result().pathOf(p), p.lineNo, endLine));
      if (quoted && i < kQuotedPlaces)
        place.push_back(quoteJson(result().pathOf(p),
                                  quotesWholeLines(result().walk, result().pathOf(p)), p,
                                  quotedBytes));
      list.push_back(std::move(place));
    }
    Json g = Json::array(
        {groupKeyText(group), groupKindName(group), groupLines(group), group.fragments, list});
    // Renamed and near-miss groups: per place, the lines that differ, which the page marks.
    if (groupHasDifferences(group))
      g.push_back(sortedDifferingLines(group));
    write((first ? "" : ",\n") + dump(g));
    first = false;
  }

  void finish() override {
    write(std::string("\n]</script>\n<script>") + kHtmlReportJs + "</script>\n</body>\n</html>\n");
  }

 private:
  bool first = true;
  size_t quotedBytes = 0;
};

}  // namespace

std::unique_ptr<ReportFormat> makeHtmlReport() {
  return std::make_unique<HtmlReport>();
}

std::string scriptSafeJson(const std::string& json) {
  std::string out;
  out.reserve(json.size());
  for (size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '\xE2' && i + 2 < json.size() && json[i + 1] == '\x80' &&
               (json[i + 2] == '\xA8' || json[i + 2] == '\xA9')) {
      out += json[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}
