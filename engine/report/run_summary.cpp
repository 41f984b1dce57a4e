#include "engine/report/run_summary.h"

#include <cstdio>

#include "engine/collect/language.h"
#include "engine/detect/search_state.h"
#include "engine/report/report_format.h"

namespace {

const char* yesNo(uint8_t flag) {
  return flag ? "Yes" : "No";
}

}  // namespace

std::string countPhrase(int64_t n, const char* word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

std::string settingsDump(const Settings& s) {
  std::string t = "Current settings:\r\n";
  t += "  Output file = \"" + s.outputFile + "\"\r\n";
  t += "  Search path(s) = ";
  for (const std::string& path : s.searchPaths)
    t += "\"" + path + "\" ";
  t += "\r\n";
  t += std::string("  Forced Language: ") + languageName(s.forcedLanguage) + "\r\n";
  t += std::string("  Language to filter extensions: ") + languageName(s.filterLanguage) + "\r\n";
  t += std::string("  Recurse into subdirectories = ") + yesNo(s.recurse) + "\r\n";
  t += "  Number of consecutive lines that must match  = " + std::to_string(s.matchLines) + "\r\n";
  t += std::string("  Compress white spaces = ") + yesNo(s.compressWhiteSpace) + "\r\n";
  t += std::string("  Ignore comments = ") + yesNo(s.ignoreComments) + "\r\n";
  t += std::string("  Ignore strings = ") + yesNo(s.ignoreStrings) + "\r\n";
  t += std::string("  Exclude same name files = ") + yesNo(s.excludeSameNameFiles) + "\r\n";
  t += std::string("  Report type: ") + reportStyleName(s.reportStyle) + "\r\n";
  t += std::string("  List excluded files = ") + yesNo(s.listExcludedFiles) + "\r\n";
  t += "  Number of source lines to report = " + std::to_string(s.reportLines) + "\r\n";
  t += std::string("  Show all match places in report = ") + yesNo(s.showAllMatchPlaces) + "\r\n";
  return t;
}

std::string runSummary(const Reporter& r, const std::string& base, const std::string& extraLine) {
  std::string t = "Examined " + countPhrase(r.examinedCount, "file") + " in " +
                  countPhrase(r.foldersScanned, "folder") + ". " +
                  countPhrase(r.excludedCount, "file") + " excluded. \r\n";
  t += countPhrase(r.linesCollected, "line") + " processed in " +
       countPhrase(r.filesCollected, "file") + ". Found " +
       countPhrase(r.fragmentsFound, "similar fragment") + ".\r\n";
  t += extraLine;
  t += "Time spent " + countPhrase((r.endTick - r.startTick) / 1000u, "second") + ".";
  if (!base.empty())
    t += " Base directory \"" + base + "\".";
  t += "\r\n\r\n";
  return t;
}

std::string excludedBlock(int32_t excludedCount, const std::string& excludedList) {
  return "Excluded " + countPhrase(excludedCount, "file") + ":\r\n" + excludedList + "\r\n\r\n";
}

std::string duplicationLine(int64_t duplicatedLines, int64_t linesProcessed, double threshold) {
  char text[160];
  std::snprintf(text, sizeof text, "Duplicated lines: %lld of %lld (%.2f%%), threshold %g%%.\r\n",
                static_cast<long long>(duplicatedLines), static_cast<long long>(linesProcessed),
                duplicatedPercent(duplicatedLines, linesProcessed), threshold);
  return text;
}
