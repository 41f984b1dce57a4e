/*
 * Drives the main window through its real widgets: each test builds and shows a fresh window,
 * looks its controls up by object name, types into the path box, clicks buttons and then reads the
 * report view, the status bar, the message boxes that the test support records in `boxes`, and the
 * settings store. A search runs on the window's thread and serves events while it works, so a
 * `QTimer::singleShot(0, ...)` queued just before a click fires in the middle of that search; the
 * cancel, close and Enter tests depend on this. Settings and history outlive a window only through
 * the store, so `reopen()` closes the window (which saves) and builds a new one that loads them.
 */
#include "gui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "config/settings.h"
#include "engine/report/fatal_error.h"
#include "gui/gui_test_support.h"
#include "gui/options_dialog.h"
#include "gui/program_files.h"
#include "gui/report_view.h"
#include "gui/settings_store.h"

namespace {

// Twelve lines that two files share, with lines of their own around them.
QByteArray sourceWithSharedBlock(const char* own) {
  QByteArray text = QByteArray("int ") + own + "_first = 1;\n";
  for (int i = 1; i <= 12; ++i) {
    // For i = 3 this writes "total += values[3] * 21;". Every line differs from the others, so the
    // twelve lines match across the files only as one block.
    text += "total += values[" + QByteArray::number(i) + "] * " + QByteArray::number(i * 7) + ";\n";
  }
  text += QByteArray("int ") + own + "_last = 2;\n";
  return text;
}

class MainWindowTest : public GuiTest {
 protected:
  // The window is shown as a user would see it. The controls are found by object name, so renaming
  // a control in the window breaks these lookups.
  void SetUp() override {
    GuiTest::SetUp();
    window = std::make_unique<TfrmFMAT>();
    window->show();
    editPath = child<QComboBox>(window.get(), "editPath");
    btnRun = child<QPushButton>(window.get(), "btnRun");
    memReport = child<ReportView>(window.get(), "memReport");
    stBar = child<QStatusBar>(window.get(), "stBar");
  }

  void TearDown() override {
    // The window goes before the base tears down, so whatever it does on the way out still runs
    // under the test support.
    window.reset();
    GuiTest::TearDown();
  }

  // A folder holding two C++ files that share a block of twelve lines.
  QString fixtureTree() {
    // `writeFile` takes paths relative to the test's temporary folder, and `tempPath` turns them
    // into full paths.
    writeFile("tree/alpha.cpp", sourceWithSharedBlock("alpha"));
    writeFile("tree/beta.cpp", sourceWithSharedBlock("beta"));
    return tempPath("tree");
  }

  void typePath(const QString& text) {
    // The box is emptied first and then typed into key by key, so the text arrives as a user's
    // keystrokes would and passes through the box's completion.
    editPath->setEditText(QString());
    QTest::keyClicks(editPath, text);
  }

  // A new window on the same store, as at the next start of the program.
  void reopen() {
    // Closing first lets the old window save its settings and history to the store, which the new
    // window then loads.
    window->close();
    window = std::make_unique<TfrmFMAT>();
    window->show();
    editPath = child<QComboBox>(window.get(), "editPath");
    memReport = child<ReportView>(window.get(), "memReport");
    btnRun = child<QPushButton>(window.get(), "btnRun");
    stBar = child<QStatusBar>(window.get(), "stBar");
  }

