#include "gui/program_files.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

QString& folderOverride() {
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

TerminalCommand terminalCommand(const QString& consolePath,
                                const std::function<QString(const char*)>& env,
                                const std::function<bool(const QString&)>& onPath) {
  TerminalCommand command;
  command.program = env("TERMINAL");
  if (command.program.isEmpty()) {
    command.program = onPath("x-terminal-emulator") ? "x-terminal-emulator" : "xterm";
  }
  QString shell = env("SHELL");
  if (shell.isEmpty())
    shell = "/bin/sh";
  // "$0" names the script in messages; "$1" is the console program and "$2" the shell.
  command.arguments = {"-e", "/bin/sh", "-c", "\"$1\"; exec \"$2\"", "fmat", consolePath, shell};
  return command;
}
