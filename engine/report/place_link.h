// A place as the reports for people show it: where its link leads, and its source lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FileStr;

// A path as a project sees it: below the current folder (where a CI job or a hook runs, at the
// root of its checkout), the rest of the path; anywhere else, the path itself. The walk builds full
// paths, which mean nothing on a code host's page.
std::string projectPath(const std::string& path);

// The path as a URL path: every byte other than letters, digits, "-._~" and "/" percent-encoded,
// so that any file name survives in an address.
std::string urlPath(const std::string& path);

// The link of a place: `linkTemplate` with each "{path}" (urlPath of projectPath of the path),
// "{line}" and "{endLine}" filled in.
std::string placeLink(const std::string& linkTemplate, const std::string& path, int64_t line,
                      int64_t endLine);

// One line of a quoted place: its source line number and text (line end removed), or, where the
// middle of a long place is left out, lineNo 0 and the count of lines left out in `skipped`.
struct QuotedLine {
  int64_t lineNo = 0;
  int64_t skipped = 0;
  std::string text;
};

// The source lines of place p, the first and last `keep` of them when a long place has more than
// 2 * keep + 2 (sourceExcerpt() reads them). Empty when the file can no longer be read.
std::vector<QuotedLine> quotedPlace(const std::string& path, const FileStr& p, int32_t keep,
                                    bool wholeLines);
