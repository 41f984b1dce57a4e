// Renamed copies: with names or literals read as placeholders, places whose own text differs
// still group. Such a group is of kind renamed and records the lines that differ.
#pragma once

#include "config/settings.h"

struct SearchState;

// When `settings` reads names or literals as placeholders, marks each group of `state` whose
// places differ in their exact normalized text as renamed, with its differing lines. The exact
// text is what the walk kept of each counted line (state.exactLines), which this gives back; no
// file is read again. The same for every number of threads.
void markRenamedGroups(const Settings& settings, SearchState& state);
