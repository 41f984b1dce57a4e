#include "gui/main_window.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "config/command_line.h"
#include "config/report_formats.h"
#include "engine/detect/ring_buffer.h"
#include "engine/detect/search_driver.h"
#include "engine/detect/search_state.h"
#include "engine/report/fatal_error.h"
#include "gui/about_dialog.h"
#include "gui/browser_report.h"
#include "gui/desktop_hooks.h"
#include "gui/find_dialog.h"
#include "gui/gui_report_target.h"
#include "gui/help_window.h"
#include "gui/home_page.h"
#include "gui/language_list.h"
#include "gui/options_dialog.h"
#include "gui/place_opener.h"
#include "gui/program_files.h"
#include "gui/report_view.h"
#include "gui/rtf_writer.h"
#include "gui/settings_store.h"

namespace {

constexpr char kRichTextFilter[] = "Rich Text Files (*.rtf)";
constexpr char kPlainTextFilter[] = "Text Files (*.txt)";

// The documents the window saves: the formats with a Save As filter, each file named by the
// format's name as its extension.
const ReportFormatInfo* savedFormatByFilter(const QString& filter) {
  for (const ReportFormatInfo& format : reportFormats()) {
    if (format.saveFilter != nullptr && filter == format.saveFilter)
      return &format;
  }
  return nullptr;
}

const ReportFormatInfo* savedFormatBySuffix(const QString& suffix) {
  for (const ReportFormatInfo& format : reportFormats()) {
    if (format.saveFilter != nullptr && suffix == format.name)
      return &format;
  }
  return nullptr;
}
constexpr char kHelpFolder[] = "fmat-help/";

// The window ring holds 64 lines, so a window can span at most 63 of them.
constexpr int kMaxMatchLines = RingBuffer::kSlots - 1;

// The path text without the blanks (bytes 1 to 32) the parser skips at either end.
QString withoutBlanks(const QString& text) {
  qsizetype first = 0;
  qsizetype last = text.size();
  auto isBlank = [](QChar c) { return c.unicode() >= 1 && c.unicode() <= 32; };
  while (first < last && isBlank(text[first]))
    ++first;
  while (last > first && isBlank(text[last - 1]))
    --last;
  return text.mid(first, last - first);
}

std::string toBytes(const QString& text) {
  return text.toLocal8Bit().toStdString();
}

int32_t showParseError(Settings& /*settings*/, int32_t code, const char* message,
                       const std::string& /*detail*/) {
  errorBox(QApplication::activeWindow(), QString::fromLocal8Bit(message));
  return code;
}

// Collects a document in a string.
class StringSink : public ReportSink {
 public:
  void write(std::string_view text) override { this->text.append(text); }
  std::string text;
};

// The settings store refuses to keep a record it could not read back; that fault ends the
// program, as the search's fatal errors do.
template <typename Save>
bool endOnFatalError(Save save) {
  try {
    return save();
  } catch (const FatalError& e) {
    endWithFatalError(e.what());
  }
}

ReportFont reportFontRecord(const QFont& font) {
  ReportFont record;
  record.pointSize = font.pointSize() > 0 ? font.pointSize() : QFontInfo(font).pointSize();
  record.charSet = 1;  // "any character set": the face decides, as it does everywhere here
  record.faceName = toBytes(font.family());
  return record;
}

// Writes `bytes` to `path` through a temporary file beside it, renamed over it once complete, so a
// failed save never leaves half a report in place of a file. Empty on success, else the system's
// reason (a full disk, a folder that cannot be written...), which the user needs to act on.
std::string writeFileAtomically(const std::string& name, std::string_view bytes) {
  // A link is followed, so that the file it names gets the report and the link stays a link.
  std::string path = name;
  if (char* target = realpath(name.c_str(), nullptr)) {
    path = target;
    std::free(target);
  }
  const size_t slash = path.rfind('/');
  std::string temp =
      (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + ".fmat-XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0)
    return std::strerror(errno);
  // The file gets the mode a new file would get, or keeps the one it had.
  struct stat old {};
  mode_t mode = 0666;
  if (stat(path.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode &= ~mask;
  }
  int error = fchmod(fd, mode) == 0 ? 0 : errno;
  for (size_t done = 0; error == 0 && done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno != EINTR)
      error = errno;
    else if (n > 0)
      done += static_cast<size_t>(n);
  }
  if (error == 0 && fsync(fd) != 0)
    error = errno;
  if (close(fd) != 0 && error == 0)
    error = errno;
  if (error == 0 && rename(temp.c_str(), path.c_str()) != 0)
    error = errno;
  if (error != 0) {
    unlink(temp.c_str());
    return std::strerror(error);
  }
  return {};
}

QFont designFont() {
  QFont font("Courier New");
  font.setStyleHint(QFont::TypeWriter);
  font.setPixelSize(15);
  return font;
}

// Lets the user pick a folder or a file, or type a path. A plain file dialog accepts only one of
// the two kinds, so accepting is widened to any existing path; folders open on a double click.
class PathBrowser : public QFileDialog {
 public:
  explicit PathBrowser(QWidget* parent) : QFileDialog(parent) {
    setObjectName("BrowseDialog");
    setWindowTitle("Add Directory or File to search path(s):");
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::AnyFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    setLabelText(QFileDialog::Accept, "&Add");
  }

  void accept() override {
    const QStringList files = selectedFiles();
    if (!files.isEmpty() && QFileInfo::exists(files.first())) {
      done(QDialog::Accepted);
      return;
    }
    QFileDialog::accept();
  }
};

}  // namespace

void endWithFatalError(const std::string& message) {
  fatalErrorBox(QString::fromLocal8Bit(message));
  std::exit(-1);
}

TfrmFMAT::TfrmFMAT(QWidget* parent) : QMainWindow(parent) {
  createControls();
  createMenus();
  createDialogs();
  setupLayout();
  setupWindow();
  loadStoredSettings();
  setupReporter();
}

TfrmFMAT::~TfrmFMAT() = default;

void TfrmFMAT::createControls() {
  Label1 = new QLabel("Search path(s):");
  Label1->setObjectName("Label1");
  editPath = new QComboBox;
  editPath->setObjectName("editPath");
  editPath->setEditable(true);
  // The history grows only when a search starts, never when Enter is pressed.
  editPath->setInsertPolicy(QComboBox::NoInsert);
  // What is typed is what is searched: the history is offered in the drop-down only, never
  // completed into the text (which would turn a typed folder into a longer one searched before).
  editPath->setCompleter(nullptr);
  editPath->lineEdit()->setMaxLength(1024);
  editPath->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  Label1->setBuddy(editPath);
  btnPath = new QPushButton("&Browse...");
  btnPath->setObjectName("btnPath");

  chkRecurse = new QCheckBox("Recurse subdirectories");
  chkRecurse->setObjectName("chkRecurse");
  Label2 = new QLabel("File extensions:");
  Label2->setObjectName("Label2");
  Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  cmbLang = new QComboBox;
  cmbLang->setObjectName("cmbLang");
  Label2->setBuddy(cmbLang);
  btnAdvanced = new QPushButton("&More options...");
  btnAdvanced->setObjectName("btnAdvanced");
  btnRun = new QPushButton("&Go");
  btnRun->setObjectName("btnRun");
  btnRun->setDefault(true);

  memReport = new ReportView;
  memReport->setObjectName("memReport");
  memReport->setFocusPolicy(Qt::ClickFocus);
  memReport->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  memReport->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  memReport->setFont(designFont());
  new PlaceOpener(memReport,
                  [this] { return search ? search->state().baseDirectory : std::string(); });
  // Keep a found occurrence as visible as it is with focus, for when the find dialog has it.
  QPalette palette = memReport->palette();
  palette.setColor(QPalette::Inactive, QPalette::Highlight,
                   palette.color(QPalette::Active, QPalette::Highlight));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   palette.color(QPalette::Active, QPalette::HighlightedText));
  memReport->setPalette(palette);

