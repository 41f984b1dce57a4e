/*
 * Finds files beside the running program and builds the terminal commands that open the console
 * program. programFolder returns a process-wide override when one is set, else the executable's
 * folder, and besideProgram joins a name onto that folder. terminalCommands gathers candidate
 * terminals from the injected environment reader and PATH test, and terminalCommand takes the
 * first of them.
 */
#include "gui/program_files.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

QString& folderOverride() {
  // A function-local static, so it exists on first use from any caller; the empty text means no
  // override is set.
  static QString folder;
  return folder;
}

}  // namespace

QString programFolder() {
  const QString& folder = folderOverride();
  return folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
}

void setProgramFolder(const QString& folder) {
  folderOverride() = folder;
}

QString besideProgram(const QString& name) {
  const QString path = programFolder() + '/' + name;
  return QFileInfo(path).isReadable() ? path : QString();
}

std::vector<TerminalCommand> terminalCommands(const QString& consolePath,
                                              const std::function<QString(const char*)>& env,
                                              const std::function<bool(const QString&)>& onPath) {
  QStringList terminals;
  if (const QString chosen = env("TERMINAL"); !chosen.isEmpty())
    terminals << chosen;
  if (onPath("x-terminal-emulator"))
    terminals << "x-terminal-emulator";
  terminals << "xterm";
  // removeDuplicates keeps the first occurrence, so TERMINAL=xterm yields a single xterm entry
  // that stays first in the list.
  terminals.removeDuplicates();

  QString shell = env("SHELL");
  if (shell.isEmpty())
    shell = "/bin/sh";
  std::vector<TerminalCommand> commands;
  for (const QString& terminal : terminals) {
    // "$0" names the script in messages; "$1" is the console program and "$2" the shell.
    commands.push_back(
        {terminal, {"-e", "/bin/sh", "-c", "\"$1\"; exec \"$2\"", "fmat", consolePath, shell}});
  }
  return commands;
}

TerminalCommand terminalCommand(const QString& consolePath,
                                const std::function<QString(const char*)>& env,
                                const std::function<bool(const QString&)>& onPath) {
  // front() always has an element to take, because xterm is appended whatever the environment
  // holds.
  return terminalCommands(consolePath, env, onPath).front();
}
