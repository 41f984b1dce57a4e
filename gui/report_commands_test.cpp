// The menu commands that act on the report, help, the home page, the about box and the console.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gui/about_dialog.h"
#include "gui/find_dialog.h"
#include "gui/gui_test_support.h"
#include "gui/help_window.h"
#include "gui/main_window.h"
#include "gui/program_files.h"
#include "gui/report_view.h"
#include "version.h"

namespace {

// Each test gets a fresh, shown main window, with its report view and find dialog looked up once
// by object name for the test's steps.
class ReportCommandsTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    window = std::make_unique<TfrmFMAT>();
    window->show();
    memReport = child<ReportView>(window.get(), "memReport");
    findDialog = child<FindDialog>(window.get(), "FindDialog1");
  }

  void TearDown() override {
    // The window is destroyed before the base fixture's teardown, the reverse of the order in
    // SetUp.
    window.reset();
    GuiTest::TearDown();
  }

  // Triggering the QAction runs its handler as a menu pick or shortcut would, without opening any
  // menu.
  void trigger(const char* actionName) { child<QAction>(window.get(), actionName)->trigger(); }

  // The selection as (start, length); (caret, 0) without one.
  std::pair<int, int> selection() const {
    const QTextCursor cursor = memReport->textCursor();
    // The result does not depend on the direction of the selection: anchor 7 with the caret at 4
    // gives start 4 and end 7, so (4, 3).
    return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
  }

  // Saves through the Save As dialog with the given filter and returns the file's bytes.
  QByteArray saveAs(const QString& filter, const QString& name) {
    const QString path = tempPath(name);
    // The handler is registered before trigger because the Save As dialog runs modally inside
    // trigger; filter and path are captured by value.
    whenModalShown([filter, path](QWidget* dialog) {
      auto* save = qobject_cast<QFileDialog*>(dialog);
      // An ASSERT inside the lambda returns only from the lambda, so a wrong dialog skips the rest
      // of the handler and is never accepted.
      ASSERT_NE(save, nullptr);
      EXPECT_EQ(save->objectName(), "SaveDialog");
      save->selectNameFilter(filter);
      save->selectFile(path);
      QMetaObject::invokeMethod(save, "accept");
    });
    trigger("FileSaveAs");
    // The file is read only after trigger returns, by which point the dialog has been accepted and
    // the save has run.
    QFile file(path);
    // If the open fails, readAll gives an empty array, so the caller's byte comparison fails as
    // well.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
  }

  // Prints through the print dialog into a PDF file and returns its path.
  QString printToPdf() {
    const QString pdf = tempPath("printed.pdf");
    // As in saveAs, the handler must be in place before FilePrint opens its modal dialog.
    whenModalShown([pdf](QWidget* dialog) {
      auto* print = qobject_cast<QPrintDialog*>(dialog);
      ASSERT_NE(print, nullptr);
      EXPECT_EQ(print->objectName(), "PrintDialog");
      // Without a print server the dialog offers printing to a file, named in this box.
      auto* fileName = print->findChild<QLineEdit*>("filename");
      ASSERT_NE(fileName, nullptr);
      fileName->setText(pdf);
      QMetaObject::invokeMethod(print, "accept");
    });
    trigger("FilePrint");
    // The path is returned without a check that the file exists; the callers open or convert it
    // themselves.
    return pdf;
  }

  // A program folder holding the help pages of the source tree.
  QString folderWithHelp() {
    // Copies the three pages from the source tree into program/fmat-help, the layout
    // besideProgram("fmat-help/...") looks for once the program folder is set to
    // tempPath("program").
    for (const char* page : {"index.html", "cmdline.html", "opts.html"}) {
      QFile source(QString(FMAT_HELP_SOURCE_DIR) + '/' + page);
      EXPECT_TRUE(source.open(QIODevice::ReadOnly)) << page;
      writeFile(QString("program/fmat-help/") + page, source.readAll());
    }
    return tempPath("program");
  }

  // The window owns the report view and the find dialog; the two raw pointers point into it and
  // are valid only between SetUp and TearDown.
  std::unique_ptr<TfrmFMAT> window;
  ReportView* memReport = nullptr;
  FindDialog* findDialog = nullptr;
};