  stBar = new QStatusBar;
  stBar->setObjectName("stBar");
  stBar->setSizeGripEnabled(true);

  tmrStat = new QTimer(this);
  tmrStat->setObjectName("tmrStat");
  tmrStat->setInterval(1000);

  connect(btnPath, &QPushButton::clicked, this, &TfrmFMAT::btnPathClick);
  connect(btnAdvanced, &QPushButton::clicked, this, &TfrmFMAT::btnAdvancedClick);
  connect(btnRun, &QPushButton::clicked, this, &TfrmFMAT::btnRunClick);
  connect(editPath->lineEdit(), &QLineEdit::returnPressed, this, &TfrmFMAT::editPathReturn);
  connect(tmrStat, &QTimer::timeout, this, &TfrmFMAT::tmrStatTimer);

  editPath->lineEdit()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(editPath->lineEdit(), &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) {
            std::unique_ptr<QMenu> menu(createPathContextMenu());
            menu->exec(editPath->lineEdit()->mapToGlobal(at));
          });
}

QMenu* TfrmFMAT::createPathContextMenu() {
  QMenu* menu = editPath->lineEdit()->createStandardContextMenu();
  menu->setObjectName("PathContextMenu");
  menu->addSeparator();
  QAction* clear = menu->addAction("Clear history");
  clear->setObjectName("ClearHistory");
  clear->setEnabled(editPath->count() > 0);
  connect(clear, &QAction::triggered, this, &TfrmFMAT::clearHistory);
  return menu;
}

