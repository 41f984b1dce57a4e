// The text of a group as a baseline keeps it: one hash per normalized line.
//
// A report does not keep the lines it matched, and keeping them for every file would cost a search
// of a large tree as much memory as its source; so the few files a report needs are normalized
// again, with the settings of the search, when their groups are written or judged.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "config/settings.h"

struct DupInfo;
struct FileStr;
struct FileDetails;

// The normalized text of a search's groups, read again from their files with the search's
// settings. Not for concurrent use.
class GroupText {
 public:
  GroupText(const Settings& settings, const std::vector<FileDetails>& files)
      : settings_(settings), files_(files) {}

  // Normalizes each file that the groups' longest places lie in once, and keeps each group's
  // hashes for lineHashes(): groups come in order of size, not of file, so asking group by group
  // would read a file again for each of its groups.
  void prepare(const std::vector<const DupInfo*>& groups);

  // The CRC-32 of each normalized line of the group's longest place (of a copy, of the whole
  // file), in order. Empty when the file can no longer be read as it was.
  std::vector<uint32_t> lineHashes(const DupInfo& group);

  // For each group, the tokens of its first place as reports list it (sortedPlaces), counted over
  // the normalized text by countTokens; each file is normalized once. Copies count their whole
  // file. A place whose file can no longer be read counts 0.
  std::vector<int64_t> tokenCounts(const std::vector<const DupInfo*>& groups) const;

  // Forgets the files normalized and the hashes kept so far; a new search may find them changed.
  void clear();

  // A line the search's ring buffer counts (one whose hashed text is not empty).
  struct CountedLine {
    uint32_t hash;
    int32_t lineNo;
    // countTokens of the line's text.
    int64_t tokens;
  };

 private:
  // A file's counted lines, and those at which a marked region broke their run, in order.
  struct CountedFile {
    std::vector<CountedLine> lines;
    std::vector<size_t> breaks;
  };
  CountedFile normalize(int32_t fileIndex) const;
  const CountedFile& countedLines(int32_t fileIndex);
  // The counted line the place's first window starts at: a place names its window, and past a
  // marked region the two numbers part.
  size_t firstLineOf(const FileStr& place, const CountedFile& file) const;
  std::vector<uint32_t> hashesOf(const DupInfo& group, const CountedFile& file) const;

  const Settings& settings_;
  const std::vector<FileDetails>& files_;
  // Files normalized again, by file index, for groups asked for one at a time; emptied when it
  // grows, to bound its memory.
  std::unordered_map<int32_t, CountedFile> cache_;
  // Hashes kept by prepare().
  std::unordered_map<const DupInfo*, std::vector<uint32_t>> prepared_;
};

// The tokens of a normalized line: a run of letters, digits, '_' and bytes of 0x80 and above (a
// word or number, in any script) is one token, and every other byte that is not blank is one
// token of its own.
int64_t countTokens(const char* text, size_t length);

// The hashes as 8 lower-case hex digits each, back to back, and back again; parsing fails on
// anything else.
std::string lineHashesText(const std::vector<uint32_t>& hashes);
bool parseLineHashes(const std::string& text, std::vector<uint32_t>& hashes);
