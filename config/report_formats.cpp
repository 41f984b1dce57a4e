/*
 * Holds the report formats as one constant table and answers lookups on it: by id, by --format
 * name, and as a joined list of names. A compile-time check keeps each row's id equal to its index
 * and the row count equal to kReportFormatCount, so a lookup by id is a plain index.
 */
#include "config/report_formats.h"

#include "config/settings.h"

namespace {

constexpr ReportFormatInfo kFormats[] = {
    {kFormatText, "text", "text (default)", false, true, false, nullptr},
    {kFormatJson, "json", "JSON", true, false, true, "JSON Files (*.json)"},
    {kFormatSarif, "sarif", "SARIF", true, false, false, "SARIF Files (*.sarif)"},
    {kFormatGcc, "gcc", "gcc-style lines", true, false, false, nullptr},
    {kFormatHtml, "html", "HTML", true, false, false, "HTML Files (*.html)"},
    {kFormatMarkdown, "markdown", "Markdown", true, false, false, nullptr},
    {kFormatCodeClimate, "codeclimate", "code quality", true, false, false, nullptr},
};

// Settings::reportFormat indexes the table.
constexpr bool idsInOrder() {
  for (size_t i = 0; i < std::size(kFormats); ++i) {
    if (kFormats[i].id != i)
      return false;
  }
  return true;
}
static_assert(idsInOrder() && std::size(kFormats) == kReportFormatCount);

}  // namespace

std::span<const ReportFormatInfo> reportFormats() {
  return kFormats;
}

const ReportFormatInfo& reportFormatInfo(uint8_t id) {
  // An id past the table falls back to the text row, so a stray Settings::reportFormat still
  // yields a usable row.
  return id < std::size(kFormats) ? kFormats[id] : kFormats[kFormatText];
}

const ReportFormatInfo* findReportFormat(const std::string& name) {
  for (const ReportFormatInfo& f : kFormats) {
    // Names match exactly, with case: "JSON" finds no row.
    if (name == f.name)
      return &f;
  }
  return nullptr;
}

std::string reportFormatNames(const char* separator, const char* lastSeparator) {
  std::string text;
  for (size_t i = 0; i < std::size(kFormats); ++i) {
    if (i > 0)
      text += i + 1 == std::size(kFormats) ? lastSeparator : separator;
    text += kFormats[i].name;
  }
  return text;
}