void TfrmFMAT::clearHistory() {
  // The typed text stays; only the list goes, and the store forgets it at once.
  const QString text = editPath->currentText();
  editPath->clear();
  editPath->setEditText(text);
  reportSettingsSaved(endOnFatalError([&] { return saveHistory(storeCipher, {}); }));
}

QAction* TfrmFMAT::addMenuItem(QMenu* menu, const char* name, const QString& caption,
                               void (TfrmFMAT::*handler)()) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(name);
  connect(action, &QAction::triggered, this, handler);
  return action;
}

void TfrmFMAT::createMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("MainMenu");

  QMenu* file = bar->addMenu("&File");
  file->setObjectName("File1");
  CommandLine = addMenuItem(file, "CommandLine", "Command &line...", &TfrmFMAT::CommandLineClick);
  file->addSeparator();
  FileSaveAs = addMenuItem(file, "FileSaveAs", "Save &As...", &TfrmFMAT::FileSaveAsClick);
  FileSaveAs->setStatusTip("Save current file under a new name");
  FileOpenInBrowser =
      addMenuItem(file, "FileOpenInBrowser", "Open in &Browser", &TfrmFMAT::FileOpenInBrowserClick);
  FileOpenInBrowser->setStatusTip("Show the report as a web page in the desktop's browser");
  file->addSeparator();
  FilePrint = addMenuItem(file, "FilePrint", "&Print", &TfrmFMAT::FilePrintClick);
  FilePrint->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  FilePrint->setStatusTip("Print current file");
  file->addSeparator();
  FileExit = addMenuItem(file, "FileExit", "E&xit", &TfrmFMAT::FileExitClick);
  FileExit->setStatusTip("Exit this application");

  QMenu* edit = bar->addMenu("&Edit");
  edit->setObjectName("Edit1");
  EditCopy = addMenuItem(edit, "EditCopy", "&Copy", &TfrmFMAT::EditCopyClick);
  EditCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  EditCopy->setStatusTip("Copy selected item to clipboard");
  edit->addSeparator();
  EditFind = addMenuItem(edit, "EditFind", "&Find...", &TfrmFMAT::EditFindClick);
  EditFind->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  EdifFindNext = addMenuItem(edit, "EdifFindNext", "Find &Next", &TfrmFMAT::EdifFindNextClick);
  EdifFindNext->setShortcut(QKeySequence(Qt::Key_F3));
  EditFindPrevious =
      addMenuItem(edit, "EditFindPrevious", "Find &Previous", &TfrmFMAT::EditFindPreviousClick);
  EditFindPrevious->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
  edit->addSeparator();
  EditSelectAll = addMenuItem(edit, "EditSelectAll", "Select &All", &TfrmFMAT::EditSelectAllClick);
  EditSelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));

  QMenu* helpMenu = bar->addMenu("&Help");
  helpMenu->setObjectName("Help1");
  HelpContents = addMenuItem(helpMenu, "HelpContents", "&Contents", &TfrmFMAT::HelpContentsClick);
  HelpContents->setShortcut(QKeySequence(Qt::Key_F1));
  HelpIndex = addMenuItem(helpMenu, "HelpIndex", "&Index", &TfrmFMAT::HelpIndexClick);
  HelpCommandLine = addMenuItem(helpMenu, "HelpCommandLine", "Command &Line Help",
                                &TfrmFMAT::HelpCommandLineClick);
  helpMenu->addSeparator();
  HomePage = addMenuItem(helpMenu, "HomePage", "Fragmatch on the &Web", &TfrmFMAT::HomePageClick);
  HelpAbout = addMenuItem(helpMenu, "HelpAbout", "&About...", &TfrmFMAT::HelpAboutClick);
  HelpAbout->setStatusTip("Show program information");

  // Commands on the report wait for one; Copy for a selection in it.
  auto updateReportCommands = [this] {
    const bool haveReport = !memReport->reportBytes().empty();
    FileSaveAs->setEnabled(haveReport);
    FileOpenInBrowser->setEnabled(haveReport);
    FilePrint->setEnabled(haveReport);
    EditCopy->setEnabled(haveReport && memReport->textCursor().hasSelection());
  };
  connect(memReport, &QPlainTextEdit::textChanged, this, updateReportCommands);
  connect(memReport, &QPlainTextEdit::selectionChanged, this, updateReportCommands);
  updateReportCommands();
}