  // The control pointers are fetched again after `reopen()`, because the old window's children go
  // with it.
  std::unique_ptr<TfrmFMAT> window;
  QComboBox* editPath = nullptr;
  QPushButton* btnRun = nullptr;
  ReportView* memReport = nullptr;
  QStatusBar* stBar = nullptr;
};

TEST_F(MainWindowTest, FirstRunStartsFromDefaults) {
  EXPECT_EQ(editPath->count(), 0);
  EXPECT_EQ(editPath->currentText(), "");
  EXPECT_FALSE(child<QCheckBox>(window.get(), "chkRecurse")->isChecked());
  auto* cmbLang = child<QComboBox>(window.get(), "cmbLang");
  QStringList items;
  // Collects every item text so the order and the uniqueness can be checked.
  for (int i = 0; i < cmbLang->count(); ++i)
    items << cmbLang->itemText(i);
  // The six stored languages first, as they always were, then the others once each.
  EXPECT_EQ(items.mid(0, 7), QStringList({"All languages", "Only C++", "Only C#", "Only Delphi",
                                          "Only Java", "Only Plain Text", "Only VB"}));
  EXPECT_EQ(items.mid(7, 2), QStringList({"Only Python", "Only JavaScript"}));
  // `removeDuplicates` returns how many entries it dropped, so 0 means each language appears once.
  EXPECT_EQ(items.removeDuplicates(), 0);
  EXPECT_EQ(cmbLang->currentText(), "All languages");
  EXPECT_EQ(memReport->font().family(), "Courier New");
  EXPECT_EQ(window->windowTitle(), "Frag Match");
  // Compares the whole serialised record, not just the fields checked above, so any field that
  // starts away from its default fails here.
  EXPECT_EQ(StoredSettings::of(window->settingsRecord()).toBytes(), StoredSettings().toBytes());
}

TEST_F(MainWindowTest, SearchFillsReportAndStatusLine) {
  typePath(fixtureTree());
  QTest::mouseClick(btnRun, Qt::LeftButton);

  const QString report = memReport->toPlainText();
  EXPECT_TRUE(report.startsWith("Fragmatch 1.1.0\n\n")) << report.toStdString();
  EXPECT_TRUE(report.contains("alpha.cpp")) << report.toStdString();
  EXPECT_TRUE(report.contains("beta.cpp")) << report.toStdString();
  // The view shows the lines without carriage returns, while `reportBytes` keeps the CR LF pairs
  // exactly as the engine wrote them.
  EXPECT_FALSE(report.contains('\r'));
  EXPECT_TRUE(window->reportBytes().find("\r\n") != std::string::npos);

  const QString status = stBar->currentMessage();
  EXPECT_TRUE(status.startsWith("Done: Folders 1 Files 2 Lines 28 Fragments 1 Time "))
      << status.toStdString();
  EXPECT_TRUE(status.endsWith(" sec.")) << status.toStdString();
  // After the search the button shows its run caption again.
  EXPECT_EQ(btnRun->text(), "&Go");
  EXPECT_FALSE(window->isSearchRunning());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(MainWindowTest, CancelLeavesEmptyReportAndCancelText) {
  typePath(fixtureTree());
  // The click lands while the search serves events, where the button cancels.
  QTimer::singleShot(0, btnRun, [this] {
    EXPECT_TRUE(window->isSearchRunning());
    EXPECT_EQ(btnRun->text(), "&Cancel");
    btnRun->click();
  });
  btnRun->click();

  // A cancelled search leaves no partial report in the view.
  EXPECT_EQ(memReport->toPlainText(), "");
  const QString status = stBar->currentMessage();
  EXPECT_TRUE(status.startsWith("Cancelled by user.  Folders ")) << status.toStdString();
  EXPECT_EQ(btnRun->text(), "&Go");

  // The next search starts afresh.
  btnRun->click();
  EXPECT_TRUE(stBar->currentMessage().startsWith("Done: Folders 1 Files 2"));
  EXPECT_TRUE(memReport->toPlainText().contains("beta.cpp"));
}

TEST_F(MainWindowTest, HistoryOptionsAndFontSurviveANewWindow) {
  const QString tree = fixtureTree();
  typePath(tree);
  child<QCheckBox>(window.get(), "chkRecurse")->setChecked(true);
  auto* cmbLang = child<QComboBox>(window.get(), "cmbLang");
  cmbLang->setCurrentIndex(cmbLang->findText("Only Java"));
  // Writes the record directly, as the options dialog does, so the store must carry the value over
  // to the next window.
  window->settingsRecord().matchLines = 12;
  // Non-zero words make the round trip visible, since the window keeps these words unchanged for
  // the next store.
  window->storedReservedWords() = {1, 2, 3, 4};
  QFont font("DejaVu Sans Mono");
  font.setPointSize(13);
  memReport->setFont(font);

  reopen();

  ASSERT_EQ(editPath->count(), 1);
  EXPECT_EQ(editPath->itemText(0), tree);
  // The history keeps the path, but the new window starts with an empty text.
  EXPECT_EQ(editPath->currentText(), "");
  EXPECT_TRUE(child<QCheckBox>(window.get(), "chkRecurse")->isChecked());
  EXPECT_EQ(child<QComboBox>(window.get(), "cmbLang")->currentText(), "Only Java");
  const Settings& s = window->settingsRecord();
  EXPECT_EQ(s.matchLines, 12);
  EXPECT_EQ(s.recurse, 1);
  EXPECT_EQ(s.filterLanguage, kLangJava);
  EXPECT_EQ(window->storedReservedWords(), (std::array<uint32_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(memReport->font().family(), "DejaVu Sans Mono");
  EXPECT_EQ(memReport->font().pointSize(), 13);
}

// Garbage in the stored history never reaches the path list (nor the store again); the list can be
// cleared from the path box's context menu, which keeps the typed text and forgets the list at
// once.
TEST_F(MainWindowTest, DamagedHistoryIsDroppedAndHistoryCanBeCleared) {
  // Sixteen arbitrary bytes stored as the history value; the test relies only on their being
  // refused as history.
  const uint8_t garbage[16] = {0x9c, 0x11, 0xfe, 0x42, 0x07, 0x80, 0x33, 0xd1,
                               0x5a, 0x0d, 0x0a, 0xe4, 0x61, 0x2f, 0x90, 0x18};
  ASSERT_FALSE(writeRegValue(kHistoryValue, garbage, sizeof garbage));
  reopen();
  EXPECT_EQ(editPath->count(), 0);

  const QString tree = fixtureTree();
  // Two searches on two different texts leave two history entries.
  for (const QString& text : {tree, tree + "/alpha.cpp"}) {
    typePath(text);
    btnRun->click();
  }
  ASSERT_EQ(editPath->count(), 2);
  typePath("typed");
  // Finds the item by object name, so the caption is checked on its own below.
  auto clearAction = [](QMenu* menu) -> QAction* {
    for (QAction* action : menu->actions()) {
      if (action->objectName() == "ClearHistory")
        return action;
    }
    return nullptr;
  };
  std::unique_ptr<QMenu> menu(window->createPathContextMenu());
  QAction* clear = clearAction(menu.get());
  ASSERT_NE(clear, nullptr);
  EXPECT_EQ(clear->text(), "Clear history");
  clear->trigger();
  EXPECT_EQ(editPath->count(), 0);
  EXPECT_EQ(editPath->currentText(), "typed");
  // Reads the store with a cipher keyed the same way as the window's. This shows that clearing
  // reached the store at once, not only at close.
  CBlowFish cipher;
  keyStoreCipher(cipher);
  EXPECT_TRUE(loadHistory(cipher).empty());
  std::unique_ptr<QMenu> emptied(window->createPathContextMenu());
  ASSERT_NE(clearAction(emptied.get()), nullptr);
  // With the list empty, the item is still in the menu but cannot be chosen.
  EXPECT_FALSE(clearAction(emptied.get())->isEnabled());
  // The menus belong to the path box, which goes with the window.
  menu.reset();
  emptied.reset();

  // An empty text means the save on close adds no entry. Both the dropped garbage and the cleared
  // list must still be absent after reopening.
  typePath(QString());
  reopen();
  EXPECT_EQ(editPath->count(), 0);
  EXPECT_TRUE(boxes.empty());
}

// The window comes back at the size it was closed with.
TEST_F(MainWindowTest, WindowSizeSurvivesANewWindow) {
  window->resize(800, 500);
  reopen();
  EXPECT_EQ(window->size(), QSize(800, 500));
}

// A store folder that cannot be written is said once, with the system's reason; the window works
// on.
TEST_F(MainWindowTest, SettingsThatCannotBeSavedAreSaidOnce) {
  // A file where the store's folder should be.
  const QString config = tempPath("config");
  // A plain file named "config" makes every attempt to create the store's folder below it fail.
  writeFile("config", "not a folder");
  const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
  typePath(fixtureTree());
  // Two searches and then the close: the settings are saved several times, and each save fails,
  // yet only one box may appear.
  btnRun->click();
  btnRun->click();
  window->close();
  // The variable is restored before the assertions, so an early return cannot leave it set for
  // later tests.
  qputenv("XDG_CONFIG_HOME", saved);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, BoxKind::Error);
  // ENOTDIR is the system's reason when a part of the path is a file, not a folder.
  EXPECT_EQ(boxes[0].text, "The settings cannot be saved in \"" + config +
                               "/FMAT Software/Fragmatch_10/\".\n" + std::strerror(ENOTDIR));
  // The failed save does not stop the search from reporting.
  EXPECT_TRUE(memReport->toPlainText().contains("beta.cpp"));
}

// What the search passed over is said after it; the report stays the console's.
TEST_F(MainWindowTest, SearchPathThatFindsNothingIsSaid) {
  const QString missing = tempPath("no-such-file.cpp");
  typePath(missing);
  btnRun->click();
  ASSERT_EQ(boxes.size(), 1u);
  // The only box names the path. The report itself stays as the console program would write it.
  EXPECT_EQ(boxes[0].text, "Nothing found at \"" + missing + "\".");
  EXPECT_FALSE(memReport->toPlainText().contains("no-such-file"));
}

// A language beyond the six is kept beside the stored record, which then holds "all languages":
// a program that knows only the six still loads it.
TEST_F(MainWindowTest, ALanguageBeyondTheSixSurvivesANewWindowAndLeavesTheRecordReadable) {
  writeFile("py/a.py", sourceWithSharedBlock("a"));
  writeFile("py/b.py", sourceWithSharedBlock("b"));
  auto* cmbLang = child<QComboBox>(window.get(), "cmbLang");
  cmbLang->setCurrentIndex(cmbLang->findText("Only Python"));
  typePath(tempPath("py"));
  btnRun->click();
  // The match is reported by file and line, which shows the filter let the .py files through.
  EXPECT_TRUE(memReport->toPlainText().contains("a.py, line(s)"))
      << memReport->toPlainText().toStdString();

  reopen();
  EXPECT_EQ(child<QComboBox>(window.get(), "cmbLang")->currentText(), "Only Python");
  CBlowFish cipher;
  keyStoreCipher(cipher);
  StoredSettings stored;
  loadOptions(cipher, stored);
  // The record on disk holds no language filter, while "Only Python" is kept apart from it and
  // comes back in the new window.
  EXPECT_EQ(stored.filterLanguage, kLangNone);
}

TEST_F(MainWindowTest, SamePathTextInAnyCaseEntersHistoryOnce) {
  const QString tree = fixtureTree();
  typePath(tree);
  btnRun->click();
  // The same text searched twice still makes one history entry.
  btnRun->click();
  // Closing saves the history as a search does, without searching a path that does not exist.
  typePath(tree.toUpper());
  window->close();
  EXPECT_EQ(editPath->count(), 1);
  EXPECT_EQ(editPath->itemText(0), tree);
}

TEST_F(MainWindowTest, BlankPathTextShowsErrorAndRunsNoSearch) {
  // Both an empty text and one made only of blanks count as blank.
  for (const QString& text : {QString(), QString("   ")}) {
    SCOPED_TRACE(text.toStdString());
    boxes.clear();
    typePath(text);
    btnRun->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, BoxKind::Error);
    EXPECT_EQ(boxes[0].text, "Please enter file or directory name into \"Search path(s)\".");
    // No status line, no report and no history entry: the refusal comes before any of these.
    EXPECT_EQ(stBar->currentMessage(), "");
    EXPECT_TRUE(window->reportBytes().empty());
    EXPECT_EQ(editPath->count(), 0);
  }
}

TEST_F(MainWindowTest, MatchLengthOutsideOneTo63ShowsErrorAndRunsNoSearch) {
  // The engine would end the program on 64 or more; the window refuses before it gets there.
  const QString tree = fixtureTree();
  // Values above the range, at zero and below zero are each refused the same way.
  for (int matchLines : {64, 0, -3, 100}) {
    SCOPED_TRACE(matchLines);
    boxes.clear();
    window->settingsRecord().matchLines = matchLines;
    typePath(tree);
    btnRun->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, BoxKind::Error);
    EXPECT_TRUE(boxes[0].text.startsWith("Invalid match lines count"))
        << boxes[0].text.toStdString();
    EXPECT_TRUE(window->reportBytes().empty());
    EXPECT_EQ(memReport->toPlainText(), "");
  }
  // 63 is the largest value accepted. No new path is typed because the box still holds the tree
  // from the loop.
  window->settingsRecord().matchLines = 63;
  btnRun->click();
  // The single box is the one left from the last loop pass, so the run at 63 added none.
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(stBar->currentMessage().startsWith("Done:"));
}

TEST_F(MainWindowTest, FatalErrorShowsItsBoxThenEndsTheProgram) {
  // The death test runs in a fresh copy of this program: a forked child would share the window's
  // threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The hook prints each box to stderr, because the death test can only see what the child process
  // writes there.
  setMessageBoxHook([](QWidget*, BoxKind kind, const QString& caption, const QString& text) {
    std::fprintf(stderr, "box %d [%s] %s\n", static_cast<int>(kind), qPrintable(caption),
                 qPrintable(text));
    return true;
  });
  // `endWithFatalError` must show its box before it exits with status 255.
  EXPECT_EXIT(endWithFatalError("Too large minimal lines number"), testing::ExitedWithCode(255),
              "box 2 \\[Fragmatch Fatal Error\\] Too large minimal lines number");
}

TEST_F(MainWindowTest, UnclosedQuoteIsAParseErrorAndNothingIsSaved) {
  typePath("\"" + fixtureTree());
  btnRun->click();
  ASSERT_EQ(boxes.size(), 1u);
  // The quote is never closed, so the text is refused as a whole. No report is made and no history
  // entry is saved.
  EXPECT_EQ(boxes[0].text, "Invalid search path");
  EXPECT_TRUE(window->reportBytes().empty());
  EXPECT_EQ(editPath->count(), 0);
}

TEST_F(MainWindowTest, DashTextIsASearchPathNotAnOption) {
  writeFile("-r/one.cpp", sourceWithSharedBlock("one"));
  writeFile("-r/two.cpp", sourceWithSharedBlock("two"));
  const QString savedCurrent = QDir::currentPath();
  // Makes the relative path "-r" name the folder written above. The old current folder is restored
  // right after the click.
  QDir::setCurrent(tempPath());
  typePath("-r");
  btnRun->click();
  QDir::setCurrent(savedCurrent);

  EXPECT_TRUE(boxes.empty());
  // The text is kept as a path, and recursion stays off, so it was not read as the recurse option.
  EXPECT_EQ(window->settingsRecord().searchPaths, std::vector<std::string>{"-r"});
  EXPECT_EQ(window->settingsRecord().recurse, 0);
  EXPECT_TRUE(memReport->toPlainText().contains("two.cpp"));
}

TEST_F(MainWindowTest, BrowsedPathWithBlankIsQuotedAfterOneBlank) {
  const QString folder = tempPath("my sources");
  QDir().mkpath(folder);
  typePath("first");
  // The callback runs once the browse dialog shows modally. It picks the folder and accepts the
  // dialog through its slot.
  whenModalShown([folder](QWidget* dialog) {
    auto* browser = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->windowTitle(), "Add Directory or File to search path(s):");
    browser->setDirectory(QFileInfo(folder).path());
    browser->selectFile(folder);
    QMetaObject::invokeMethod(browser, "accept");
  });
  child<QPushButton>(window.get(), "btnPath")->click();
  // The browsed path is added after one blank and quoted because it contains a space.
  EXPECT_EQ(editPath->currentText(), "first \"" + folder + "\"");
}