// In "alpha beta\nbeta gamma\ndelta beta", "beta" starts at 6, then 11 (10 characters plus the
// line break), then 28 (22 for the third line plus 6).
TEST_F(ReportCommandsTest, FindWalksThroughOccurrencesThenStartsOver) {
  memReport->setReportBytes("alpha beta\nbeta gamma\ndelta beta");
  findDialog->setFindText("beta");
  auto* findNext = child<QPushButton>(findDialog, "btnFindNext");

  // The dialog's button and the EdifFindNext action are alternated to show that they carry on from
  // the same place, the caret.
  findNext->click();
  EXPECT_EQ(selection(), std::make_pair(6, 4));
  trigger("EdifFindNext");
  EXPECT_EQ(selection(), std::make_pair(11, 4));
  findNext->click();
  EXPECT_EQ(selection(), std::make_pair(28, 4));
  trigger("EdifFindNext");  // none left: the caret goes back to the start, and no box comes up
  EXPECT_EQ(selection(), std::make_pair(0, 0));
  EXPECT_TRUE(boxes.empty());
  findNext->click();
  EXPECT_EQ(selection(), std::make_pair(6, 4));
}

// Find Next, Find Previous (Shift+F3) and the dialog's Up direction, with what the status bar says
// when a search runs off an end of the report, goes on from the other end, or finds nothing.
TEST_F(ReportCommandsTest, FindGoesBothWaysAndSaysWhenItRunsOutOrWraps) {
  memReport->setReportBytes("alpha beta\nbeta gamma\ndelta beta");
  auto* stBar = child<QStatusBar>(window.get(), "stBar");
  // Rows that expect no message compare against whatever the status bar showed before any search,
  // not against an empty text.
  const QString idle = stBar->currentMessage();
  const QString belowDone = "No more \"beta\" below: the next search starts at the top.";
  const QString aboveDone = "No more \"beta\" above: the next search starts at the end.";
  auto* findNext = child<QPushButton>(findDialog, "btnFindNext");
  auto* up = child<QRadioButton>(findDialog, "rbUp");
  auto* down = child<QRadioButton>(findDialog, "rbDown");
  EXPECT_TRUE(down->isChecked());
  // std::function wrappers let the row table hold the three kinds of step side by side.
  const std::function<void()> next = [this] { trigger("EdifFindNext"); };
  EXPECT_EQ(child<QAction>(window.get(), "EditFindPrevious")->shortcut(),
            QKeySequence(Qt::SHIFT | Qt::Key_F3));
  const std::function<void()> previous = [this] { trigger("EditFindPrevious"); };
  // Up is set only for the one click and Down is then restored, so it does not change the rows
  // after it.
  const std::function<void()> dialogUp = [&] {
    up->setChecked(true);
    findNext->click();
    down->setChecked(true);
  };
  // The rows run in order, and each starts from the selection the row before left. The report is
  // 32 characters long, so running off the start puts the caret at (32, 0). Searching up from 28
  // then finds 11, and the dialog's Up from 11 finds 6.
  const struct {
    const char* step;
    std::function<void()> action;
    std::pair<int, int> selected;
    QString status;
  } rows[] = {
      {"next", next, {6, 4}, idle},
      {"next", next, {11, 4}, idle},
      {"next", next, {28, 4}, idle},
      {"next off the end", next, {0, 0}, belowDone},
      {"next from the top", next, {6, 4}, "Search went on from the top of the report."},
      {"previous off the start", previous, {32, 0}, aboveDone},
      {"previous from the end", previous, {28, 4}, "Search went on from the end of the report."},
      {"previous", previous, {11, 4}, idle},
      {"dialog set to Up", dialogUp, {6, 4}, idle},
  };
  findDialog->setFindText("beta");
  // Starting from the top makes the first row's (6, 4) follow from the text alone.
  memReport->moveCursor(QTextCursor::Start);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.step);
    row.action();
    EXPECT_EQ(selection(), row.selected);
    EXPECT_EQ(stBar->currentMessage(), row.status);
  }

  // With no match at all, both directions give only the not-found status, and no box appears.
  findDialog->setFindText("zeta");
  for (const auto& action : {next, previous}) {
    action();
    EXPECT_EQ(stBar->currentMessage(), "\"zeta\" not found.");
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ReportCommandsTest, FindHonoursCaseAndWholeWord) {
  memReport->setReportBytes("Total subtotal total");
  // In "Total subtotal total", ignoring case finds "Total" at 0. Matching case finds the "total"
  // inside "subtotal" at 9. Adding whole word skips that one and finds 15. Whole word without case
  // finds 0 again.
  const struct {
    bool matchCase, wholeWord;
    int first;
  } rows[] = {{false, false, 0}, {true, false, 9}, {true, true, 15}, {false, true, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.matchCase << row.wholeWord);
    // Each row resets the caret, so every row reports the first match counted from the start.
    memReport->moveCursor(QTextCursor::Start);
    findDialog->setFindText("total");
    child<QCheckBox>(findDialog, "chkMatchCase")->setChecked(row.matchCase);
    child<QCheckBox>(findDialog, "chkWholeWord")->setChecked(row.wholeWord);
    trigger("EdifFindNext");
    EXPECT_EQ(selection(), std::make_pair(row.first, 5));
  }
}

