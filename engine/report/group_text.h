// The text of a group as a baseline keeps it: one hash per normalized line.
//
// A report does not keep the lines it matched, and keeping them for every file would cost a search
// of a large tree as much memory as its source; so the few files a report needs are normalized
// again, with the settings of the search, when their groups are written or judged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DupInfo;

// Normalizes each file that the groups' longest places lie in once, and keeps each group's hashes
// for groupLineHashes(): groups come in order of size, not of file, so asking group by group would
// read a file again for each of its groups.
void prepareGroupText(const std::vector<const DupInfo*>& groups);

// The CRC-32 of each normalized line of the group's longest place (of a copy, of the whole file),
// in order. Empty when the file can no longer be read as it was.
std::vector<uint32_t> groupLineHashes(const DupInfo& group);

// The hashes as 8 lower-case hex digits each, back to back, and back again; parsing fails on
// anything else.
std::string lineHashesText(const std::vector<uint32_t>& hashes);
bool parseLineHashes(const std::string& text, std::vector<uint32_t>& hashes);

// Forgets the files normalized and the hashes kept so far; a new search may find them changed.
void resetGroupText();
