// The main window of the windowed program: search paths, language filter and recurse switch, the
// run/cancel button, the report view and the status line, with the menus that act on the report.
//
// A search runs on the window's own thread. The engine keeps the window alive through the report
// target's event serving, so handlers run nested inside a search: the run button (which then only
// cancels), the close request and the status timer. The running flag tells them apart from a new
// search.
#pragma once

#include <QMainWindow>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "config/settings.h"
#include "gui/blowfish.h"

class FindDialog;
class GuiReportTarget;
class HelpWindow;
class QAction;
class QByteArray;
class QCheckBox;
class QComboBox;
class QFileDialog;
class QLabel;
class QPrintDialog;
class QPrinter;
class QPushButton;
class QStatusBar;
class QTimer;
class ReportView;
class Search;

// Shows a fatal error's box and ends the program with status 255 (-1): the window's end of a
// search that could not begin or go on.
[[noreturn]] void endWithFatalError(const std::string& message);

class TfrmFMAT : public QMainWindow {
  Q_OBJECT

 public:
  explicit TfrmFMAT(QWidget* parent = nullptr);
  ~TfrmFMAT() override;

  // The one settings record of the program; the options dialog edits it in place.
  Settings& settingsRecord() { return settings; }
  // The stored record's reserved words, carried to the next store.
  std::array<uint32_t, 4>& storedReservedWords() { return storedReserved; }
  // The report of the last search as the engine wrote it.
  const std::string& reportBytes() const;
  bool isSearchRunning() const { return running; }
  // The path box's context menu: the editing commands and "Clear history". The caller owns it.
  QMenu* createPathContextMenu();

  // Help, as the Help menu and the options dialog ask for it: `page` is a file of the help folder,
  // optionally followed by "#anchor".
  void showHelp(const QString& page);
  HelpWindow* helpWindow() const { return help.get(); }

  // Saves the report view's text: rich text unless `plainText`. False (after an error box) when
  // the file cannot be written.
  bool saveReport(const QString& fileName, bool plainText);
  // Saves the last search's report as a document in a format of the table (kFormat...).
  bool saveDocument(const QString& fileName, uint8_t format);

 public slots:
  void btnRunClick();
  void btnPathClick();
  void btnAdvancedClick();
  void tmrStatTimer();
  // Empties the path history, keeping the typed text.
  void clearHistory();
  // Enter in the path box.
  void editPathReturn();

  void CommandLineClick();
  void FileSaveAsClick();
  void FileOpenInBrowserClick();
  void FilePrintClick();
  void FileExitClick();
  void EditCopyClick();
  void EditFindClick();
  void FindDialog1Find();
  void EdifFindNextClick();
  void EditFindPreviousClick();
  void EditSelectAllClick();
  void HelpContentsClick();
  void HelpIndexClick();
  void HelpCommandLineClick();
  void HomePageClick();
  void HelpAboutClick();

 protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  // Writes bytes to the file through a temporary file, or shows the system's reason why not.
  bool writeReportFile(const QString& fileName, const QByteArray& bytes);
  void createControls();
  void createMenus();
  void createDialogs();
  void setupLayout();
  void setupWindow();
  void loadStoredSettings();
  void setupReporter();

  void FormShow();
  bool FormCloseQuery();
  void FormClose();
  void saveSettings();
  // Tells the user, once a run, that a save of the settings failed, and why.
  void reportSettingsSaved(bool failed);
  bool matchLinesValid();
  // After a search that was not cancelled: one box with what the search passed over.
  void showSearchWarnings(bool cancelled);
  // Selects the next occurrence of the find text in the given direction, saying in the status
  // bar when there is none and when the search went round the report's end.
  void findInReport(bool backwards);
  // Runs both phases with progress; true when the user cancelled.
  bool runSearchPhases();
  // Asks the running search, if any, to stop.
  void cancelSearch();
  // Shows the status line, or keeps it for when the menu hint that covers it goes.
  void showStatusLine(const QString& line);
  QAction* addMenuItem(QMenu* menu, const char* name, const QString& caption,
                       void (TfrmFMAT::*handler)());

  Settings settings;
  // The stored record's reserved words, which the window keeps unchanged for the next store.
  std::array<uint32_t, 4> storedReserved{};
  CBlowFish storeCipher;
  std::unique_ptr<GuiReportTarget> reportTarget;
  // The running search, or the last one, whose report Save As can write again.
  std::unique_ptr<Search> search;
  std::unique_ptr<HelpWindow> help;
  bool firstShow = true;
  bool running = false;
  bool closeRequested = false;
  bool settingsFailureShown = false;
  // The window was maximised when it was last closed.
  bool startMaximised = false;
  // The latest status line, and whether a menu hint covers it.
  QString statusLine;
  bool hintShown = false;
  // The last search ran off the report's end in this direction, and the next one in it starts
  // over from the other end.
  enum class FindWrap { None, Forward, Backward } findWrap = FindWrap::None;

  QLabel* Label1 = nullptr;
  QComboBox* editPath = nullptr;
  QPushButton* btnPath = nullptr;
  QCheckBox* chkRecurse = nullptr;
  QLabel* Label2 = nullptr;
  QComboBox* cmbLang = nullptr;
  QPushButton* btnAdvanced = nullptr;
  QPushButton* btnRun = nullptr;
  ReportView* memReport = nullptr;
  QStatusBar* stBar = nullptr;
  QTimer* tmrStat = nullptr;

  QAction* CommandLine = nullptr;
  QAction* FileSaveAs = nullptr;
  QAction* FileOpenInBrowser = nullptr;
  QAction* FilePrint = nullptr;
  QAction* FileExit = nullptr;
  QAction* EditCopy = nullptr;
  QAction* EditFind = nullptr;
  QAction* EdifFindNext = nullptr;
  QAction* EditFindPrevious = nullptr;
  QAction* EditSelectAll = nullptr;
  QAction* HelpContents = nullptr;
  QAction* HelpIndex = nullptr;
  QAction* HelpCommandLine = nullptr;
  QAction* HomePage = nullptr;
  QAction* HelpAbout = nullptr;

  QFileDialog* SaveDialog = nullptr;
  FindDialog* FindDialog1 = nullptr;
  std::unique_ptr<QPrinter> printer;
};