TEST_F(ReportCommandsTest, FindTakesTheSelectionAsItsText) {
  memReport->setReportBytes("one two three");
  QTextCursor cursor = memReport->textCursor();
  // Anchor 4 and caret 7 select "two" in "one two three".
  cursor.setPosition(4);
  cursor.setPosition(7, QTextCursor::KeepAnchor);
  memReport->setTextCursor(cursor);
  trigger("EditFind");
  EXPECT_TRUE(findDialog->isVisible());
  EXPECT_FALSE(findDialog->isModal());
  EXPECT_EQ(findDialog->findText(), "two");
}

TEST_F(ReportCommandsTest, SelectAllAndCopyGiveTheReportBytes) {
  // 0xE9 would start a three-byte UTF-8 form, but 0xFC is no continuation byte, so each byte shows
  // as one character, é and ü. The 26 bytes show as 25 characters because CR LF is one line break.
  // Copying gives the CR LF back.
  memReport->setReportBytes("first line\r\nsecond \xe9\xfc line");
  trigger("EditSelectAll");
  EXPECT_EQ(selection(), std::make_pair(0, 25));
  trigger("EditCopy");
  EXPECT_EQ(QApplication::clipboard()->text(),
            QString::fromUtf8("first line\r\nsecond \u00e9\u00fc line"));
}

TEST_F(ReportCommandsTest, SaveAsPlainTextWritesTheReportBytes) {
  // Source lines quoted in an 8-bit encoding stay as they are, whatever the locale.
  memReport->setReportBytes("line {1}\r\n\\path\\caf\xe9 \xfc\xdf\nquoted\r\n");
  // With the plain text filter, the file must equal the input byte for byte, including the lone LF
  // and the 8-bit bytes.
  const QByteArray saved = saveAs("Text Files (*.txt)", "report.txt");
  EXPECT_EQ(saved, QByteArray("line {1}\r\n\\path\\caf\xe9 \xfc\xdf\nquoted\r\n"));
}

TEST_F(ReportCommandsTest, SaveAsRichTextEscapesTheReport) {
  memReport->setReportBytes("line {1}\r\n\\path\\caf\xe9");
  const QByteArray saved = saveAs("Rich Text Files (*.rtf)", "report.rtf");
  EXPECT_TRUE(saved.startsWith("{\\rtf1\\ansi")) << saved.toStdString();
  // In RTF, braces and backslashes are escaped with a backslash, a line ends with \par, and the
  // byte 0xE9 is written as the hex escape \'e9.
  EXPECT_TRUE(saved.contains("line \\{1\\}\\par\r\n\\\\path\\\\caf\\'e9")) << saved.toStdString();
  EXPECT_TRUE(saved.endsWith("}\r\n"));
}

