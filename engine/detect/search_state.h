// One search's state and the Reporter every engine part of that search reports to.
//
// Each search (a Search object) owns its SearchState and hands it to the parts it runs. All report
// text, progress and the cancel request pass through the Reporter, which forwards them to the
// ReportTarget that the front end gave the search. The engine knows nothing else of the front ends.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "config/settings.h"
#include "engine/detect/dup_info.h"
#include "engine/detect/exact_lines.h"
#include "engine/detect/file_str.h"
#include "engine/detect/window_index.h"
#include "engine/report/report_format.h"
#include "platform/fs.h"

class WindowMatcher;

// What a front end supplies: where report text goes, how progress is shown and how the user
// interface is kept alive during a search.
class ReportTarget : public ReportSink {
 public:
  // Shows a status line (the Reporter's statusLine()). The default shows nothing.
  virtual void showStatus(const std::string& line) { (void)line; }
  // Lets the front end handle pending user input. The default does nothing.
  virtual void processEvents() {}
  // Tells the user, outside the report, of a search path that found nothing or a folder that
  // could not be read (one line, no line end). The default says nothing.
  virtual void warn(const std::string& message) { (void)message; }
  // The identity of the file the report is being written to, if it is a file, so that the search
  // never reads its own half-written report. The default: there is none.
  virtual bool reportFileId(platform::FileId& id) {
    (void)id;
    return false;
  }
};

class Reporter {
 public:
  // Report output.
  void write(std::string_view text);
  void writeLine(std::string_view text);

  // Lets the front end process its events, then returns the cancel flag.
  bool isCancelled();
  void setCancelled(bool value) { cancelled = value; }

  // Passed on to the target, if any.
  void warn(const std::string& message);
  bool reportFileId(platform::FileId& id);

  void addExamined(int32_t n);
  void addFolders(int32_t n);
  void addFiles(int32_t n);
  void addLines(int32_t n);
  void addFragments(int32_t n);
  // Counts one excluded file and appends its line, "Excluded file PATH - REASON[ ORIGINAL]" and
  // CR LF, to the list; the parts are kept too, for the formats that give them as fields.
  // `precise`, when given, is the reason the machine formats give in place of `reason`.
  void addExcluded(const std::string& path, const char* reason, const std::string& original = {},
                   const char* precise = nullptr);

  // Refreshes the status when at least 1000 ms passed since the last refresh.
  void tick();
  // Refreshes the status now; a non-empty text becomes the status prefix.
  void refreshStatus(const std::string& text);
  // "%s Folders %d Files %d Lines %d Fragments %d Time %d sec." from the prefix and counters.
  std::string statusLine() const;

  // Clears the run state before a search: flag, prefix, list and counters; both ticks set to now.
  void resetRunState();

  ReportTarget* target = nullptr;

  uint32_t lastRefreshTick = 0;
  uint32_t startTick = 0;
  uint32_t endTick = 0;
  bool cancelled = false;
  std::string statusPrefix;
  std::string excludedList;
  // The same files as excludedList, one entry each.
  struct ExcludedFile {
    std::string path;
    // "extension unknown", "same name as", "can't open", "binary (non-text)" or "copy of".
    const char* reason;
    // The earlier file the reason names, or empty.
    std::string original;
    // The reason as the machine formats give it: "binary" or "line too long" where the text
    // report says "binary (non-text)", else the same as `reason`.
    const char* precise;
  };
  std::vector<ExcludedFile> excludedFiles;
  int32_t excludedCount = 0;
  // Files excluded as copies of an earlier file: read and compared, unlike the skipped ones.
  int32_t copiesFound = 0;
  // Files of the search that were never compared, by reason, for the summary after the report.
  // What the user asked to pass over (--exclude, --gitignore, the filter language) is not here,
  // nor are files of no known language.
  struct Skipped {
    // Files whose extension belongs to a known language that the search does not read, by the
    // language's name (as --languages takes it).
    std::map<std::string, int64_t> languages;
    // Excluded as "same name as" an earlier file.
    int64_t sameName = 0;
    // Not text because a line or token reached 3,200 bytes (the six languages of the stored
    // record).
    int64_t longLine = 0;
    // A line or token past 1 MiB (the other languages, which read lines that long).
    int64_t hugeLine = 0;
    // Not text because of a control byte.
    int64_t binary = 0;
    // Could not be opened, by the system's reason.
    std::map<std::string, int64_t> unreadable;

