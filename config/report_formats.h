// The report formats as one table: everything the option parser, --help, the search, the console
// and the window need to know of a format, so that a new format is one row and one writer.
#pragma once

#include <cstdint>
#include <span>
#include <string>

struct ReportFormatInfo {
  // The value of Settings::reportFormat (kFormat...).
  uint8_t id;
  // As --format takes it.
  const char* name;
  // How the --format line of --help names it.
  const char* helpName;
  // A document for other programs: the output is that document alone, with no header, no
  // settings dump and no error text inside it; copies are reported as groups of their own.
  bool document;
  // Quotes source lines of each group (the report style and line count still decide how many).
  bool quotesSource;
  // Records each group's normalized text, which the search then prepares in one pass.
  bool recordsGroupText;
  // The window's Save As filter for the format, or null when the window does not save it.
  const char* saveFilter;
};

// Every format, in the order of their ids.
std::span<const ReportFormatInfo> reportFormats();

// The row of a format id; the text report's row for an id of no row.
const ReportFormatInfo& reportFormatInfo(uint8_t id);

// The row of a name as --format takes it, or null.
const ReportFormatInfo* findReportFormat(const std::string& name);

// The names joined by `separator`, the last two by `lastSeparator`: "text|json|sarif|gcc".
std::string reportFormatNames(const char* separator, const char* lastSeparator);

// How many rows the table has.
inline constexpr size_t kReportFormatCount = 7;