TEST_F(MainWindowTest, BrowsingCanPickAFile) {
  const QString file = writeFile("plain.cpp", "int x;\n");
  whenModalShown([file](QWidget* dialog) {
    auto* browser = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(browser, nullptr);
    browser->selectFile(file);
    QMetaObject::invokeMethod(browser, "accept");
  });
  child<QPushButton>(window.get(), "btnPath")->click();
  // With the box empty, nothing is put before the chosen file's path.
  EXPECT_EQ(editPath->currentText(), file);
}

TEST_F(MainWindowTest, CloseDuringSearchAsksAndNoKeepsSearching) {
  typePath(fixtureTree());
  answerYes = false;
  // Fires during the search, so the close request arrives while the search is running.
  QTimer::singleShot(0, window.get(), [this] { window->close(); });
  btnRun->click();

  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, BoxKind::Question);
  EXPECT_EQ(boxes[0].text, "Cancel search?");
  EXPECT_TRUE(window->isVisible());
  // Answering No lets the search run to its end, and the window stays open.
  EXPECT_TRUE(stBar->currentMessage().startsWith("Done:"));
}

// Enter in the path box starts a search; during one it asks before cancelling, as closing does.
TEST_F(MainWindowTest, EnterInPathBoxDuringSearchAsksFirst) {
  const QString tree = fixtureTree();
  const struct {
    bool yes;
    const char* statusStart;
  } rows[] = {{false, "Done:"}, {true, "Cancelled by user.  Folders "}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.yes);
    boxes.clear();
    answerYes = row.yes;
    typePath(tree);
    QLineEdit* box = editPath->lineEdit();
    // The queued Enter arrives during the search that the Enter on the next line starts.
    QTimer::singleShot(0, window.get(), [box] { emit box->returnPressed(); });
    emit box->returnPressed();

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, BoxKind::Question);
    EXPECT_EQ(boxes[0].text, "Cancel search?");
    EXPECT_FALSE(window->isSearchRunning());
    EXPECT_TRUE(stBar->currentMessage().startsWith(row.statusStart))
        << stBar->currentMessage().toStdString();
    // The report is empty exactly when the answer cancelled the search.
    EXPECT_EQ(memReport->toPlainText().isEmpty(), row.yes);
  }
}