void TfrmFMAT::createDialogs() {
  SaveDialog = new QFileDialog(this);
  SaveDialog->setObjectName("SaveDialog");
  SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
  SaveDialog->setFileMode(QFileDialog::AnyFile);
  QStringList filters{kRichTextFilter, kPlainTextFilter};
  for (const ReportFormatInfo& format : reportFormats()) {
    if (format.saveFilter != nullptr)
      filters << format.saveFilter;
  }
  SaveDialog->setNameFilters(filters);
  SaveDialog->selectNameFilter(kRichTextFilter);
  SaveDialog->setDefaultSuffix("rtf");
  // The added extension follows the chosen kind, so "report" saved as text is "report.txt".
  connect(SaveDialog, &QFileDialog::filterSelected, this, [this](const QString& filter) {
    const ReportFormatInfo* document = savedFormatByFilter(filter);
    const char* suffix = filter == kPlainTextFilter ? "txt"
                         : document != nullptr      ? document->name
                                                    : "rtf";
    SaveDialog->setDefaultSuffix(suffix);
  });

  FindDialog1 = new FindDialog(this);
  connect(FindDialog1, &FindDialog::find, this, &TfrmFMAT::FindDialog1Find);
}

void TfrmFMAT::setupLayout() {
  // Two rows of controls over the report. The run button stands beside the path box it runs on,
  // which leaves the second row narrow enough for the window's smallest width.
  auto* firstRow = new QHBoxLayout;
  firstRow->addWidget(Label1);
  firstRow->addWidget(editPath, 1);
  firstRow->addWidget(btnPath);
  firstRow->addWidget(btnRun);

  auto* secondRow = new QHBoxLayout;
  secondRow->addWidget(chkRecurse);
  secondRow->addStretch(1);
  secondRow->addWidget(Label2);
  secondRow->addWidget(cmbLang);
  secondRow->addWidget(btnAdvanced);

  // Both rows end in a button of one width, so the right edge lines up.
  const int buttonWidth = std::max(btnRun->sizeHint().width(), btnAdvanced->sizeHint().width());
  btnRun->setFixedWidth(buttonWidth);
  btnAdvanced->setFixedWidth(buttonWidth);

  auto* central = new QWidget;
  central->setObjectName("frmFMATClient");
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(6, 6, 6, 0);
  layout->addLayout(firstRow);
  layout->addLayout(secondRow);
  layout->addWidget(memReport, 1);
  setCentralWidget(central);
  setStatusBar(stBar);
}

void TfrmFMAT::setupWindow() {
  setObjectName("frmFMAT");
  setWindowTitle("Frag Match");
  setWindowIcon(QIcon::fromTheme("fmatui"));
  setMinimumSize(540, 300);
  resize(729, 432);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  editPath->setFocus();
}