    int64_t total() const;
  };
  Skipped skipped;
  int32_t examinedCount = 0;
  int32_t filesCollected = 0;
  int32_t linesCollected = 0;
  int32_t foldersScanned = 0;
  int32_t fragmentsFound = 0;
};

// One accepted file.
struct FileDetails {
  // Content hash (CRC-32 and the second hash) of the file's counted lines; set after reading.
  uint32_t fileHash = 0;
  uint32_t fileHash2 = 0;
  // Line number of the last line the lexer handed on; set after reading.
  uint32_t lineCount = 0;
  // Full path: the folder with its trailing separator, then the name.
  std::string path;
  // The name as the folder listing gave it.
  std::string name;
};

struct LexedFile;

struct SearchState {
  // When set, each accepted file, once read (or found unreadable), goes here as the reader left
  // it, and nowhere else: no copy check, no matching, no exclusion. A live index reads a tree
  // with the search's own walk and reader this way, and keeps the windows itself.
  std::function<void(const std::string& path, uint8_t language, LexedFile& file)> takeFile;
  // The accepted files; a file's position is its file index.
  std::vector<FileDetails> fileList;
  // Upper-cased file name -> full path of the file that registered it first.
  std::map<std::string, std::string> sameNameFiles;
  // Folders whose files were scanned -> the pattern of each request for their file pass, in order.
  // A later request takes only the files that no earlier pattern matched.
  std::map<std::string, std::vector<std::string>> scannedFolders;
  // Content hash (CRC-32 high, second hash low) -> index of the first file with that content.
  std::unordered_map<uint64_t, int32_t> fileCrcMap;
  // Every window of the files compared, by key and by file (file id = file index).
  WindowIndex windowIndex;
  // By file index, with names or literals read as placeholders: the files' counted lines as they
  // came, until the renamed groups are marked.
  std::vector<ExactLines> exactLines;
  // While a search matches on several threads, the matcher that takes each accepted file; else
  // null, and files are matched as they are accepted.
  WindowMatcher* matcher = nullptr;
  // Group key -> group of similar fragments. Unordered: the report sorts the groups by a total
  // order, so the map's own order never shows.
  std::unordered_map<uint64_t, DupInfo> groups;
  // The groups in report order; a baseline's groups are not among them.
  std::vector<const DupInfo*> groupOrder;
  // Source lines covered by at least one place of the reported groups.
  int64_t duplicatedLines = 0;
  // The search paths that gave no file to compare (none found, or all skipped), in order.
  std::vector<std::string> searchPathsWithNothing;

  // A file excluded as a copy: its path, source lines, and the index of the earlier file.
  struct CopiedFile {
    std::string path;
    int32_t lastLineNo = 0;
    int32_t countedLines = 0;
    int32_t original = -1;
  };
  // In the order the copy check met them.
  std::vector<CopiedFile> copiedFiles;
  // One group of kind copy per set of identical files; built when the walk is over, when the
  // copies join the end of fileList so that their places can name them.
  std::vector<DupInfo> copyGroups;
  // What the machine formats report: groupOrder with the copy groups merged in by the same order.
  std::vector<const DupInfo*> resultOrder;
  // Source lines of the files excluded as copies: the threshold counts them as processed, since
  // it counts their places as duplicated.
  int64_t copiedLines = 0;
  // Places that a baseline holds no earlier place for, as (file index, line index) per group;
  // empty when no baseline was applied.
  std::unordered_map<const DupInfo*, std::vector<std::pair<int32_t, int32_t>>> newPlaces;
  bool baselineApplied = false;
  // Directory prefix common to every file searched (copies aside), or empty; set when the walk is
  // over.
  std::string baseDirectory;

  Reporter reporter;

  // Empties every container, giving the memory back (which matters after a search that ran out
  // of it). The reporter's counters are left alone.
  void clear();
};
