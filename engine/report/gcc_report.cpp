#include "engine/report/gcc_report.h"

#include <string>
#include <vector>

#include "engine/detect/dup_info.h"
#include "engine/detect/search_state.h"

namespace {

class GccReport : public ReportFormat {
 public:
  // The lines are the whole document: no summary, so a log matcher sees nothing else.
  void writeSummary(const ReportSummary&) override {}

  void writeGroup(const DupInfo& group, const std::string&) override {
    const std::vector<FileStr> places = sortedPlaces(group);
    const bool copy = group.kind == kGroupCopy;
    const std::string key =
        std::string(" [") + groupKindName(group) + " group " + groupKeyText(group);
    const std::string others = std::to_string(places.size() - 1);
    // Renamed and near-miss groups say so, and which lines of each place differ.
    const bool differs = groupHasDifferences(group);
    const std::vector<std::vector<int32_t>> differing = sortedDifferingLines(group);
    const std::string kind = differs ? std::string(groupKindName(group)) + " " : std::string();
    std::string text;
    for (size_t i = 0; i < places.size(); ++i) {
      const FileStr& p = places[i];
      text += result().pathOf(p) + ":" + std::to_string(p.lineNo) + ":1: ";
      if (copy)
        text += i == 0 ? "warning: copied file, " : "note: copy of the file above, ";
      else
        text += i == 0 ? "warning: " + kind + "duplicated code, "
                       : "note: " + kind + "duplicate of the code above, ";
      text += std::to_string(p.lineSpan) + " lines";
      if (i == 0)
        text += ", also in " + others + (places.size() == 2 ? " other place" : " other places");
      if (differs && !differing[i].empty())
        text += ", line" + std::string(differing[i].size() == 1 ? " " : "s ") +
                lineListText(differing[i]) + (differing[i].size() == 1 ? " differs" : " differ");
      // A place that the baseline does not hold is what a change added.
      text += key + (result().isNewPlace(group, p) ? ", new]\n" : "]\n");
    }
    write(text);
  }
};

}  // namespace

std::unique_ptr<ReportFormat> makeGccReport() {
  return std::make_unique<GccReport>();
}