void TfrmFMAT::loadStoredSettings() {
  settings.reset();
  keyStoreCipher(storeCipher);
  for (const std::string& item : loadHistory(storeCipher)) {
    editPath->addItem(QString::fromLocal8Bit(item));
  }
  // The list is history only: the path box starts empty.
  editPath->setCurrentIndex(-1);
  editPath->setEditText(QString());
  loadAllOptions(storeCipher, settings, storedReserved);
  chkRecurse->setChecked(settings.recurse != 0);
  // The size the window had when it was last closed, within the screen, centred again.
  if (WindowPlacement placement; loadWindowPlacement(storeCipher, placement)) {
    QSize size(placement.width, placement.height);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
      size = size.boundedTo(screen->availableGeometry().size());
    resize(size.expandedTo(minimumSize()));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
      move(screen->availableGeometry().center() - rect().center());
    startMaximised = placement.maximised;
  }
  fillLanguageList(cmbLang, "All languages", "Only ", settings.filterLanguage);
}

void TfrmFMAT::setupReporter() {
  reportTarget = std::make_unique<GuiReportTarget>(
      memReport, [this](const QString& line) { showStatusLine(line); });
}

const std::string& TfrmFMAT::reportBytes() const {
  return memReport->reportBytes();
}

bool TfrmFMAT::event(QEvent* e) {
  // A menu item's hint covers the status line while the item is highlighted; leaving it (an
  // empty tip) brings the latest status line back.
  if (e->type() == QEvent::StatusTip) {
    const QString tip = static_cast<QStatusTipEvent*>(e)->tip();
    hintShown = !tip.isEmpty();
    stBar->showMessage(hintShown ? tip : statusLine);
    return true;
  }
  return QMainWindow::event(e);
}

void TfrmFMAT::showStatusLine(const QString& line) {
  statusLine = line;
  if (!hintShown) {
    stBar->showMessage(line);
    stBar->repaint();
  }
}

void TfrmFMAT::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  FormShow();
}

void TfrmFMAT::FormShow() {
  if (!firstShow)
    return;
  firstShow = false;
  if (startMaximised)
    setWindowState(windowState() | Qt::WindowMaximized);
  ReportFont stored;
  if (loadReportFont(storeCipher, stored)) {
    QFont font(QString::fromLocal8Bit(stored.faceName));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(stored.pointSize);
    memReport->setFont(font);
  }
  memReport->clearReport();
}

void TfrmFMAT::closeEvent(QCloseEvent* e) {
  if (!FormCloseQuery()) {
    e->ignore();
    return;
  }
  FormClose();
  e->accept();
}

bool TfrmFMAT::FormCloseQuery() {
  if (!running)
    return true;
  if (askYesNo(this, "Cancel search?")) {
    closeRequested = true;
    cancelSearch();
  }
  return false;
}

void TfrmFMAT::FormClose() {
  saveSettings();
  FindDialog1->close();
  help.reset();
}

void TfrmFMAT::saveSettings() {
  settings.recurse = chkRecurse->isChecked();
  settings.filterLanguage = static_cast<uint8_t>(selectedValue(cmbLang));

  // A text is new to the history unless it is there in some letter case (MatchFixedString
  // without MatchCaseSensitive compares regardless of case).
  const QString text = editPath->currentText();
  if (!withoutBlanks(text).isEmpty() && editPath->findText(text, Qt::MatchFixedString) < 0) {
    editPath->addItem(text);
  }
  std::vector<std::string> history;
  for (int i = 0; i < editPath->count(); ++i)
    history.push_back(toBytes(editPath->itemText(i)));

  reportSettingsSaved(endOnFatalError([&] {
    const bool historyFailed = saveHistory(storeCipher, history);
    const bool optionsFailed = saveAllOptions(storeCipher, settings, storedReserved);
    const bool fontFailed = saveReportFont(storeCipher, reportFontRecord(memReport->font()));
    // A maximised window keeps the size it goes back to.
    const QSize size = isMaximized() ? normalGeometry().size() : this->size();
    const bool windowFailed =
        saveWindowPlacement(storeCipher, {size.width(), size.height(), isMaximized()});
    return historyFailed || optionsFailed || fontFailed || windowFailed;
  }));
}

void TfrmFMAT::reportSettingsSaved(bool failed) {
  // Said once a run: the settings are saved before every search, and the reason stays the same.
  if (!failed || settingsFailureShown)
    return;
  settingsFailureShown = true;
  errorBox(this, QString("The settings cannot be saved in \"%1\".\n%2")
                     .arg(QString::fromLocal8Bit(storeFolder()),
                          QString::fromLocal8Bit(storeWriteError())));
}

