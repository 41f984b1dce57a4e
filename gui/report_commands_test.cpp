// The menu commands that act on the report, help, the home page, the about box and the console.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>

#include "gui/about_dialog.h"
#include "gui/find_dialog.h"
#include "gui/gui_test_support.h"
#include "gui/help_window.h"
#include "gui/main_window.h"
#include "gui/program_files.h"
#include "version.h"

namespace {

class ReportCommandsTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    window = std::make_unique<TfrmFMAT>();
    window->show();
    memReport = child<QPlainTextEdit>(window.get(), "memReport");
    findDialog = child<FindDialog>(window.get(), "FindDialog1");
  }

  void TearDown() override {
    window.reset();
    GuiTest::TearDown();
  }

  void trigger(const char* actionName) { child<QAction>(window.get(), actionName)->trigger(); }

  // The selection as (start, length); (caret, 0) without one.
  std::pair<int, int> selection() const {
    const QTextCursor cursor = memReport->textCursor();
    return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
  }

  // Saves through the Save As dialog with the given filter and returns the file's bytes.
  QByteArray saveAs(const QString& filter, const QString& name) {
    const QString path = tempPath(name);
    whenModalShown([filter, path](QWidget* dialog) {
      auto* save = qobject_cast<QFileDialog*>(dialog);
      ASSERT_NE(save, nullptr);
      EXPECT_EQ(save->objectName(), "SaveDialog");
      save->selectNameFilter(filter);
      save->selectFile(path);
      QMetaObject::invokeMethod(save, "accept");
    });
    trigger("FileSaveAs");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
  }

  // A program folder holding the help pages of the source tree.
  QString folderWithHelp() {
    for (const char* page : {"index.html", "cmdline.html", "opts.html"}) {
      QFile source(QString(FMAT_HELP_SOURCE_DIR) + '/' + page);
      EXPECT_TRUE(source.open(QIODevice::ReadOnly)) << page;
      writeFile(QString("program/fmat-help/") + page, source.readAll());
    }
    return tempPath("program");
  }

  std::unique_ptr<TfrmFMAT> window;
  QPlainTextEdit* memReport = nullptr;
  FindDialog* findDialog = nullptr;
};

TEST_F(ReportCommandsTest, FindWalksThroughOccurrencesThenStartsOver) {
  memReport->setPlainText("alpha beta\nbeta gamma\ndelta beta");
  findDialog->setFindText("beta");
  auto* findNext = child<QPushButton>(findDialog, "btnFindNext");

  findNext->click();
  EXPECT_EQ(selection(), std::make_pair(6, 4));
  trigger("EdifFindNext");
  EXPECT_EQ(selection(), std::make_pair(11, 4));
  findNext->click();
  EXPECT_EQ(selection(), std::make_pair(28, 4));
  trigger("EdifFindNext");  // none left: the caret goes back to the start, without a word
  EXPECT_EQ(selection(), std::make_pair(0, 0));
  EXPECT_TRUE(boxes.empty());
  findNext->click();
  EXPECT_EQ(selection(), std::make_pair(6, 4));
}

TEST_F(ReportCommandsTest, FindHonoursCaseAndWholeWord) {
  memReport->setPlainText("Total subtotal total");
  const struct {
    bool matchCase, wholeWord;
    int first;
  } rows[] = {{false, false, 0}, {true, false, 9}, {true, true, 15}, {false, true, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.matchCase << row.wholeWord);
    memReport->moveCursor(QTextCursor::Start);
    findDialog->setFindText("total");
    child<QCheckBox>(findDialog, "chkMatchCase")->setChecked(row.matchCase);
    child<QCheckBox>(findDialog, "chkWholeWord")->setChecked(row.wholeWord);
    trigger("EdifFindNext");
    EXPECT_EQ(selection(), std::make_pair(row.first, 5));
  }
}

TEST_F(ReportCommandsTest, FindTakesTheSelectionAsItsText) {
  memReport->setPlainText("one two three");
  QTextCursor cursor = memReport->textCursor();
  cursor.setPosition(4);
  cursor.setPosition(7, QTextCursor::KeepAnchor);
  memReport->setTextCursor(cursor);
  trigger("EditFind");
  EXPECT_TRUE(findDialog->isVisible());
  EXPECT_FALSE(findDialog->isModal());
  EXPECT_EQ(findDialog->findText(), "two");
}

TEST_F(ReportCommandsTest, SelectAllAndCopy) {
  memReport->setPlainText("first line\nsecond line");
  trigger("EditSelectAll");
  EXPECT_EQ(selection(), std::make_pair(0, 22));
  trigger("EditCopy");
  EXPECT_EQ(QApplication::clipboard()->text(), "first line\nsecond line");
}

