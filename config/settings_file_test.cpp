/*
 * Tests the settings file reader and how the console picks which file to read. Each table row
 * writes its text to a fresh temporary file, applies it to default options and compares the status
 * and the "PATH:LINE: ..." error. Further cases cover paths that cannot be read, and the order of
 * --config, FMAT_CONFIG and the requests that need no settings.
 */
#include "config/settings_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "config/command_line.h"
#include "tests/test_support.h"

using testing_support::TempDir;

namespace {

TEST(SettingsFileTest, LinesCommentsAndErrors) {
  const struct {
    const char* name;
    std::string text;
    // Empty for success, else the error after "PATH:".
    std::string error;
  } rows[] = {
      {"options with and without --, comments, blanks, CR LF and a byte order mark",
       "\xEF\xBB\xBF# gate settings\r\n\r\n  --threshold=2.5  \r\nformat=gcc\n\t# indented "
       "comment\nexclude=build "
       "dir/**\n--gitignore",
       ""},
      {"unknown option", "threshold=1\n\n--foo\n", "3: unknown option \"--foo\""},
      {"bad value", "jobs=many\n",
       "1: --jobs: invalid value \"many\" (accepted: a whole number from 1 to 1024)"},
      {"value missing", "format\n",
       "1: --format: invalid value \"\" (accepted: text, json, sarif, gcc, html, markdown or "
       "codeclimate)"},
      {"short option", "-r\n", "1: short option \"-r\" (only long options are read from a file)"},
      {"no nesting", "config=other.conf\n", "1: --config is not read from a file"},
      {"no requests", "--help\n", "1: --help is not read from a file"},
      {"no server", "# a team's file\nmcp\n", "2: --mcp is not read from a file"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    const std::string path = dir.write("fmat.conf", row.text);
    CommandLineOptions s;
    std::string error;
    // Every failing row expects kParseUnknownOption, whatever went wrong: a bad value, a missing
    // value, a short option and a refused option all end as an unknown one does.
    EXPECT_EQ(applySettingsFile(s, path, error), row.error.empty() ? 0 : kParseUnknownOption);
    EXPECT_EQ(error, row.error.empty() ? "" : path + ":" + row.error);
    // Only the first row succeeds. It sets exclude with the blank inside its value kept, and
    // gitignore by a bare name, which gives 1.
    if (row.error.empty()) {
      EXPECT_EQ(s.threshold, 2.5);
      EXPECT_EQ(s.reportFormat, kFormatGcc);
      EXPECT_EQ(s.excludePatterns, std::vector<std::string>{"build dir/**"});
      EXPECT_EQ(s.gitignore, 1);
    }
  }
}

TEST(SettingsFileTest, UnreadableFileGivesItsReason) {
  TempDir dir;
  CommandLineOptions s;
  std::string error;
  EXPECT_EQ(applySettingsFile(s, dir.path() + "none.conf", error), -1);
  EXPECT_EQ(error, dir.path() + "none.conf: No such file or directory");
  // A directory fails the same way with -1, and the error carries the system's reason for it.
  EXPECT_EQ(applySettingsFile(s, dir.path(), error), -1);
  EXPECT_EQ(error, dir.path() + ": Is a directory");
}

TEST(SettingsFileTest, CommandLineNamesTheFileBeforeTheEnvironment) {
  ::setenv("FMAT_CONFIG", "from-environment.conf", 1);
  EXPECT_EQ(settingsFileFor(" --config=team.conf -r x"), "team.conf");
  EXPECT_EQ(settingsFileFor(" -r x"), "from-environment.conf");
  // After "--" it is a search path, and -o takes it as the report file.
  EXPECT_EQ(settingsFileFor(" -r -- --config=team.conf"), "from-environment.conf");
  EXPECT_EQ(settingsFileFor(" -o --config=team.conf x"), "from-environment.conf");
  // Help and the version need no settings, and a broken file must not hide them.
  EXPECT_EQ(settingsFileFor(" -h"), "");
  EXPECT_EQ(settingsFileFor(" --config=team.conf --version"), "");
  ::unsetenv("FMAT_CONFIG");
  // With the variable gone and no --config, the result is empty, so no file is read.
  EXPECT_EQ(settingsFileFor(" -r x"), "");
}

}  // namespace