bool TfrmFMAT::matchLinesValid() {
  if (settings.matchLines >= 1 && settings.matchLines <= kMaxMatchLines)
    return true;
  errorBox(this, QString("Invalid match lines count: %1.\nThe number of consecutive lines that "
                         "must match can be from 1 to %2 (\"More options...\").")
                     .arg(settings.matchLines)
                     .arg(kMaxMatchLines));
  return false;
}

void TfrmFMAT::btnRunClick() {
  if (running) {
    cancelSearch();
    return;
  }
  const QString pathText = editPath->currentText();
  if (withoutBlanks(pathText).isEmpty()) {
    errorBox(this, "Please enter file or directory name into \"Search path(s)\".");
    return;
  }
  const std::string pathBytes = toBytes(pathText);
  ParseErrors errors{showParseError, {}};
  CommandLineOptions typed;
  const int32_t parsed = parseCommandLine(typed, pathBytes.c_str(), true, &errors);
  settings.searchPaths = std::move(typed.searchPaths);
  if (parsed != 0)
    return;
  // Refused here rather than by the engine, which would end the program.
  if (!matchLinesValid())
    return;
  saveSettings();

  running = true;
  btnRun->setText("&Cancel");
  reportTarget->takeWarnings();
  const bool cancelled = runSearchPhases();
  tmrStat->stop();
  running = false;
  btnRun->setText("&Go");
  // A cancelled search leaves no report.
  if (cancelled)
    memReport->clearReport();
  showSearchWarnings(cancelled);
  if (closeRequested) {
    closeRequested = false;
    close();
  }
}

bool TfrmFMAT::runSearchPhases() {
  search.reset();
  search = std::make_unique<Search>(settings, *reportTarget);
  Reporter& reporter = search->reporter();
  reporter.refreshStatus("Collecting data...");
  memReport->clearReport();
  tmrStat->start();
  memReport->appendBytes(reportHeader());

  // The report target shows the report while it is written, a piece each time it serves events.
  const Status status = search->run();
  if (status.isFatal())
    endWithFatalError(status.message());
  // The view may still be behind the engine: the rest goes in the same pieces, the window live
  // and Cancel heard between them.
  while (!reporter.isCancelled() && !memReport->showPending(GuiReportTarget::kViewBudget, true)) {
  }
  // The cancel text ends in a blank, so two blanks then stand before the counters.
  const bool cancelled = reporter.isCancelled();
  reporter.refreshStatus(cancelled ? "Cancelled by user. " : "Done:");
  return cancelled;
}

void TfrmFMAT::editPathReturn() {
  // Enter starts a search like Go; during one, a key pressed while typing must not throw the
  // search away unasked, so it asks as closing the window does.
  if (!running) {
    btnRunClick();
    return;
  }
  if (askYesNo(this, "Cancel search?") && running)
    cancelSearch();
}

void TfrmFMAT::cancelSearch() {
  if (search)
    search->reporter().setCancelled(true);
}

void TfrmFMAT::showSearchWarnings(bool cancelled) {
  // What the search passed over (a search path that names nothing, a folder it cannot read) is
  // not part of the report, which stays the console's; an empty report would otherwise look like
  // a search that found no duplicates.
  const std::vector<std::string> warnings = reportTarget->takeWarnings();
  if (cancelled || warnings.empty() || closeRequested)
    return;
  constexpr size_t kShown = 10;
  QStringList lines;
  for (size_t i = 0; i < warnings.size() && i < kShown; ++i) {
    QString line = QString::fromLocal8Bit(warnings[i]);
    line[0] = line[0].toUpper();
    lines << line + '.';
  }
  if (warnings.size() > kShown)
    lines << QString("And %1 more.").arg(warnings.size() - kShown);
  errorBox(this, lines.join('\n'));
}

void TfrmFMAT::tmrStatTimer() {
  if (search)
    search->reporter().refreshStatus(std::string());
}

void TfrmFMAT::btnPathClick() {
  PathBrowser browser(this);
  if (browser.exec() != QDialog::Accepted)
    return;
  const QStringList chosen = browser.selectedFiles();
  if (chosen.isEmpty() || chosen.first().isEmpty())
    return;
  const QString& path = chosen.first();
  QString text = editPath->currentText();
  if (!text.isEmpty())
    text += ' ';
  text += path.contains(' ') ? '"' + path + '"' : path;
  editPath->setEditText(text);
}