TEST_F(MainWindowTest, CloseDuringSearchYesCancelsThenClosesAndSaves) {
  const QString tree = fixtureTree();
  typePath(tree);
  answerYes = true;
  QTimer::singleShot(0, window.get(), [this] { window->close(); });
  btnRun->click();

  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(stBar->currentMessage().startsWith("Cancelled by user.  Folders "));
  EXPECT_EQ(memReport->toPlainText(), "");

  // Not shown: the constructor alone must load the history that the close saved.
  window = std::make_unique<TfrmFMAT>();
  EXPECT_EQ(child<QComboBox>(window.get(), "editPath")->itemText(0), tree);
}

TEST_F(MainWindowTest, MoreOptionsEditsTheRecordAndFontOnOk) {
  whenModalShown([](QWidget* dialog) {
    auto* options = qobject_cast<TfrmOptions*>(dialog);
    ASSERT_NE(options, nullptr);
    auto* edit = child<QLineEdit>(options, "editMatchLines");
    edit->setText(QString());
    QTest::keyClicks(edit, "12");
    QFont font("DejaVu Sans Mono");
    font.setPointSize(9);
    // The font is set through the dialog's own setter, then OK applies it and the match count to
    // the window.
    options->setReportFont(font);
    child<QPushButton>(options, "btnOK")->click();
  });
  child<QPushButton>(window.get(), "btnAdvanced")->click();
  EXPECT_EQ(window->settingsRecord().matchLines, 12);
  EXPECT_EQ(memReport->font().family(), "DejaVu Sans Mono");
  EXPECT_EQ(memReport->font().pointSize(), 9);
}

