/*
 * Tests that placeAt reads every report style and that editorCommand builds argument lists from
 * the environment. The remaining tests run a real search in the main window and check the results.
 * The search covers two files that share ten lines. Save As writes the format that the filter or
 * the typed name asks for. A double click opens a place by its raw bytes, either in the editor or
 * in the desktop's default application. Open in Browser writes a new page each time. The window
 * tests check their results through the launches, visited and boxes records that GuiTest keeps.
 */
#include "gui/place_opener.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/settings.h"
#include "gui/gui_test_support.h"
#include "gui/main_window.h"

namespace {

// Row 1, column 22: the mark ", line(s) " starts at 9, so the list starts at 19, "12" covers
// 19..21 and "40" covers 22..24, which gives 40. At column 0 no number covers the column, so the
// first number, 12, is taken.
TEST(PlaceAt, ReportLinesOfEveryStyle) {
  // Row 2's path holds ", " of its own, and lastIndexOf still finds the list mark. Row 9 lies past
  // the end of the list, and row 8 is empty.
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
  // Only path and line are compared, so the ReportPlace values give nothing but those two.
  const struct {
    int row;
    int column;
    // Row 3 matches the wrapped pattern, so the search walks back to row 2 for the file. Its
    // numbers are counted from column 0 of row 3 itself: "61" covers 5..7, so column 6 gives 61.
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
    // ASSERT ends the test before place is dereferenced when only one side has a value.
    ASSERT_EQ(place.has_value(), row.place.has_value());
    if (place) {
      EXPECT_EQ(place->path, row.place->path);
      EXPECT_EQ(place->line, row.place->line);
    }
  }
}

// The space and the semicolon in the path must come through unchanged in a single argument, which
// is only possible because no shell ever parses it.
TEST(EditorCommand, ArgumentListsNeverAShellString) {
  // The rows cover these cases: VISUAL wins over EDITOR; vim with TERMINAL unset and
  // x-terminal-emulator on the PATH; nano given as a full path, which still matches the list by
  // its file name, inside kitty; and a blank VISUAL that falls back to EDITOR with xterm.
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
    // For a name missing from the map, QMap::value returns an empty QString, which stands for an
    // unset variable.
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

// A search in the window, then its report saved as documents and its places opened.
class ReportPlacesTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    savedVisual = qgetenv("VISUAL");
    savedEditor = qgetenv("EDITOR");
    qunsetenv("VISUAL");
    qunsetenv("EDITOR");
    QByteArray shared;
    for (int i = 1; i <= 10; ++i)
      shared += "total += values[" + QByteArray::number(i) + "] * " + QByteArray::number(i) + ";\n";
    writeFile("tree/alpha.cpp", "int alpha;\n" + shared);
    writeFile("tree/beta.cpp", shared + "int beta;\n");
    window = std::make_unique<TfrmFMAT>();
    window->show();
    memReport = child<QPlainTextEdit>(window.get(), "memReport");
    auto* editPath = child<QComboBox>(window.get(), "editPath");
    // The edit text is cleared first, because keyClicks types after any text already there.
    editPath->setEditText(QString());
    QTest::keyClicks(editPath, tempPath("tree"));
    QTest::mouseClick(child<QPushButton>(window.get(), "btnRun"), Qt::LeftButton);
  }

  // The window is destroyed before the variables are restored, so nothing it does on the way out
  // sees the test's values.
  void TearDown() override {
    window.reset();
    restore("VISUAL", savedVisual);
    restore("EDITOR", savedEditor);
    GuiTest::TearDown();
  }

  // A null QByteArray means the variable was unset, not set to an empty value, so it is unset
  // again rather than set empty.
  static void restore(const char* name, const QByteArray& value) {
    if (value.isNull())
      qunsetenv(name);
    else
      qputenv(name, value);
  }

  // The save dialog appears only once the action is triggered, so its answer is registered
  // beforehand. The chosen filter and the full path are given, and then the dialog is accepted.
  QByteArray saveAs(const QString& filter, const QString& name) {
    const QString path = tempPath(name);
    whenModalShown([filter, path](QWidget* dialog) {
      auto* save = qobject_cast<QFileDialog*>(dialog);
      ASSERT_NE(save, nullptr);
      save->selectNameFilter(filter);
      save->selectFile(path);
      QMetaObject::invokeMethod(save, "accept");
    });
    child<QAction>(window.get(), "FileSaveAs")->trigger();
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
  }

