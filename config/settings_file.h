// Settings kept in a file (--config, or the file FMAT_CONFIG names), so that a team keeps its
// gate settings beside its code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/command_line.h"

// Applies the settings file `path` to `settings`: one long option a line, with or without its
// leading "--", as `name` or `name=value` (the value is the rest of the line, blanks and quotes
// included, as an argument would be); blank lines and lines whose first non-blank byte is '#'
// are skipped, and blanks around a line are not part of it. Returns 0; kParseUnknownOption for a
// bad line, with `error` "PATH:LINE: what was wrong"; or -1 when the file cannot be read, with
// `error` "PATH: the system's reason".
int32_t applySettingsFile(CommandLineOptions& settings, const std::string& path,
                          std::string& error);

// The settings file the console reads before its command line: the value of --config among
// `commandLine`'s options, else the environment variable FMAT_CONFIG, else none (empty); none
// when the command line asks for help, the version or the languages. Leaves the parser without
// an error hook: the program installs its own afterwards.
std::string settingsFileFor(const std::string& commandLine);
// The same for the program's arguments, parsed as parseArguments reads them.
std::string settingsFileFor(const std::vector<std::string>& arguments);