TEST_F(MainWindowTest, MoreOptionsCancelKeepsTheFont) {
  const QFont before = memReport->font();
  whenModalShown([](QWidget* dialog) {
    auto* options = qobject_cast<TfrmOptions*>(dialog);
    ASSERT_NE(options, nullptr);
    options->setReportFont(QFont("DejaVu Sans Mono"));
    // Cancel throws away the font chosen in the dialog.
    child<QPushButton>(options, "btnCancel")->click();
  });
  child<QPushButton>(window.get(), "btnAdvanced")->click();
  EXPECT_EQ(memReport->font(), before);
}

TEST_F(MainWindowTest, PathBoxSearchesWhatWasTypedNotAnEarlierPathItStarts) {
  const QString tree = fixtureTree();
  writeFile("tree/fs/gamma.cpp", sourceWithSharedBlock("gamma"));
  typePath(tree + "/fs");
  btnRun->click();
  ASSERT_EQ(editPath->count(), 1);

  // The start of the earlier path, as it was spelt and in upper case.
  for (const QString& typed : {tree, tree.toUpper()}) {
    SCOPED_TRACE(typed.toStdString());
    typePath(typed);
    EXPECT_EQ(editPath->currentText(), typed);
  }
  typePath(tree);
  // Return in the box starts a search on exactly the typed text, and the history grows to two.
  QTest::keyClick(editPath, Qt::Key_Return);
  EXPECT_EQ(window->settingsRecord().searchPaths, std::vector<std::string>{tree.toStdString()});
  EXPECT_TRUE(memReport->toPlainText().contains("beta.cpp"));
  EXPECT_EQ(editPath->count(), 2);
}

