// Files that ship beside the windowed program (the help pages, the console program) and the
// terminal command that runs the console program for the user.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// The folder of the running program. Taken from the program's own executable, not from argv[0],
// which may be a bare name found through PATH.
QString programFolder();
// Tests point the lookup at a folder of their own; an empty text restores the real one.
void setProgramFolder(const QString& folder);

// The full path of `name` (relative to the program's folder) when that file can be read, else
// the empty text.
QString besideProgram(const QString& name);

struct TerminalCommand {
  QString program;
  QStringList arguments;
};

// The command that opens a terminal window running `consolePath` once without arguments and then
// the user's shell, so that the window stays open. The terminal is $TERMINAL, else
// x-terminal-emulator when it is on the PATH, else xterm; the shell is $SHELL, else /bin/sh.
// `env` reads an environment variable and `onPath` tells whether a program is on the PATH.
// The paths travel as separate arguments of a fixed script: no path is ever parsed by a shell.
TerminalCommand terminalCommand(const QString& consolePath,
                                const std::function<QString(const char*)>& env,
                                const std::function<bool(const QString&)>& onPath);
// Every terminal worth trying, in that order: $TERMINAL when set, x-terminal-emulator when it is
// on the PATH, and xterm; the first is terminalCommand's.
std::vector<TerminalCommand> terminalCommands(const QString& consolePath,
                                              const std::function<QString(const char*)>& env,
                                              const std::function<bool(const QString&)>& onPath);