void TfrmFMAT::btnAdvancedClick() {
  TfrmOptions options(this, settings, [this](const QString& page) { showHelp(page); });
  options.setReportFont(memReport->font());
  if (options.exec() == QDialog::Accepted)
    memReport->setFont(options.reportFont());
}

void TfrmFMAT::CommandLineClick() {
  const QString console = besideProgram("fmat");
  if (console.isEmpty() || !QFileInfo(console).isExecutable()) {
    errorBox(this, "Command line executable file not found\n");
    return;
  }
  // A terminal that will not start (a $TERMINAL that names nothing installed, say) leaves the
  // next one to try; when none starts the user learns which were tried, to install or name one.
  QStringList tried;
  for (const TerminalCommand& command : terminalCommands(
           console, [](const char* name) { return qEnvironmentVariable(name); },
           [](const QString& program) {
             return !QStandardPaths::findExecutable(program).isEmpty();
           })) {
    if (startDetached(command.program, command.arguments))
      return;
    tried << command.program;
  }
  errorBox(this, "Unable to open console window\nTerminals tried: " + tried.join(", ") +
                     ". Set TERMINAL to the terminal program to use.");
}

void TfrmFMAT::FileSaveAsClick() {
  if (SaveDialog->exec() != QDialog::Accepted)
    return;
  const QStringList files = SaveDialog->selectedFiles();
  if (files.isEmpty())
    return;
  // A typed extension that names a kind the dialog offers is what the user asked for, whatever
  // the "Files of type" box still shows; any other name is written as the box says.
  const QString& fileName = files.first();
  const QString suffix = QFileInfo(fileName).suffix().toLower();
  QString filter = SaveDialog->selectedNameFilter();
  if (suffix == "rtf")
    filter = kRichTextFilter;
  else if (suffix == "txt")
    filter = kPlainTextFilter;
  else if (const ReportFormatInfo* typed = savedFormatBySuffix(suffix == "htm" ? "html" : suffix))
    filter = typed->saveFilter;
  if (const ReportFormatInfo* document = savedFormatByFilter(filter)) {
    saveDocument(fileName, document->id);
    return;
  }
  saveReport(fileName, filter == kPlainTextFilter);
}

bool TfrmFMAT::saveDocument(const QString& fileName, uint8_t format) {
  // Written from the search's groups, not from the view's text, which the other formats share
  // nothing with.
  StringSink document;
  if (!search || !search->reportAs(format, document)) {
    errorBox(this,
             QString("Cannot save \"%1\".\nThere is no complete report to save.").arg(fileName));
    return false;
  }
  return writeReportFile(
      fileName, QByteArray(document.text.data(), static_cast<qsizetype>(document.text.size())));
}

bool TfrmFMAT::saveReport(const QString& fileName, bool plainText) {
  // The view's whole content is saved, header line included. Plain text is the report's own
  // bytes; rich text holds the characters the view shows.
  const std::string_view report = memReport->reportBytes();
  QByteArray bytes;
  if (plainText) {
    bytes = QByteArray(report.data(), static_cast<qsizetype>(report.size()));
  } else {
    // The face the view really draws: the font asked for may not be installed here.
    const std::string rtf =
        rtfDocument(memReport->textOf(report), QFontInfo(memReport->font()).family(),
                    reportFontRecord(memReport->font()).pointSize);
    bytes = QByteArray(rtf.data(), static_cast<qsizetype>(rtf.size()));
  }
  return writeReportFile(fileName, bytes);
}

bool TfrmFMAT::writeReportFile(const QString& fileName, const QByteArray& bytes) {
  const std::string reason = writeFileAtomically(QFile::encodeName(fileName).toStdString(),
                                                 std::string_view(bytes.data(), bytes.size()));
  if (reason.empty())
    return true;
  errorBox(this, QString("Cannot save \"%1\".\n%2").arg(fileName, QString::fromLocal8Bit(reason)));
  return false;
}

void TfrmFMAT::FileOpenInBrowserClick() {
  StringSink page;
  if (search)
    search->reportAs(kFormatHtml, page);
  openReportInBrowser(this, page.text);
}

