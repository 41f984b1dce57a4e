// The command-line parser shared by both programs.
//
// A command line (one text, or the program's argument list) becomes changes of a Settings record
// and of the console's requests beside it (CommandLineOptions): options switch settings, every
// other token is a search path. Errors go through a hook that each program installs (the console
// prints its usage text and ends, the window shows a box); the parser itself never ends the
// process.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config/settings.h"

// What the console runs instead of one search (ConsoleRequests::server).
enum : uint8_t {
  kServerNone = 0,
  kServerLsp = 1,  // a language server for editors
  kServerMcp = 2,  // a Model Context Protocol server for coding agents
};

// What a command line asks of the console program besides the settings of its search. The same
// option table sets them, but no engine part reads them.
struct ConsoleRequests {
  // Print the normalized text of the first search path instead of searching.
  uint8_t preprocessOnly = 0;
  // A settings file named by --config; the console reads it before the command line.
  std::string configFile;
  // --lsp or --mcp: serve the search paths (or the editor's workspace) over standard input and
  // output until the client ends the session, rather than search once (kServer...). A server
  // needs no search path: the client names its workspace, or the current folder is searched.
  uint8_t server = kServerNone;
};

// What a parse fills: the settings of one search, and the console's requests beside them.
struct CommandLineOptions : Settings, ConsoleRequests {};

// Result codes and their messages.
enum : int32_t {
  kParseListLanguages = 3,       // "Languages requested" (--list-languages)
  kParseVersion = 2,             // "Version requested" (--version)
  kParseLongHelp = 1,            // "Help requested" (--help: the usage text and the long options)
  kParseHelp = 0,                // "Help requested"
  kParseBadOutputFile = -1,      // "Invalid output file name"
  kParseBadForcedLanguage = -2,  // "Invalid forced language"
  kParseBadFilterLanguage = -3,  // "Invalid filter language"
  kParseBadReportLines = -4,     // "Invalid report lines count"
  kParseBadMatchLines = -5,      // "Invalid match lines count"
  kParseBadSearchPath = -6,      // "Invalid search path"
  kParseNoSearchPaths = -7,      // "No search paths specified"
  kParseEmptyCommandLine = -8,   // "Empty command line"
  kParseUnknownOption = -9,      // "Unknown option"
};

// Receives every parse error (and the help request) with its detail line; its result is what the
// parser returns.
using ParseErrorHook = std::function<int32_t(Settings& settings, int32_t code, const char* message,
                                             const std::string& detail)>;

// How one parse tells of errors: each goes to `hook` (without one, the parser returns the code
// unchanged), and `detail` keeps one line on the last met: the message and the offending text, as
// in `Unknown option "-x"` or `--jobs: invalid value "many" (accepted: a whole number from 1 to
// 1024)`; empty after a parse without error. Each parse has its own, so parses on different threads
// or of different programs never see each other's.
struct ParseErrors {
  ParseErrorHook hook;
  std::string detail;
};

// The long options, one CR LF line each (`  --name=VALUE  help`), for the end of --help.
std::string longOptionsHelp();

// Applies one line of a settings file (--config): a long option with or without its leading
// "--", as `name` or `name=value`, the value being the rest of the line as it stands. Returns 0,
// or kParseUnknownOption with `detail` saying what was wrong.
// Requests (--help, --version, --list-languages) and --config itself are refused there.
int32_t parseSettingsLine(CommandLineOptions& settings, const std::string& line,
                          std::string& detail);

// Parses `text` into `settings`. Outside `pathsOnly`, a token "--" ends the options: every later
// token is a search path, even one that begins with '-'. With `pathsOnly` every token is a search
// path. Returns 0, or the result of `errors`' hook for the first error met; the record keeps what
// was changed before the error.
int32_t parseCommandLine(CommandLineOptions& settings, const char* text, bool pathsOnly,
                         ParseErrors* errors = nullptr);

// Parses the program's arguments (without the program's name) into `settings`, options enabled.
// Each argument is one token, so a path may hold blanks and double quotes; inside an option
// argument, letters, counts and values group as in the text form (-rb, -k3, -ec++, -ofile), and
// an option that takes a value at the end of its argument takes the next argument. As a joined
// text did, an argument holding a space is a path unless it is a long option with '=' before
// the space, and a path or file name that opens a double quote and never closes it is an error.
int32_t parseArguments(CommandLineOptions& settings, const std::vector<std::string>& arguments,
                       ParseErrors* errors = nullptr);

// The console's usage text: 24 lines, each ended by CR LF.
extern const char kUsageText[];