TEST_F(MainWindowTest, MenuHintCoversTheStatusLineUntilTheMenuLeavesIt) {
  typePath(fixtureTree());
  btnRun->click();
  const QString done = stBar->currentMessage();
  ASSERT_TRUE(done.startsWith("Done:"));

  // Sends the action's status tip to the window, which covers the status line with the hint.
  child<QAction>(window.get(), "FilePrint")->showStatusText(window.get());
  EXPECT_EQ(stBar->currentMessage(), "Print current file");
  window->tmrStatTimer();  // a refresh meanwhile waits behind the hint
  EXPECT_EQ(stBar->currentMessage(), "Print current file");
  // An empty status tip means the menu has left the item, so the line kept behind the hint comes
  // back.
  QStatusTipEvent left{QString()};
  QApplication::sendEvent(window.get(), &left);
  EXPECT_EQ(stBar->currentMessage(), done);
}

// The view holds the header line and then exactly what the console program writes to a report
// file; saving gives back those bytes.
TEST_F(MainWindowTest, SavedPlainTextIsTheReportFileTheConsoleWrites) {
  // Shared lines with Latin-1 bytes in code, a comment and a string, quoted in the report.
  for (const char* name : {"one", "two"}) {
    QByteArray text = QByteArray("int ") + name + ";\n";
    // This line ends in CR LF and holds Latin-1 bytes in an identifier, a string and a comment.
    text +=
        "  stra\xdf"
        "e = \"\xfc\xdf\";  // gr\xfc\xdf"
        "e\r\n";
    const QByteArray shared = sourceWithSharedBlock(name);
    // Drops the shared text's own first line, leaving the twelve shared lines and its own last
    // line.
    text += shared.mid(shared.indexOf('\n') + 1);  // without its line of its own
    writeFile(QString("latin/%1.cpp").arg(name), text);
  }
  const QString tree = tempPath("latin");
  typePath(tree);
  btnRun->click();
  // The bytes are shown as Latin-1 characters, with no replacement characters.
  EXPECT_FALSE(memReport->toPlainText().contains(QChar::ReplacementCharacter));
  EXPECT_TRUE(memReport->toPlainText().contains(QString::fromUtf8("stra\u00dfe")));
  const QString saved = tempPath("window.txt");
  ASSERT_TRUE(window->saveReport(saved, true));

  const QString written = tempPath("console.txt");
  QProcess console;
  // Runs the console program that sits beside the test on the same folder and has it write its
  // report file.
  console.start(besideProgram("fmat"), {"-o", written, tree});
  ASSERT_TRUE(console.waitForFinished());
  QFile a(saved), b(written);
  ASSERT_TRUE(a.open(QIODevice::ReadOnly));
  ASSERT_TRUE(b.open(QIODevice::ReadOnly));
  const QByteArray report = a.readAll();
  EXPECT_TRUE(
      report.contains("stra\xdf"
                      "e = \"\xfc\xdf\";"))
      << report.toStdString();
  // The saved file is the header line followed by the console's file, byte for byte.
  EXPECT_EQ(report, QByteArray::fromStdString(reportHeader()) + b.readAll());
}