void TfrmFMAT::FilePrintClick() {
  if (!printer)
    printer = std::make_unique<QPrinter>();
  QPrintDialog dialog(printer.get(), this);
  dialog.setObjectName("PrintDialog");
  dialog.setOption(QAbstractPrintDialog::PrintSelection);
  if (dialog.exec() != QDialog::Accepted)
    return;
  printer->setDocName("Fragmatch Report");
  // The whole report is printed whatever range was chosen.
  printer->setPrintRange(QPrinter::AllPages);
  printer->setFromTo(0, 0);
  memReport->printReport(printer.get());
}

void TfrmFMAT::FileExitClick() {
  close();
}

void TfrmFMAT::EditCopyClick() {
  memReport->copy();
}

void TfrmFMAT::EditSelectAllClick() {
  memReport->selectAll();
  memReport->setFocus();
}

void TfrmFMAT::EditFindClick() {
  const QString selected = memReport->textCursor().selectedText();
  if (!selected.isEmpty())
    FindDialog1->setFindText(selected);
  FindDialog1->show();
  FindDialog1->raise();
  FindDialog1->activateWindow();
}

void TfrmFMAT::FindDialog1Find() {
  findInReport(FindDialog1->searchUp());
}

void TfrmFMAT::EdifFindNextClick() {
  FindDialog1Find();
}

void TfrmFMAT::EditFindPreviousClick() {
  findInReport(true);
}

void TfrmFMAT::findInReport(bool backwards) {
  const QString what = FindDialog1->findText();
  if (what.isEmpty())
    return;
  QTextDocument::FindFlags flags;
  if (FindDialog1->matchCase())
    flags |= QTextDocument::FindCaseSensitively;
  if (FindDialog1->wholeWord())
    flags |= QTextDocument::FindWholeWords;
  if (backwards)
    flags |= QTextDocument::FindBackward;

  QTextCursor caret = memReport->textCursor();
  // Forwards from one past the selection's start, so that a repeated search moves on to the next
  // occurrence; backwards from the selection's start, which finds the one before it.
  int from = caret.position();
  if (caret.hasSelection())
    from = backwards ? caret.selectionStart() : caret.selectionStart() + 1;
  const FindWrap direction = backwards ? FindWrap::Backward : FindWrap::Forward;
  const QTextCursor found = memReport->document()->find(what, from, flags);
  if (found.isNull()) {
    // None left this way: the caret goes to the report's other end, so the next search in the
    // same direction starts over, and the status bar says so.
    const int restart = backwards ? memReport->document()->characterCount() - 1 : 0;
    const bool anywhere =
        !memReport->document()->find(what, backwards ? restart : 0, flags).isNull();
    caret.setPosition(restart);
    memReport->setTextCursor(caret);
    findWrap = anywhere ? direction : FindWrap::None;
    if (!anywhere)
      stBar->showMessage(QString("\"%1\" not found.").arg(what));
    else if (backwards)
      stBar->showMessage(
          QString("No more \"%1\" above: the next search starts at the end.").arg(what));
    else
      stBar->showMessage(
          QString("No more \"%1\" below: the next search starts at the top.").arg(what));
    return;
  }
  memReport->setFocus();
  memReport->setTextCursor(found);
  if (findWrap == direction) {
    stBar->showMessage(backwards ? "Search went on from the end of the report."
                                 : "Search went on from the top of the report.");
  } else if (!hintShown) {
    stBar->showMessage(statusLine);
  }
  findWrap = FindWrap::None;
}

void TfrmFMAT::HelpContentsClick() {
  showHelp("index.html");
}

void TfrmFMAT::HelpIndexClick() {
  showHelp("index.html#index");
}

void TfrmFMAT::HelpCommandLineClick() {
  showHelp("cmdline.html");
}

void TfrmFMAT::showHelp(const QString& page) {
  const QString file = page.section('#', 0, 0);
  const QString anchor = page.section('#', 1);
  const QString path = besideProgram(kHelpFolder + file);
  if (path.isEmpty()) {
    errorBox(this, "Help file not found\n");
    return;
  }
  if (!help)
    help = std::make_unique<HelpWindow>(besideProgram(QString(kHelpFolder) + "index.html"));
  help->showPage(anchor.isEmpty() ? path : path + '#' + anchor);
}

void TfrmFMAT::HomePageClick() {
  openUrl(this, homePageUrl(kHomePageFromHelpMenu));
}

void TfrmFMAT::HelpAboutClick() {
  TfrmAbout about(this);
  about.exec();
}
