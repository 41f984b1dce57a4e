// Renamed copies: with names or literals read as placeholders, places whose own text differs
// still group. Such a group is of kind renamed and records the lines that differ.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "config/settings.h"
#include "engine/detect/file_str.h"

struct DupInfo;
struct SearchState;

// When `settings` reads names or literals as placeholders, marks each of `groups` (groups of
// `state`) whose places differ in their exact normalized text as renamed, with its differing
// lines. The exact text is what the walk kept of each counted line (state.exactLines), whose
// hashes this gives back; no file is read again. Each group is judged on its own, on as many
// threads as the settings' jobs, so the result is the same for every number of threads.
void markRenamedGroups(const Settings& settings, SearchState& state,
                       const std::vector<DupInfo*>& groups);

// For each group, the tokens of its first place as reports list it (a copy: of its whole file),
// counted over the lines the walk kept (GroupText::tokenCounts reads the files again for the
// same figures), on `threads` threads. REQUIRES: the search read names or literals as
// placeholders, and state.exactLines is still kept.
std::vector<int64_t> keptTokenCounts(const SearchState& state, const std::vector<DupInfo*>& groups,
                                     unsigned threads = 1);

// The tokens of placeOf(i) for each i below n, counted as above, on `threads` threads; placeOf
// is called on each of them. REQUIRES: as above.
std::vector<int64_t> keptTokenCounts(const SearchState& state, size_t n,
                                     const std::function<FileStr(size_t)>& placeOf,
                                     unsigned threads = 1);