  // The click lands 2 pixels right of the centre of the block's start. That puts it on the line's
  // first characters, so a list yields its first number.
  void doubleClickLine(const QString& startsWith, bool anywhere = false) {
    const QTextDocument* doc = memReport->document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
      if (anywhere ? !b.text().contains(startsWith) : !b.text().startsWith(startsWith))
        continue;
      QTextCursor cursor(b);
      const QPoint at = memReport->cursorRect(cursor).center() + QPoint(2, 0);
      QTest::mouseDClick(memReport->viewport(), Qt::LeftButton, {}, at);
      return;
    }
    // ADD_FAILURE lets the test go on, so the checks that follow report what happened next.
    ADD_FAILURE() << "no line " << startsWith.toStdString();
  }

  std::unique_ptr<TfrmFMAT> window;
  QPlainTextEdit* memReport = nullptr;
  QByteArray savedVisual;
  QByteArray savedEditor;
};

TEST_F(ReportPlacesTest, SaveAsJsonAndSarifWriteTheSearchsGroups) {
  const QJsonObject json =
      QJsonDocument::fromJson(saveAs("JSON Files (*.json)", "r.json")).object();
  ASSERT_EQ(json["groups"].toArray().size(), 1);
  const QJsonArray places = json["groups"].toArray()[0].toObject()["places"].toArray();
  ASSERT_EQ(places.size(), 2);
  EXPECT_EQ(places[0].toObject()["path"].toString(), tempPath("tree/alpha.cpp"));
  EXPECT_EQ(places[1].toObject()["startLine"].toInt(), 1);

  const QJsonObject sarif =
      QJsonDocument::fromJson(saveAs("SARIF Files (*.sarif)", "r.sarif")).object();
  EXPECT_EQ(sarif["version"].toString(), "2.1.0");
  EXPECT_EQ(sarif["runs"].toArray()[0].toObject()["results"].toArray().size(), 1);
  EXPECT_TRUE(boxes.empty());
}

// The typed extension decides the format when it names one the dialog offers; otherwise the
// "Files of type" box does (and adds its own extension to a bare name).
TEST_F(ReportPlacesTest, SaveAsWritesTheFormatTheTypedNameAsksFor) {
  // Each row gives the type chosen in the box, the name typed, the file that must appear and the
  // format found in it. For example, "f" under the text filter becomes f.txt, while "d.out" has no
  // known extension and takes the filter's JSON. The row "b.JSON" shows that the extension matches
  // in any case.
  const QString rtf = "Rich Text Files (*.rtf)", txt = "Text Files (*.txt)",
                json = "JSON Files (*.json)", sarif = "SARIF Files (*.sarif)",
                html = "HTML Files (*.html)";
  const struct {
    QString filter, name, written, kind;
  } rows[] = {
      {rtf, "r2.txt", "r2.txt", "text"},    {json, "x.txt", "x.txt", "text"},
      {txt, "a.rtf", "a.rtf", "rtf"},       {txt, "b.JSON", "b.JSON", "json"},
      {rtf, "c.sarif", "c.sarif", "sarif"}, {json, "d.out", "d.out", "json"},
      {rtf, "e.out", "e.out", "rtf"},       {txt, "f", "f.txt", "text"},
      {sarif, "g", "g.sarif", "sarif"},     {rtf, "h.html", "h.html", "html"},
      {html, "i", "i.html", "html"},        {json, "j.htm", "j.htm", "html"},
  };
  const std::string report = window->reportBytes();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name.toStdString());
    const QString path = tempPath(row.name);
    whenModalShown([&row, path](QWidget* dialog) {
      auto* save = qobject_cast<QFileDialog*>(dialog);
      ASSERT_NE(save, nullptr);
      // The type chosen in its box, as a user does.
      auto* types = save->findChild<QComboBox*>("fileTypeCombo");
      ASSERT_NE(types, nullptr);
      const int type = types->findText(row.filter);
      types->setCurrentIndex(type);
      emit types->activated(type);
      emit types->textActivated(row.filter);
      save->setDirectory(QFileInfo(path).path());
      // Typed into the name box, as a user does after choosing the type.
      auto* nameBox = save->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(nameBox, nullptr);
      nameBox->setText(QFileInfo(path).fileName());
      QMetaObject::invokeMethod(save, "accept");
    });
    child<QAction>(window.get(), "FileSaveAs")->trigger();
    QFile file(tempPath(row.written));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    const QJsonObject document = QJsonDocument::fromJson(saved).object();
    // Plain text is recognised by comparing it byte for byte with the report, so that check has to
    // come first. The JSON kinds are then told apart by their top-level keys.
    const QString kind = saved == QByteArray::fromStdString(report) ? "text"
                         : saved.startsWith("{\\rtf1")              ? "rtf"
                         : saved.startsWith("<!DOCTYPE html>")      ? "html"
                         : document.contains("runs")                ? "sarif"
                         : document.contains("groups")              ? "json"
                                                                    : "?";
    EXPECT_EQ(kind, row.kind);
  }
  EXPECT_TRUE(boxes.empty());
}