TEST_F(ReportCommandsTest, FailedSaveShowsAnErrorAndWritesNothing) {
  memReport->setReportBytes("text");
  const QString path = tempPath("missing/folder/report.txt");
  // The path's folders do not exist, so opening the file fails with ENOENT, the errno whose text
  // the box must carry.
  EXPECT_FALSE(window->saveReport(path, true));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, BoxKind::Error);
  // The system's reason, for the user to act on.
  EXPECT_EQ(boxes[0].text, "Cannot save \"" + path + "\".\n" + std::strerror(ENOENT));
  // A failed save leaves no file behind, not even an empty one.
  EXPECT_FALSE(QFile::exists(path));
}

TEST_F(ReportCommandsTest, SaveThroughALinkWritesTheFileItNames) {
  memReport->setReportBytes("new text");
  const QString target = writeFile("real.txt", "old");
  const QString link = tempPath("link.txt");
  ASSERT_TRUE(QFile::link(target, link));
  ASSERT_TRUE(window->saveReport(link, true));
  // The link is still a link after the save, so the save wrote through it instead of putting a new
  // file in its place.
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  QFile file(target);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "new text");
}

TEST_F(ReportCommandsTest, PrintMakesOneJobNamedFragmatchReport) {
  memReport->setReportBytes("printed report text");
  const QString pdf = printToPdf();
  QFile file(pdf);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString title = "Fragmatch Report";
  // Each character of the ASCII title is stored as a zero byte followed by its own byte
  // (big-endian UTF-16), so "F" becomes "\0F".
  QByteArray utf16;  // how the document's title is stored
  for (QChar c : title)
    utf16 += QByteArray(1, '\0') + static_cast<char>(c.unicode());
  EXPECT_TRUE(file.readAll().contains(utf16));
}

TEST_F(ReportCommandsTest, PrintWrapsLongLinesInsideThePageInTheFixedPitchFont) {
  // Lines far wider than a page, with blanks and without, in a large font.
  std::string spaced = "0001   ";
  std::string solid = "0002   ";
  for (int i = 0; i < 40; ++i) {
    spaced += "total" + std::to_string(i) + " += \xfc" + std::to_string(i * 7) + "; ";
    solid += "x" + std::to_string(i) + "\xdf";
  }
  const std::vector<std::string> lines = {"Fragmatch 1.1.0", "", spaced, solid, "short line"};
  std::string report;
  for (const std::string& line : lines)
    report += line + "\r\n";
  memReport->setReportBytes(report);
  // A fixed-pitch font at 14 points makes the 40-part lines far wider than a page.
  QFont font("DejaVu Sans Mono");
  font.setPointSize(14);
  memReport->setFont(font);

  const QString pdf = printToPdf();
  QProcess reader;
  reader.start("pdftotext", {"-enc", "UTF-8", pdf, "-"});
  // waitForFinished also returns false when the program could not be started, hence the hint about
  // where pdftotext comes from.
  ASSERT_TRUE(reader.waitForFinished()) << "pdftotext (Debian poppler-utils) is needed";
  QString printed = QString::fromUtf8(reader.readAllStandardOutput());
  static const QRegularExpression blanks("\\s+");
  // All blanks, including the breaks that wrapping adds, are removed on both sides, so a wrapped
  // line still matches as one run.
  printed.remove(blanks);
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    // textOf gives the characters the view shows, so the byte 0xFC is compared as the printed ü.
    const QString text = memReport->textOf(line).remove(blanks);
    EXPECT_TRUE(printed.contains(text)) << printed.toStdString();
  }
  reader.start("pdffonts", {pdf});
  ASSERT_TRUE(reader.waitForFinished());
  // pdffonts lists the fonts in the PDF; the font's name there shows the print used the view's
  // font.
  EXPECT_TRUE(reader.readAllStandardOutput().contains("DejaVuSansMono"));
}

