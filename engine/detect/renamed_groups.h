// Renamed copies: with names or literals read as placeholders, places whose own text differs
// still group. Such a group is of kind renamed and records the lines that differ.
#pragma once

#include <cstdint>
#include <vector>

#include "config/settings.h"

struct DupInfo;
struct SearchState;

// When `settings` reads names or literals as placeholders, marks each group of `state` whose
// places differ in their exact normalized text as renamed, with its differing lines. The exact
// text is what the walk kept of each counted line (state.exactLines), which this gives back but
// for what keptTokenCounts needs when a token floor applies; no file is read again. The same for
// every number of threads.
void markRenamedGroups(const Settings& settings, SearchState& state);

// For each group, the tokens of its first place as reports list it (a copy: of its whole file),
// counted over the lines the walk kept (GroupText::tokenCounts reads the files again for the
// same figures). REQUIRES: markRenamedGroups ran with names or literals read as placeholders.
std::vector<int64_t> keptTokenCounts(const SearchState& state,
                                     const std::vector<const DupInfo*>& groups);
