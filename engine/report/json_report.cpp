#include "engine/report/json_report.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/detect/dup_info.h"
#include "engine/detect/search_state.h"
#include "engine/report/group_text.h"
#include "engine/report/skipped_files_json.h"
#include "engine/report/summary_fields.h"
#include "version.h"

namespace {

using Json = nlohmann::ordered_json;

// A JSON string holds Unicode text, a Linux path any bytes but NUL and '/'. A path that is valid
// UTF-8 is written as it is; any other path is written with each bad byte replaced by U+FFFD, so
// that it still reads, and its exact bytes go beside it in base64 under the same name plus
// "Bytes" ("pathBytes"), so that a reader can still open the file.
bool isValidUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t more = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      more = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + more >= s.size())
      return false;
    for (size_t k = 1; k <= more; ++k) {
      const unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80)
        return false;
      cp = cp << 6 | (d & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((more == 2 && cp < 0x800) || (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += more + 1;
  }
  return true;
}

std::string base64(const std::string& bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t v = static_cast<unsigned char>(bytes[i]) << 16 |
                       static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += {kDigits[v >> 18], kDigits[v >> 12 & 63], kDigits[v >> 6 & 63], kDigits[v & 63]};
  }
  if (i + 1 == bytes.size()) {
    const uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
    out += {kDigits[v >> 18], kDigits[v >> 12 & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    const uint32_t v =
        static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += {kDigits[v >> 18], kDigits[v >> 12 & 63], kDigits[v >> 6 & 63], '='};
  }
  return out;
}

void putPath(Json& object, const char* name, const std::string& path) {
  object[name] = path;
  if (!isValidUtf8(path))
    object[std::string(name) + "Bytes"] = base64(path);
}

std::string dump(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

class JsonReport : public ReportFormat {
 public:
  void writeSummary(const ReportSummary& s) override {
    const Reporter& r = *s.reporter;
    Json doc;
    doc["version"] = 1;
    doc["tool"] = {{"name", "Fragmatch"}, {"version", FMAT_VERSION}, {"build", FMAT_BUILD_NUMBER}};
    putPath(doc, "baseDirectory", s.baseDirectory);
    Json& sum = doc["summary"] = summaryFields(s);
    sum["threshold"] = s.threshold >= 0 ? Json(s.threshold) : Json(nullptr);
    sum["seconds"] = (r.endTick - r.startTick) / 1000u;
    doc["skipped"] = skippedFilesJson(r.skipped);
    Json excluded = Json::array();
    for (const Reporter::ExcludedFile& e : r.excludedFiles) {
      Json item;
      putPath(item, "path", e.path);
      item["reason"] = e.precise;
      if (!e.original.empty())
        putPath(item, "original", e.original);
      excluded.push_back(std::move(item));
    }
    doc["excluded"] = std::move(excluded);
    doc["groups"] = Json::array();
    // Groups follow one a line, as they are reported, so the document is never held whole.
    std::string head = dump(doc);
    head.resize(head.size() - 3);  // the empty groups array and the closing brace: "[]}"
    write(head + "[\n");
  }

  void writeGroup(const DupInfo& group, const std::string&) override {
    Json g;
    g["key"] = groupKeyText(group);
    g["kind"] = groupKindName(group);
    g["lines"] = groupLines(group);
    g["fragments"] = group.fragments;
    Json places = Json::array();
    const bool differs = groupHasDifferences(group);
    const std::vector<std::vector<int32_t>> differing = sortedDifferingLines(group);
    const std::vector<FileStr> sorted = sortedPlaces(group);
    for (size_t i = 0; i < sorted.size(); ++i) {
      const FileStr& p = sorted[i];
      Json place;
      putPath(place, "path", result().pathOf(p));
      place["startLine"] = p.lineNo;
      place["endLine"] = lastLine(p);
      if (differs)
        place["differingLines"] = differing[i];
      if (result().isNewPlace(group, p))
        place["new"] = true;
      places.push_back(std::move(place));
    }
    g["places"] = std::move(places);
    // What a later run needs to judge its groups against this report as a baseline.
    g["lineHashes"] = lineHashesText(result().groupText.lineHashes(group));
    write((first ? "" : ",\n") + dump(g));
    first = false;
  }

  void finish() override { write(first ? "]}\n" : "\n]}\n"); }

 private:
  bool first = true;
};

}  // namespace

std::unique_ptr<ReportFormat> makeJsonReport() {
  return std::make_unique<JsonReport>();
}