TEST_F(ReportCommandsTest, HelpShowsThePagesBesideTheProgram) {
  // Points the program folder at the copied pages, so each Help action finds them.
  setProgramFolder(folderWithHelp());
  const struct {
    const char* action;
    const char* page;
    const char* anchor;
    const char* title;
  } rows[] = {
      {"HelpContents", "index.html", "", "Fragmatch Help"},
      {"HelpIndex", "index.html", "index", "Fragmatch Help"},
      {"HelpCommandLine", "cmdline.html", "", "Fragmatch Help - Command line program fmat"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.action);
    trigger(row.action);
    ASSERT_NE(window->helpWindow(), nullptr);
    EXPECT_TRUE(window->helpWindow()->isVisible());
    // HelpIndex opens the same index.html as HelpContents, at its #index anchor.
    EXPECT_EQ(window->helpWindow()->currentPage().fileName(), row.page);
    EXPECT_EQ(window->helpWindow()->currentPage().fragment(), row.anchor);
    EXPECT_EQ(window->helpWindow()->windowTitle(), row.title);
  }
  EXPECT_TRUE(boxes.empty());
  // Closing the main window releases the help.
  window->close();
  EXPECT_EQ(window->helpWindow(), nullptr);
}

TEST_F(ReportCommandsTest, HelpOpenedFromTheOptionsDialogCanBeUsedWhileItIsOpen) {
  setProgramFolder(folderWithHelp());
  // Starts at -1, so the check after the click fails if the handler never ran.
  int scrolled = -1;
  // The handler runs while the options dialog opened by btnAdvanced is modal, and the help window
  // is opened from inside it.
  whenModalShown([this, &scrolled](QWidget* dialog) {
    child<QPushButton>(dialog, "btnHelp")->click();
    HelpWindow* help = window->helpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->currentPage().fileName(), "opts.html");
    auto* browser = child<QTextBrowser>(help, "helpBrowser");
    browser->setFocus();
    // Through the window system, which holds back input from windows a modal dialog blocks.
    QTest::keyClick(help->windowHandle(), Qt::Key_End);
    scrolled = browser->verticalScrollBar()->value();
    // Cancel closes the options dialog, so btnAdvanced's click can return.
    child<QPushButton>(dialog, "btnCancel")->click();
  });
  child<QPushButton>(window.get(), "btnAdvanced")->click();
  // A scroll position above 0 shows the End key reached the help window while the modal dialog was
  // open.
  EXPECT_GT(scrolled, 0);
}

TEST_F(ReportCommandsTest, NoBrowserShowsAnErrorBox) {
  browserFound = false;
  trigger("HomePage");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, BoxKind::Error);
  EXPECT_TRUE(boxes[0].text.startsWith("Unable to open web browser for https://"))
      << boxes[0].text.toStdString();

  // The desktop's opener is found but finds no browser: its failing exit is the only sign.
  const QString opener = writeFile("bin/xdg-open", "#!/bin/sh\necho no browser >&2\nexit 3\n");
  // The script must be executable for a PATH lookup to run it.
  QFile::setPermissions(opener, QFile::permissions(opener) | QFile::ExeOwner);
  const QByteArray savedPath = qgetenv("PATH");
  // The temporary bin folder goes first on PATH, so its xdg-open is found before any other.
  qputenv("PATH", tempPath("bin").toLocal8Bit() + ":" + savedPath);
  setUrlHook({});
  TfrmAbout about;
  about.lblHomePageClick();
  // The box comes only once the opener has exited, so the test waits for it instead of checking at
  // once.
  EXPECT_TRUE(QTest::qWaitFor([this] { return boxes.size() == 2; }));
  // PATH is restored before the assertions, so a failing ASSERT cannot leave it changed for later
  // tests.
  qputenv("PATH", savedPath);
  ASSERT_EQ(boxes.size(), 2u);
  // The about box's link carries its own from= value, the same one
  // HomePageCarriesWhereTheVisitCameFrom expects.
  EXPECT_TRUE(boxes[1].text.endsWith("?from=aboutbox10")) << boxes[1].text.toStdString();
}

TEST_F(ReportCommandsTest, HelpWithoutPagesShowsError) {
  // The temporary folder has no fmat-help folder, so no help page can be found.
  setProgramFolder(tempPath());
  trigger("HelpContents");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Help file not found\n");
  EXPECT_EQ(window->helpWindow(), nullptr);
}

TEST_F(ReportCommandsTest, HelpPagesAreBesideTheBuiltProgram) {
  // The build copies the pages beside fmatui and the tests, as an installation does.
  EXPECT_FALSE(besideProgram("fmat-help/index.html").isEmpty());
  EXPECT_FALSE(besideProgram("fmat-help/cmdline.html").isEmpty());
  EXPECT_FALSE(besideProgram("fmat-help/opts.html").isEmpty());
}

