#include "engine/report/codeclimate_report.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/detect/dup_info.h"
#include "engine/detect/search_state.h"
#include "engine/report/place_link.h"

namespace {

using Json = nlohmann::ordered_json;

// Groups of at least this many lines are "major"; the rest "minor".
constexpr int32_t kMajorLines = 50;

Json location(const std::string& path, const FileStr& p) {
  // Relative to the project's root, as the merge-request page matches them to its files.
  return {{"path", projectPath(path)}, {"lines", {{"begin", p.lineNo}, {"end", lastLine(p)}}}};
}

// A page tells new issues from fixed ones by fingerprint, so it must survive edits elsewhere in
// the file: the group's content key, and the place as its file and its rank among the group's
// places in that file, never its line number.
std::string fingerprint(const DupInfo& group, const std::string& path, int rank) {
  uint64_t hash = 0xcbf29ce484222325u;  // FNV-1a, 64 bits
  const std::string text = path + '\0' + std::to_string(rank);
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3u;
  }
  char tail[17];
  std::snprintf(tail, sizeof tail, "%016" PRIx64, hash);
  return groupKeyText(group) + "-" + tail;
}

class CodeClimateReport : public ReportFormat {
 public:
  void writeSummary(const ReportSummary&) override { write("["); }

  void writeGroup(const DupInfo& group, const std::string&) override {
    const std::vector<FileStr> places = sortedPlaces(group);
    const bool copy = group.kind == kGroupCopy;
    const int32_t lines = groupLines(group);
    std::vector<Json> locations;
    for (const FileStr& p : places)
      locations.push_back(location(result().pathOf(p), p));
    const bool differs = groupHasDifferences(group);
    const std::vector<std::vector<int32_t>> differing = sortedDifferingLines(group);
    std::map<std::string, int> seen;
    std::string text;
    for (size_t i = 0; i < places.size(); ++i) {
      const std::string path = locations[i]["path"];
      Json others = Json::array();
      for (size_t k = 0; k < places.size(); ++k) {
        if (k != i)
          others.push_back(locations[k]);
      }
      const std::string count = std::to_string(places.size() - 1);
      std::string description =
          (copy ? "Identical file (" + std::to_string(lines) + " lines), also at " + count
                : "Duplicated code (" + std::to_string(lines) + " lines), also in " + count) +
          (places.size() == 2 ? " other place" : " other places");
      if (differs) {
        description =
            (group.kind == kGroupRenamed ? "Renamed d" : "Near-miss d") + description.substr(1);
        if (!differing[i].empty())
          description += "; line" + std::string(differing[i].size() == 1 ? " " : "s ") +
                         lineListText(differing[i]) +
                         (differing[i].size() == 1 ? " differs" : " differ");
      }
      const Json issue = {{"type", "issue"},
                          {"check_name", copy ? "copied-file" : "duplicated-code"},
                          {"description", description},
                          {"categories", {"Duplication"}},
                          {"severity", lines >= kMajorLines ? "major" : "minor"},
                          {"fingerprint", fingerprint(group, path, seen[path]++)},
                          {"location", locations[i]},
                          {"other_locations", std::move(others)}};
      text += (first ? "\n" : ",\n") + issue.dump(-1, ' ', false, Json::error_handler_t::replace);
      first = false;
    }
    write(text);
  }

  void finish() override { write(first ? "]\n" : "\n]\n"); }

 private:
  bool first = true;
};

}  // namespace

std::unique_ptr<ReportFormat> makeCodeClimateReport() {
  return std::make_unique<CodeClimateReport>();
}
