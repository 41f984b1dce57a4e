// The settings record: everything that describes one search and its report.
//
// Both programs own exactly one record. The window stores the options marked "stored" below
// between runs (StoredSettings, in its settings store, keeps their fixed layout and defaults).
// The engine never changes a record; its objects read the one the search was given (CfgUser).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Language identifiers as stored in the record.
enum : uint8_t {
  kLangNone = 0,
  kLangCpp = 1,
  kLangJava = 2,
  kLangCSharp = 3,
  kLangDelphi = 4,
  kLangVb = 5,
  kLangText = 6,
};

// Which languages a search reads (Settings::languageSet).
enum : uint8_t {
  kLanguagesDesign = 0,
  kLanguagesAll = 1,
  kLanguagesListed = 2,
};

// Report style codes.
enum : uint8_t {
  kStyleCompiler = 0,
  kStyleBrief = 1,
  kStyleNormal = 2,
  kStyleVerbose = 3,
  kStyleFull = 4,
};

// Report formats; text is the design's report, the others are documents for other programs.
enum : uint8_t {
  kFormatText = 0,
  kFormatJson = 1,
  kFormatSarif = 2,
  kFormatGcc = 3,
  kFormatHtml = 4,
  kFormatMarkdown = 5,
  kFormatCodeClimate = 6,
};

// The options of one search, in one record per stage that reads them, so that each engine part
// takes the record of its stage and nothing else. "Stored" marks the options the window keeps
// between runs (StoredSettings, in its store, keeps their fixed layout); the others live for one
// run. Every default leaves a search exactly as the short options alone make it. Flags hold 0 or
// 1; any non-zero value reads as set.

// How each line is reduced before lines are compared.
struct NormalizeOptions {
  // Stored: compress runs of white space.
  uint8_t compressWhiteSpace = 1;
  // Stored: skip comments.
  uint8_t ignoreComments = 1;
  // Stored: ignore the contents of string constants.
  uint8_t ignoreStrings = 1;
  // --ignore-identifiers: every word that is not a keyword of its language reads as one
  // placeholder, so a copy with renamed variables still matches. --ignore-literals: numbers and
  // character literals read as a placeholder too. A group found only through them is renamed.
  uint8_t ignoreIdentifiers = 0;
  uint8_t ignoreLiterals = 0;
  // --ignore-imports: import-like lines (#include, import, using, ...) enter no window.
  uint8_t ignoreImports = 0;
};

// Whether names or literals read as placeholders, so that groups may be renamed.
inline bool usesPlaceholders(const NormalizeOptions& s) {
  return s.ignoreIdentifiers != 0 || s.ignoreLiterals != 0;
}

// --min-tokens not given.
constexpr int32_t kMinTokensUnset = -1;
// The token floor of a search that reads names or literals as placeholders when --min-tokens is
// not given. Read so, eight lines of `}`, `break;`, `case X:` or `#include ""` are alike all over
// a tree; on a kernel's file systems and a language's standard library, groups under 50 tokens
// were mostly such runs and tables, while renamed copies of real code hold more.
constexpr int32_t kRenamedMinTokens = 50;

// How lines become windows, windows pairs, and pairs groups.
struct MatchOptions {
  // Stored: consecutive normalized lines that must match for a fragment to count.
  int32_t matchLines = 8;
  // Threads that read, normalize and hash files, the main thread among them (1: no other
  // thread); 0 means one per available processor.
  uint32_t jobs = 0;
  // --max-gap: matches between the same places separated by at most this many normalized lines
  // on every side join into one near-miss group; 0 joins nothing.
  int32_t maxGap = 0;
  // --min-tokens: groups whose text holds fewer tokens than this are left out; 0 keeps every one.
  // Unset (kMinTokensUnset), the search takes effectiveMinTokens(): a floor when names or
  // literals are read as placeholders, none otherwise.
  int32_t minTokens = kMinTokensUnset;
};

