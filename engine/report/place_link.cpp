/*
 * Turns a place into what the reports for people show: its path relative to the current folder,
 * percent-encoded into a link template, and its source lines parsed out of sourceExcerpt()'s text.
 * placeLink() builds on projectPath() and urlPath(). quotedPlace() reads the numbered lines and
 * skip marks that sourceExcerpt() writes and gives back each line's true source number.
 */
#include "engine/report/place_link.h"

#include <cstdlib>

#include "engine/detect/file_str.h"
#include "engine/detect/search_state.h"
#include "engine/report/source_excerpt.h"
#include "platform/fs.h"

std::string projectPath(const std::string& path) {
  std::string here;
  // When the current folder cannot be resolved, every path is kept whole.
  if (!platform::fullPath("./", here))
    return path;
  // The trailing slash stops a folder "/src/a" from matching a path "/src/ab/x.c".
  if (!here.ends_with('/'))
    here += '/';
  // The path must be longer than the folder, so the folder itself never turns into an empty path.
  return path.starts_with(here) && path.size() > here.size() ? path.substr(here.size()) : path;
}

std::string urlPath(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < path.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~' || c == '/') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // High half of the byte, then low: a space (0x20) becomes "%20", a byte 0xFF "%FF".
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string placeLink(const std::string& linkTemplate, const std::string& path, int64_t line,
                      int64_t endLine) {
  std::string out;
  // One pass, so that a path holding "{line}" is never filled in a second time.
  for (size_t i = 0; i < linkTemplate.size();) {
    // compare() with a count past the end compares only what is left, so a template ending in
    // "{pa" falls through and is copied as it is.
    if (linkTemplate.compare(i, 6, "{path}") == 0) {
      out += urlPath(projectPath(path));
      i += 6;
    } else if (linkTemplate.compare(i, 6, "{line}") == 0) {
      out += std::to_string(line);
      i += 6;
    } else if (linkTemplate.compare(i, 9, "{endLine}") == 0) {
      out += std::to_string(endLine);
      i += 9;
    } else {
      out += linkTemplate[i++];
    }
  }
  return out;
}

std::vector<QuotedLine> quotedPlace(const std::string& path, const FileStr& p, int32_t keep,
                                    bool wholeLines) {
  const std::string text = sourceExcerpt(path, p.filePos, p.lineSpan, keep, wholeLines);
  std::vector<QuotedLine> lines;
  // Each quoted line is "NNNN " (its position in the place, modulo 10000) and the line; the cut is
  // "...N lines skipped..." on a line of its own.
  int64_t lineNo = p.lineNo;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(at, end - at);
    at = end;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
      line.pop_back();
    QuotedLine q;
    if (line.starts_with("...")) {
      q.skipped = std::atoll(line.c_str() + 3);
      lineNo += q.skipped;
    } else {
      q.lineNo = lineNo++;
      // The first five bytes are the "NNNN " prefix; a line shorter than that becomes empty text.
      q.text = line.size() >= 5 ? line.substr(5) : std::string();
    }
    lines.push_back(std::move(q));
  }
  return lines;
}
