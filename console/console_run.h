// The console's run step: the dump mode, or one search in its two phases.
#pragma once

#include "config/settings.h"

void runConsole(const Settings& settings);