// Which files a search reads, and as what language.
struct WalkOptions {
  // Files, folders or wildcard patterns, in the order given.
  std::vector<std::string> searchPaths;
  // Stored: language forced on every file instead of recognition by extension; 0 = none. In
  // memory it may hold any language of the table; the stored record only ever holds one of the
  // six.
  uint8_t forcedLanguage = kLangNone;
  // Stored: only files whose extension belongs to this language are examined; 0 = all. Same range.
  uint8_t filterLanguage = kLangNone;
  // Stored: descend into the subfolders of each search path.
  uint8_t recurse = 0;
  // Stored: exclude a file whose name equals that of a file already taken.
  uint8_t excludeSameNameFiles = 1;
  // Paths below a search path matching one of these globs are passed over without a word.
  std::vector<std::string> excludePatterns;
  // Pass over what git ignores inside a work tree, and the .git folder itself.
  uint8_t gitignore = 0;
  // Which languages a search reads by extension when no filter language is set (--languages):
  // the design's six (kLanguagesDesign), every known one (kLanguagesAll), or those listed.
  uint8_t languageSet = kLanguagesDesign;
  // With kLanguagesListed, the identifiers listed, in the order given.
  std::vector<uint8_t> listedLanguages;
  // --map: extensions (upper case, without the dot) read as the language paired with them, which
  // wins over the language table. A language the search does not read leaves such files unread.
  std::vector<std::pair<std::string, uint8_t>> extensionMap;
};

// What the report says, in which form, and how its exit status judges it.
struct ReportOptions {
  // Stored: report style code (kStyle...).
  uint8_t reportStyle = kStyleNormal;
  // Stored: source lines quoted at each end of a group's excerpt; 0 quotes none.
  int32_t reportLines = 4;
  // Stored: append the list of excluded files to the run summary.
  uint8_t listExcludedFiles = 0;
  // Stored: begin the report with the "Current settings:" dump.
  uint8_t showSettings = 0;
  // Stored: list every line number of a group's places, however long the list gets.
  uint8_t showAllMatchPlaces = 0;
  // Report file name; empty means the standard output (console) or the report view (window).
  std::string outputFile;
  // Report format (kFormat...).
  uint8_t reportFormat = kFormatText;
  // After a complete report, exit status 1 when the duplicated lines exceed this percentage of
  // the lines processed; negative means no threshold.
  double threshold = -1.0;
  // A JSON report of an earlier run whose groups are left out; empty means none.
  std::string baselineFile;
  // A git revision whose tree, searched the same way, is the baseline; empty means none.
  std::string baselineFrom;
  // A git revision: only groups with a place on a line changed since it are reported; empty
  // means every group.
  std::string changedSince;
  // The address the people's reports link each place to, with {path}, {line} and {endLine}
  // replaced; empty means a link to the file itself.
  std::string linkTemplate;
};

struct Settings : NormalizeOptions, MatchOptions, WalkOptions, ReportOptions {
  // Every field back to its default, strings and list emptied.
  void reset() { *this = Settings(); }
  // Stores the style code and sets the style's bundle of report options.
  void applyReportStyle(uint8_t style);
};

// Whether the exit status judges the report, as a CI gate does. Then a search path that finds
// nothing to search is an error, not a pass.
inline bool hasGateOption(const ReportOptions& s) {
  return s.threshold >= 0 || !s.baselineFile.empty() || !s.baselineFrom.empty() ||
         !s.changedSince.empty();
}

// The token minimum a search applies: --min-tokens when given (0 turns every floor off), else
// kRenamedMinTokens with --ignore-identifiers or --ignore-literals, else none.
inline int32_t effectiveMinTokens(const Settings& s) {
  if (s.minTokens != kMinTokensUnset)
    return s.minTokens;
  return usesPlaceholders(s) ? kRenamedMinTokens : 0;
}

// The display name of a style code; "Unknown" outside 0 to 4.
const char* reportStyleName(int style);

// Base of the engine objects that read the settings of their search. They refer to the record
// rather than copy it: a search makes one of these per file in flight, and the record holds
// strings and lists. The record must outlive the object, as a Search's own record does.
class CfgUser {
 public:
  explicit CfgUser(const Settings& settings) : cfg(settings) {}

 protected:
  const Settings& cfg;
};
