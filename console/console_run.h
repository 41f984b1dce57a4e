// The console's run step: the dump mode, or one search in its two phases. Returns the exit
// status: 1 when a threshold is set and the report's duplicated lines exceed it or the search
// could not finish its report, else 0.
#pragma once

#include "config/settings.h"

int runConsole(const Settings& settings);
