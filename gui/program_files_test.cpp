/*
 * Checks terminalCommand against a table of environments. Each row fakes the variable lookups with
 * a map and the PATH test with one flag, then compares the chosen program and the whole argument
 * list. The console path holds a space and "$(x)", and it must come back unchanged as a single
 * argument.
 */
#include "gui/program_files.h"

#include <gtest/gtest.h>

#include <map>

namespace {

TEST(TerminalCommand, PicksTerminalAndShellAndPassesPathsAsArguments) {
  struct Row {
    const char* name;
    std::map<std::string, QString> env;
    bool haveEmulator;
    QString program;
    QString shell;
  };
  const Row rows[] = {
      {"$TERMINAL first",
       {{"TERMINAL", "myterm"}, {"SHELL", "/bin/zsh"}},
       true,
       "myterm",
       "/bin/zsh"},
      {"then x-terminal-emulator",
       {{"SHELL", "/bin/bash"}},
       true,
       "x-terminal-emulator",
       "/bin/bash"},
      {"else xterm and /bin/sh", {}, false, "xterm", "/bin/sh"},
      {"empty values count as unset", {{"TERMINAL", ""}, {"SHELL", ""}}, false, "xterm", "/bin/sh"},
  };
  // A path a shell would misread if it were ever pasted into a command line.
  const QString console = "/opt/my tools/$(x)/fmat";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TerminalCommand command = terminalCommand(
        console,
        [&row](const char* name) {
          // A variable missing from the row's map reads as the empty QString, the same as one set
          // to "", as the last row relies on.
          auto found = row.env.find(name);
          return found == row.env.end() ? QString() : found->second;
        },
        [&row](const QString& program) {
          return row.haveEmulator && program == "x-terminal-emulator";
        });
    EXPECT_EQ(command.program, row.program);
    EXPECT_EQ(command.arguments, QStringList({"-e", "/bin/sh", "-c", "\"$1\"; exec \"$2\"", "fmat",
                                              console, row.shell}));
  }
}

}  // namespace