TEST_F(MainWindowTest, ReportReachesTheViewInPiecesAndCancelStopsBeforeTheNextGroup) {
  // Thousands of groups: two files share many blocks of nine lines, each between lines of their
  // own.
  constexpr int kGroups = 20000;
  for (const char* name : {"left", "right"}) {
    QByteArray text;
    for (int g = 0; g < kGroups; ++g) {
      for (int i = 0; i < 9; ++i)
        text += "block" + QByteArray::number(g) + "[" + QByteArray::number(i) +
                "] = " + QByteArray::number(g * 31 + i) + ";\n";
      text += QByteArray(name) + "_only(" + QByteArray::number(g) + ");\n";
    }
    writeFile(QString("big/%1.cpp").arg(name), text);
  }
  typePath(tempPath("big"));
  auto groups = [this] {
    // Counts the groups written so far by counting "Found " in the report bytes.
    const std::string& report = window->reportBytes();
    int n = 0;
    for (size_t at = report.find("Found "); at != std::string::npos;
         at = report.find("Found ", at + 1))
      ++n;
    return n;
  };
  int groupsAtCancel = -1;
  int groupsAfterCancel = -1;
  int linesShownAtCancel = 0;
  QTimer sampler;
  // An interval of zero makes the sampler fire whenever the search serves events.
  sampler.setInterval(0);
  QObject::connect(&sampler, &QTimer::timeout, [&] {
    // Acts only while the reporting phase runs, not during the search phase before it.
    if (!window->isSearchRunning() || !stBar->currentMessage().startsWith("Reporting..."))
      return;
    // Once cancelled, each later sample records how far the report went afterwards.
    if (groupsAtCancel >= 0) {
      groupsAfterCancel = groups();
    } else if (memReport->document()->blockCount() > 100) {
      groupsAtCancel = groups();
      linesShownAtCancel = memReport->document()->blockCount();
      btnRun->click();
    }
  });
  sampler.start();
  btnRun->click();
  sampler.stop();

  // Lines were on the screen while the engine had most of the groups still to write.
  ASSERT_GT(groupsAtCancel, 0);
  EXPECT_GT(linesShownAtCancel, 100);
  // Fewer than half of the 20000 groups had been written, so the view was filled piece by piece.
  EXPECT_LT(groupsAtCancel, kGroups / 2);
  // After the cancel, at most the group being written when it arrived is finished.
  EXPECT_LE(groupsAfterCancel, groupsAtCancel + 1);
  EXPECT_TRUE(stBar->currentMessage().startsWith("Cancelled by user.  Folders "));
  EXPECT_EQ(memReport->toPlainText(), "");
  EXPECT_EQ(btnRun->text(), "&Go");
}

TEST_F(MainWindowTest, SmallestWindowShowsEveryControlWhole) {
  window->resize(window->minimumSize());
  // The minimum size is 540 by 300, so resizing to it must give exactly that.
  ASSERT_EQ(window->size(), QSize(540, 300));
  QApplication::processEvents();
  const QRect client = window->centralWidget()->rect();
  for (const char* name : {"Label1", "btnPath", "btnRun", "chkRecurse", "Label2", "cmbLang",
                           "btnAdvanced", "editPath"}) {
    SCOPED_TRACE(name);
    auto* control = child<QWidget>(window.get(), name);
    const QRect place(control->mapTo(window->centralWidget(), QPoint(0, 0)), control->size());
    EXPECT_TRUE(client.contains(place));
    // The path box stretches, so it is held only to the 150-pixel floor below. Every other control
    // gets at least its preferred width.
    if (std::string_view(name) != "editPath") {
      EXPECT_GE(control->width(), control->sizeHint().width());
    }
  }
  EXPECT_GE(child<QWidget>(window.get(), "editPath")->width(), 150);
  EXPECT_GE(memReport->height(), 100);
}

}  // namespace