// The words of VISUAL become the program and its leading arguments. The double click lands on the
// list's first number, 1, for beta.cpp.
TEST_F(ReportPlacesTest, DoubleClickOpensThePlaceInTheEditor) {
  qputenv("VISUAL", "myeditor --wait");
  doubleClickLine("beta.cpp, line(s)");
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].program, "myeditor");
  EXPECT_EQ(launches[0].arguments, QStringList({"--wait", "+1", tempPath("tree/beta.cpp")}));

  // No editor named: the desktop's default application gets the file.
  qunsetenv("VISUAL");
  doubleClickLine("alpha.cpp, line(s)");
  ASSERT_EQ(visited.size(), 1u);
  EXPECT_EQ(visited[0], QUrl::fromLocalFile(tempPath("tree/alpha.cpp")));

  // Lines that name no place open nothing.
  doubleClickLine("Found 2 similar");
  // The "Found" line has no list mark, so the two counts must still total 2 from before.
  EXPECT_EQ(launches.size() + visited.size(), 2u);
}

// A file name that is not valid UTF-8 shows in the view with other characters, but the editor or
// the desktop gets the report's own bytes, in the listing styles (a path below the base folder)
// and in the compiler-like style (a full path) alike.
TEST_F(ReportPlacesTest, DoubleClickOpensANameThatIsNotUtf8ByItsBytes) {
  // The byte 0xEF followed by 'v' is not valid UTF-8, so the line is found by the text after it,
  // searched anywhere in the line.
  const std::string folder = tempPath("bytes").toStdString();
  std::filesystem::create_directories(folder);
  const std::string odd = folder + "/na\xEFve.txt";
  std::string shared;
  for (int i = 1; i <= 10; ++i)
    shared += "shared line number " + std::to_string(i) + "\n";
  std::ofstream(odd, std::ios::binary) << shared << "own line of the first\n";
  std::ofstream(folder + "/plain.txt", std::ios::binary) << shared << "own line of the other\n";

  const struct {
    uint8_t style;
    const char* line;
  } rows[] = {{kStyleNormal, "ve.txt, line(s) 1"}, {kStyleCompiler, "ve.txt(1) begin"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    window->settingsRecord().applyReportStyle(row.style);
    auto* editPath = child<QComboBox>(window.get(), "editPath");
    editPath->setEditText(QString());
    QTest::keyClicks(editPath, tempPath("bytes"));
    QTest::mouseClick(child<QPushButton>(window.get(), "btnRun"), Qt::LeftButton);
    // The records are cleared so that each style's checks see only its own double clicks.
    launches.clear();
    visited.clear();

    qputenv("VISUAL", "myeditor");
    doubleClickLine(row.line, true);
    ASSERT_EQ(launches.size(), 1u);
    // argv holds the bytes actually passed to the editor, and the last one must be the file's real
    // name, not a re-encoded one.
    EXPECT_EQ(launches[0].argv, (std::vector<std::string>{"myeditor", "+1", odd}));

    qunsetenv("VISUAL");
    doubleClickLine(row.line, true);
    ASSERT_EQ(visited.size(), 1u);
    // The address percent-encodes the raw byte 0xEF, rather than the characters the view shows for
    // it.
    EXPECT_TRUE(visited[0].toEncoded().endsWith("/bytes/na%EFve.txt"))
        << visited[0].toEncoded().toStdString();
    EXPECT_TRUE(boxes.empty());
  }
}

// Open in Browser hands the desktop's browser a page of the last search, written where it stays
// readable after the command returns.
TEST_F(ReportPlacesTest, OpenInBrowserWritesTheHtmlReportAndOpensIt) {
  // The page must name a local file ending in .html, which starts as an HTML document and lists
  // alpha.cpp's path.
  child<QAction>(window.get(), "FileOpenInBrowser")->trigger();
  ASSERT_EQ(visited.size(), 1u);
  EXPECT_TRUE(boxes.empty());
  const QUrl url = visited[0];
  ASSERT_TRUE(url.isLocalFile()) << url.toString().toStdString();
  EXPECT_TRUE(url.fileName().endsWith(".html"));
  QFile page(url.toLocalFile());
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  const QByteArray html = page.readAll();
  EXPECT_TRUE(html.startsWith("<!DOCTYPE html>\n"));
  EXPECT_TRUE(html.contains(QFile::encodeName(tempPath("tree/alpha.cpp"))));

  // A second page does not replace the first, which a browser tab may still show.
  child<QAction>(window.get(), "FileOpenInBrowser")->trigger();
  ASSERT_EQ(visited.size(), 2u);
  // The second page has its own address, and the first page stays on disk.
  EXPECT_NE(visited[1], url);
  EXPECT_TRUE(QFile::exists(url.toLocalFile()));
}

}  // namespace
