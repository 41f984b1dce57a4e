#include "engine/report/markdown_report.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/detect/dup_info.h"
#include "engine/detect/search_state.h"
#include "engine/report/place_link.h"
#include "engine/report/source_excerpt.h"

namespace {

// Lines quoted from a group's first place: the first and last kExcerptKeep of a longer one.
constexpr int32_t kExcerptKeep = 5;
// Places listed under a group; a lone brace can have thousands, which would fill the comment.
constexpr size_t kListedPlaces = 10;
// Room kept for the closing note, so that it always fits under the limit.
constexpr size_t kNoteRoom = 300;

std::string number(int64_t n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<size_t>(at), ",");
  return (n < 0 ? "-" : "") + digits;
}

std::string percent(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %%", value);
  return text;
}

// The longest run of backticks in text, so that a fence or code span can be one longer.
size_t longestTicks(const std::string& text) {
  size_t longest = 0;
  size_t run = 0;
  for (const char c : text) {
    run = c == '`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

// A path as inline code, whatever backticks it holds.
std::string inlineCode(const std::string& text) {
  const std::string ticks(longestTicks(text) + 1, '`');
  const bool pad = text.starts_with('`') || text.ends_with('`');
  return ticks + (pad ? " " : "") + text + (pad ? " " : "") + ticks;
}

// A quoted line longer than this is cut (a minified line would fill the comment by itself).
constexpr size_t kExcerptLineBytes = 400;

// The line, cut after kExcerptLineBytes at the start of a UTF-8 character, with a mark.
std::string shortened(const std::string& line) {
  if (line.size() <= kExcerptLineBytes)
    return line;
  size_t end = kExcerptLineBytes;
  while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80)
    --end;
  return line.substr(0, end) + " \xE2\x80\xA6";
}

class MarkdownReport : public ReportFormat {
 public:
  void writeSummary(const ReportSummary& s) override {
    const Reporter& r = *s.reporter;
    std::string text = "## Duplicated code\n\n| | |\n|:--|--:|\n";
    const auto row = [&](const std::string& name, const std::string& value) {
      text += "| " + name + " | " + value + " |\n";
    };
    row("Files processed", number(r.filesCollected));
    row("Lines processed", number(r.linesCollected + s.copiedLines));
    row("Duplicated lines", number(s.duplicatedLines) + " (" + percent(s.duplicatedPercent) + ")");
    row("Groups", number(s.groupCount));
    row("Similar fragments", number(r.fragmentsFound));
    if (s.baselineGroups > 0)
      row("Groups in the baseline", number(s.baselineGroups));
    if (s.threshold >= 0)
      row("Threshold", percent(s.threshold));
    if (s.groupCount > 0)
      text += "\n### Largest groups\n";
    put(text);
  }

  void writeGroup(const DupInfo& group, const std::string&) override {
    ++rank;
    if (omitted > 0) {
      ++omitted;
      return;
    }
    const std::string text = groupText(group);
    if (written + text.size() + kNoteRoom > kMarkdownLimit) {
      omitted = 1;
      return;
    }
    put(text);
  }

  void finish() override {
    if (omitted > 0) {
      put("\n*" + number(omitted) + (omitted == 1 ? " more group is" : " more groups are") +
          " not shown: a review comment holds at most 65,536 characters. The HTML report "
          "(`--format=html`) shows them all.*\n");
    }
  }

 private:
  void put(const std::string& text) {
    written += text.size();
    write(text);
  }

  std::string groupText(const DupInfo& group) const {
    const std::vector<FileStr> places = sortedPlaces(group);
    const bool copy = group.kind == kGroupCopy;
    std::string text =
        "\n#### " + std::to_string(rank) + ". " + number(groupLines(group)) +
        (copy ? " lines, " + number(static_cast<int64_t>(places.size())) + " identical files"
              : " lines in " + number(static_cast<int64_t>(places.size())) + " places") +
        " (" + groupKindName(group) + ", `" + groupKeyText(group) + "`)\n\n";
    const std::string& link = result().options.linkTemplate;
    const std::vector<std::vector<int32_t>> differing = sortedDifferingLines(group);
    for (size_t i = 0; i < places.size() && i < kListedPlaces; ++i) {
      const FileStr& p = places[i];
      const std::string& path = result().pathOf(p);
      const int64_t endLine = lastLine(p);
      const std::string where = inlineCode(projectPath(path)) + " lines " +
                                std::to_string(p.lineNo) + "\xE2\x80\x93" + std::to_string(endLine);
      // A link to a file of the runner's disk leads nowhere from a code host's page.
      text += link.empty() ? "- " + where
                           : "- [" + where + "](" + placeLink(link, path, p.lineNo, endLine) + ")";
      // Renamed and near-miss groups: the lines of the place that differ from the others.
      if (!differing[i].empty())
        text += std::string(differing[i].size() == 1 ? " (line " : " (lines ") +
                lineListText(differing[i]) + (differing[i].size() == 1 ? " differs)" : " differ)");
      text += "\n";
    }
    if (places.size() > kListedPlaces)
      text += "- and " + number(static_cast<int64_t>(places.size() - kListedPlaces)) + " more\n";
    std::string code;
    for (const QuotedLine& q :
         quotedPlace(result().pathOf(places.front()), places.front(), kExcerptKeep,
                     quotesWholeLines(result().walk, result().pathOf(places.front())))) {
      code += q.lineNo == 0
                  ? "\xE2\x80\xA6 " + number(q.skipped) + " lines not shown \xE2\x80\xA6\n"
                  : shortened(q.text) + "\n";
    }
    if (!code.empty()) {
      const std::string fence(std::max<size_t>(3, longestTicks(code) + 1), '`');
      text += "\n<details><summary>Excerpt</summary>\n\n" + fence + "\n" + code + fence +
              "\n\n</details>\n";
    }
    return text;
  }

  size_t written = 0;
  int64_t rank = 0;
  int64_t omitted = 0;
};

}  // namespace

std::unique_ptr<ReportFormat> makeMarkdownReport() {
  return std::make_unique<MarkdownReport>();
}
