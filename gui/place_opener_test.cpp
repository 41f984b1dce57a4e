#include "gui/place_opener.h"

#include <gtest/gtest.h>

#include <QMap>

namespace {

TEST(PlaceAt, ReportLinesOfEveryStyle) {
  const QStringList report = {
      "Found 3 similar fragments up to 9 lines long in the following file(s):",
      "src/a.cpp, line(s) 12 40",
      "b, c.cpp, line(s) 1 4 7 10 13 16 19 22 25 28 31 34 37 40 43 46 49 52 55",
      "  58 61 64",
      "0001 int alpha() {",
      "/w/src/a.cpp(12) begin fragment 0001, occurence 0, 9 lines",
      "/w/src/a.cpp(20) end   fragment 0001, occurence 0, 9 lines",
      "/w/x.c:7:1: note: duplicate of the code above, 9 lines [group 0123456789abcdef]",
      "",
  };
  const struct {
    int row;
    int column;
    std::optional<ReportPlace> place;
  } rows[] = {
      {1, 0, ReportPlace{"/w/src/a.cpp", 12}},
      {1, 22, ReportPlace{"/w/src/a.cpp", 40}},  // on the second number
      {2, 3, ReportPlace{"/w/b, c.cpp", 1}},
      {3, 6, ReportPlace{"/w/b, c.cpp", 61}},  // a wrapped line takes the file above
      {3, 0, ReportPlace{"/w/b, c.cpp", 58}},
      {5, 0, ReportPlace{"/w/src/a.cpp", 12}},
      {6, 0, ReportPlace{"/w/src/a.cpp", 20}},
      {7, 0, ReportPlace{"/w/x.c", 7}},
      {0, 0, std::nullopt},
      {4, 0, std::nullopt},
      {8, 0, std::nullopt},
      {9, 0, std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.row);
    const auto place = placeAt(report, row.row, row.column, "/w/");
    ASSERT_EQ(place.has_value(), row.place.has_value());
    if (place) {
      EXPECT_EQ(place->path, row.place->path);
      EXPECT_EQ(place->line, row.place->line);
    }
  }
}

TEST(EditorCommand, ArgumentListsNeverAShellString) {
  const ReportPlace place{"/w/my file;rm -rf.c", 42};
  const struct {
    QMap<QString, QString> env;
    bool terminalOnPath;
    QString program;
    QStringList arguments;
  } rows[] = {
      {{{"VISUAL", "emacsclient -n"}, {"EDITOR", "vi"}},
       true,
       "emacsclient",
       {"-n", "+42", place.path}},
      {{{"EDITOR", "vim"}}, true, "x-terminal-emulator", {"-e", "vim", "+42", place.path}},
      {{{"EDITOR", "/usr/bin/nano"}, {"TERMINAL", "kitty"}},
       true,
       "kitty",
       {"-e", "/usr/bin/nano", "+42", place.path}},
      {{{"VISUAL", " "}, {"EDITOR", "nvim"}}, false, "xterm", {"-e", "nvim", "+42", place.path}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.program.toStdString());
    const auto command = editorCommand(
        place, [&](const char* name) { return row.env.value(name); },
        [&](const QString&) { return row.terminalOnPath; });
    ASSERT_TRUE(command.has_value());
    EXPECT_EQ(command->program, row.program);
    EXPECT_EQ(command->arguments, row.arguments);
  }
  // Neither variable: the desktop's default application opens the file instead.
  EXPECT_FALSE(editorCommand(
      place, [](const char*) { return QString(); }, [](const QString&) { return true; }));
}

}  // namespace