TEST_F(ReportCommandsTest, CommandLineStartsATerminalRunningTheConsoleProgram) {
  // An executable script that does nothing is enough, because the test checks only what was
  // launched.
  const QString console = writeFile("bin/fmat", "#!/bin/sh\n");
  QFile::setPermissions(console, QFile::permissions(console) | QFile::ExeOwner);
  setProgramFolder(tempPath("bin"));
  trigger("CommandLine");
  EXPECT_TRUE(boxes.empty());
  ASSERT_EQ(launches.size(), 1u);
  // The console program's path reaches the launch as one of the arguments, as terminalCommands
  // builds them.
  EXPECT_TRUE(launches[0].arguments.contains(console));

  // None starts: every terminal is tried, and the box names them.
  const QByteArray savedTerminal = qgetenv("TERMINAL");
  qputenv("TERMINAL", "myterm");
  launches.clear();
  launchSucceeds = false;
  trigger("CommandLine");
  // TERMINAL is restored before the assertions, for the same reason PATH is in
  // NoBrowserShowsAnErrorBox.
  qputenv("TERMINAL", savedTerminal);
  ASSERT_EQ(boxes.size(), 1u);
  // There are at least myterm and xterm, with x-terminal-emulator between them only when it is on
  // PATH.
  ASSERT_GE(launches.size(), 2u);
  EXPECT_EQ(launches.front().program, "myterm");
  EXPECT_EQ(launches.back().program, "xterm");
  QStringList tried;
  for (const Launch& launch : launches)
    tried << launch.program;
  // The box lists the programs in the order they were tried, joined by ", ".
  EXPECT_EQ(boxes[0].text, "Unable to open console window\nTerminals tried: " + tried.join(", ") +
                               ". Set TERMINAL to the terminal program to use.");
}

TEST_F(ReportCommandsTest, CommandLineWithoutConsoleProgramShowsError) {
  // The temporary folder holds no fmat, so the action must stop before launching anything.
  setProgramFolder(tempPath());
  trigger("CommandLine");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Command line executable file not found\n");
  EXPECT_TRUE(launches.empty());
}

TEST_F(ReportCommandsTest, HomePageCarriesWhereTheVisitCameFrom) {
  trigger("HomePage");
  TfrmAbout about;
  about.lblHomePageClick();
  ASSERT_EQ(visited.size(), 2u);
  EXPECT_TRUE(visited[0].toString().endsWith("/?from=helphomep10"))
      << visited[0].toString().toStdString();
  EXPECT_TRUE(visited[1].toString().endsWith("/?from=aboutbox10"));
  // With the query removed, the two links are equal: both lead to the same address and differ only
  // in from=.
  EXPECT_EQ(visited[0].adjusted(QUrl::RemoveQuery), visited[1].adjusted(QUrl::RemoveQuery));
}

TEST_F(ReportCommandsTest, AboutBoxShowsVersionAndBuild) {
  // The handler checks the modal about box, then clicks OK, which lets trigger return.
  whenModalShown([](QWidget* dialog) {
    EXPECT_EQ(dialog->windowTitle(), "About Fragmatch");
    const QString info = child<QTextEdit>(dialog, "memMainInfo")->toPlainText();
    // section('\n', 0, 0) takes only the first line of the information text.
    EXPECT_EQ(info.section('\n', 0, 0),
              "Fragmatch version " FMAT_VERSION " (Build " FMAT_BUILD_NUMBER_TEXT ").");
    const QString credits = child<QPlainTextEdit>(dialog, "memAbout")->toPlainText();
    EXPECT_TRUE(credits.contains("zlib"));
    EXPECT_TRUE(credits.contains("Blowfish"));
    child<QPushButton>(dialog, "OKButton")->click();
  });
  trigger("HelpAbout");
  // The literal 1.1.0 also fixes the value FMAT_VERSION must have.
  EXPECT_EQ(TfrmAbout::versionLine(),
            QString("Fragmatch version 1.1.0 (Build ") + FMAT_BUILD_NUMBER_TEXT + ").");
}

}  // namespace