TEST_F(ReportCommandsTest, SaveAsPlainTextWritesTheReportLines) {
  memReport->setPlainText(QString::fromUtf8("line {1}\n\\path\\caf\u00e9"));
  const QByteArray saved = saveAs("Text Files (*.txt)", "report.txt");
  EXPECT_EQ(saved, QByteArray("line {1}\r\n\\path\\caf\xc3\xa9"));
}

TEST_F(ReportCommandsTest, SaveAsRichTextEscapesTheReport) {
  memReport->setPlainText(QString::fromUtf8("line {1}\n\\path\\caf\u00e9"));
  const QByteArray saved = saveAs("Rich Text Files (*.rtf)", "report.rtf");
  EXPECT_TRUE(saved.startsWith("{\\rtf1\\ansi")) << saved.toStdString();
  EXPECT_TRUE(saved.contains("line \\{1\\}\\par\r\n\\\\path\\\\caf\\'e9")) << saved.toStdString();
  EXPECT_TRUE(saved.endsWith("}\r\n"));
}

TEST_F(ReportCommandsTest, FailedSaveShowsAnErrorAndWritesNothing) {
  memReport->setPlainText("text");
  const QString path = tempPath("missing/folder/report.txt");
  EXPECT_FALSE(window->saveReport(path, true));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, BoxKind::Error);
  EXPECT_TRUE(boxes[0].text.contains(path));
  EXPECT_FALSE(QFile::exists(path));
}

TEST_F(ReportCommandsTest, PrintMakesOneJobNamedFragmatchReport) {
  memReport->setPlainText("printed report text");
  const QString pdf = tempPath("printed.pdf");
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
  QFile file(pdf);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString title = "Fragmatch Report";
  QByteArray utf16;  // how the document's title is stored
  for (QChar c : title)
    utf16 += QByteArray(1, '\0') + static_cast<char>(c.unicode());
  EXPECT_TRUE(file.readAll().contains(utf16));
}

TEST_F(ReportCommandsTest, HelpShowsThePagesBesideTheProgram) {
  setProgramFolder(folderWithHelp());
  const struct {
    const char* action;
    const char* page;
    const char* anchor;
  } rows[] = {{"HelpContents", "index.html", ""},
              {"HelpIndex", "index.html", "index"},
              {"HelpCommandLine", "cmdline.html", ""}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.action);
    trigger(row.action);
    ASSERT_NE(window->helpWindow(), nullptr);
    EXPECT_TRUE(window->helpWindow()->isVisible());
    EXPECT_EQ(window->helpWindow()->currentPage().fileName(), row.page);
    EXPECT_EQ(window->helpWindow()->currentPage().fragment(), row.anchor);
  }
  EXPECT_TRUE(boxes.empty());
  // Closing the main window releases the help.
  window->close();
  EXPECT_EQ(window->helpWindow(), nullptr);
}

TEST_F(ReportCommandsTest, HelpWithoutPagesShowsError) {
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
  const QString console = writeFile("bin/fmat", "#!/bin/sh\n");
  QFile::setPermissions(console, QFile::permissions(console) | QFile::ExeOwner);
  setProgramFolder(tempPath("bin"));
  trigger("CommandLine");
  EXPECT_TRUE(boxes.empty());
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_TRUE(launches[0].arguments.contains(console));

  launchSucceeds = false;
  trigger("CommandLine");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Unable to open console window");
}

TEST_F(ReportCommandsTest, CommandLineWithoutConsoleProgramShowsError) {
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
  EXPECT_EQ(visited[0].adjusted(QUrl::RemoveQuery), visited[1].adjusted(QUrl::RemoveQuery));
}

TEST_F(ReportCommandsTest, AboutBoxShowsVersionAndBuild) {
  whenModalShown([](QWidget* dialog) {
    EXPECT_EQ(dialog->windowTitle(), "About Fragmatch");
    const QString info = child<QTextEdit>(dialog, "memMainInfo")->toPlainText();
    EXPECT_EQ(info.section('\n', 0, 0),
              "Fragmatch version " FMAT_VERSION " (Build " FMAT_BUILD_NUMBER_TEXT ").");
    const QString credits = child<QPlainTextEdit>(dialog, "memAbout")->toPlainText();
    EXPECT_TRUE(credits.contains("zlib"));
    EXPECT_TRUE(credits.contains("Blowfish"));
    child<QPushButton>(dialog, "OKButton")->click();
  });
  trigger("HelpAbout");
  EXPECT_EQ(TfrmAbout::versionLine(),
            QString("Fragmatch version 1.1.0 (Build ") + FMAT_BUILD_NUMBER_TEXT + ").");
}

}  // namespace
