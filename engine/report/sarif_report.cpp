#include "engine/report/sarif_report.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/detect/dup_info.h"
#include "engine/detect/search_state.h"
#include "engine/report/summary_fields.h"
#include "version.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kRuleId = "FM1001";

// A SARIF location is a URI. Every byte outside the unreserved characters and '/' is
// percent-encoded, so a path of any bytes, valid UTF-8 or not, comes back exactly.
std::string fileUri(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = path.starts_with('/') ? "file://" : "";
  for (const char ch : path) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~' || c == '/') {
      uri += ch;
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

Json location(const SearchResult& result, const DupInfo& group, const FileStr& p) {
  Json loc = {{"physicalLocation",
               {{"artifactLocation", {{"uri", fileUri(result.pathOf(p))}}},
                {"region", {{"startLine", p.lineNo}, {"endLine", lastLine(p)}}}}}};
  if (result.baselineApplied)
    loc["properties"] = {{"new", result.isNewPlace(group, p)}};
  return loc;
}

Json rule() {
  return {{"id", kRuleId},
          {"name", "DuplicatedCode"},
          {"shortDescription", {{"text", "A fragment of source lines occurs more than once."}}},
          {"fullDescription",
           {{"text",
             "The same run of normalized source lines (white space compressed, comments and string "
             "contents dropped unless asked otherwise) occurs in more than one place."}}},
          {"help",
           {{"text",
             "Duplicated code must be changed in every place at once. Move the fragment into one "
             "function, class or file that every place uses, or accept the duplicate by keeping "
             "the report's group key in a baseline (fmat --baseline=FILE)."}}},
          {"defaultConfiguration", {{"level", "warning"}}}};
}

class SarifReport : public ReportFormat {
 public:
  void writeSummary(const ReportSummary& s) override {
    properties = summaryFields(s);
    if (s.threshold >= 0)
      properties["threshold"] = s.threshold;
    const Json driver = {{"name", "Fragmatch"},
                         {"version", FMAT_VERSION "." FMAT_BUILD_NUMBER_TEXT},
                         {"semanticVersion", FMAT_VERSION},
                         {"informationUri", FMAT_INFORMATION_URI},
                         {"rules", Json::array({rule()})}};
    const Json head = {{"$schema", "https://json.schemastore.org/sarif-2.1.0.json"},
                       {"version", "2.1.0"},
                       {"runs", Json::array({{{"tool", {{"driver", driver}}}}})}};
    std::string text = head.dump();
    text.resize(text.size() - 3);  // "}]}": close the run only after its results
    write(text + ",\"results\":[\n");
  }

  void writeGroup(const DupInfo& group, const std::string&) override {
    const std::vector<FileStr> places = sortedPlaces(group);
    const std::string lines = std::to_string(groupLines(group));
    const bool copy = group.kind == kGroupCopy;
    Json related = Json::array();
    for (size_t i = 1; i < places.size(); ++i) {
      Json loc = location(result(), group, places[i]);
      loc["id"] = i;
      loc["message"] = {{"text", copy ? "Another copy of the file."
                                      : "Another place of the duplicated fragment."}};
      related.push_back(std::move(loc));
    }
    const std::string count = std::to_string(places.size());
    const std::string message =
        copy ? "This file's " + lines + " normalized lines are identical in " + count + " files."
             : "This fragment of up to " + lines + " lines occurs in " + count + " places.";
    const Json entry = {{"ruleId", kRuleId},
                        {"ruleIndex", 0},
                        {"level", "warning"},
                        {"message", {{"text", message}}},
                        {"locations", Json::array({location(result(), group, places.front())})},
                        {"relatedLocations", std::move(related)},
                        {"partialFingerprints", {{"fragmatchGroupKey/v1", groupKeyText(group)}}},
                        {"properties", resultProperties(group)}};
    write((first ? "" : ",\n") + entry.dump(-1, ' ', false, Json::error_handler_t::replace));
    first = false;
  }

  // The group's kind, and for renamed and near-miss groups the lines that differ in each place:
  // the first list for the result's location, then one per related location, in order.
  static Json resultProperties(const DupInfo& group) {
    Json bag = {{"kind", groupKindName(group)}};
    if (groupHasDifferences(group))
      bag["differingLines"] = sortedDifferingLines(group);
    return bag;
  }

  void finish() override {
    write(std::string(first ? "" : "\n") + "],\"properties\":" + properties.dump() + "}]}\n");
  }

 private:
  Json properties;
  bool first = true;
};

}  // namespace

std::unique_ptr<ReportFormat> makeSarifReport() {
  return std::make_unique<SarifReport>();
}
