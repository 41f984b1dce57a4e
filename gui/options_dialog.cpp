#include "gui/options_dialog.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cstdint>

#include "gui/language_list.h"
#include "gui/settings_store.h"
#include "gui/up_down.h"

namespace {

// The arrows cover every match length a search takes, 1 to 63 (the matcher's window ring has 64
// slots): the edit box shows the arrows' position, so a narrower range would show a stored 3 as 4
// and OK would quietly store 4. A typed number is still taken as typed and checked when the
// search starts.
constexpr int kMatchLinesMin = 1;
constexpr int kMatchLinesMax = 63;
constexpr int kReportLinesMin = 0;
constexpr int kReportLinesMax = 99;
// The ranges the command line takes for --max-gap and --min-tokens.
constexpr int kMaxGapMax = 10;
constexpr int kMinTokensMax = 1000000;

// The number typed into `edit`, or the arrows' position when the text is not an integer.
int32_t typedNumber(const QLineEdit* edit, const UpDown* upDown) {
  bool isNumber = false;
  const int value = edit->text().trimmed().toInt(&isNumber);
  return isNumber ? value : upDown->position();
}

QLineEdit* numberEdit(const char* name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setFixedWidth(60);
  return edit;
}

QCheckBox* checkBox(const char* name, const char* text, QWidget* parent) {
  auto* box = new QCheckBox(text, parent);
  box->setObjectName(name);
  return box;
}

}  // namespace

TfrmOptions::TfrmOptions(QWidget* owner, Settings& settings, HelpHandler help)
    : QDialog(owner), settings(settings), help(std::move(help)) {
  createSearchPage();
  createReportPage();
  createButtons();
  setupLayout();
  initialise();
  // What Cancel goes back to: the record as the dialog opened on it, after Initialise.
  opened = settings;
}

void TfrmOptions::createSearchPage() {
  tsSearch = new QWidget;
  tsSearch->setObjectName("tsSearch");

  Label2 = new QLabel("File language detection:", tsSearch);
  Label2->setObjectName("Label2");
  cmbForceLang = new QComboBox(tsSearch);
  cmbForceLang->setObjectName("cmbForceLang");
  Label2->setBuddy(cmbForceLang);

  Label3 = new QLabel("Number of consecutive lines that must match:", tsSearch);
  Label3->setObjectName("Label3");
  editMatchLines = numberEdit("editMatchLines", tsSearch);
  udMatchLines = new UpDown(editMatchLines, kMatchLinesMin, kMatchLinesMax, 8, tsSearch);
  udMatchLines->setObjectName("udMatchLines");
  Label3->setBuddy(editMatchLines);

  chkWhiteSpace = checkBox("chkWhiteSpace", "Compress white spaces for comparison", tsSearch);
  chkComment = checkBox("chkComment", "Ignore comments", tsSearch);
  chkStrings = checkBox("chkStrings", "Ignore strings", tsSearch);
  chkSameNameFile = checkBox("chkSameNameFile", "Exclude same name files", tsSearch);
  chkAllLanguages = checkBox("chkAllLanguages", "Search every known language", tsSearch);
  chkIdentifiers = checkBox("chkIdentifiers", "Ignore identifiers (find renamed copies)", tsSearch);
  chkLiterals = checkBox("chkLiterals", "Ignore number and character literals", tsSearch);
  chkImports = checkBox("chkImports", "Ignore import lines (#include, import, using...)", tsSearch);

  lblMaxGap = new QLabel("Join matches across gaps of up to (lines, 0 = off):", tsSearch);
  lblMaxGap->setObjectName("lblMaxGap");
  spinMaxGap = new QSpinBox(tsSearch);
  spinMaxGap->setObjectName("spinMaxGap");
  spinMaxGap->setRange(0, kMaxGapMax);
  lblMaxGap->setBuddy(spinMaxGap);

  lblMinTokens = new QLabel("Leave out groups of fewer tokens than:", tsSearch);
  lblMinTokens->setObjectName("lblMinTokens");
  spinMinTokens = new QSpinBox(tsSearch);
  spinMinTokens->setObjectName("spinMinTokens");
  spinMinTokens->setRange(0, kMinTokensMax);
  // 0 leaves the minimum to the search: none, or a floor when names or literals are read as
  // placeholders. 1 keeps every group.
  spinMinTokens->setSpecialValueText("Default");
  lblMinTokens->setBuddy(spinMinTokens);

  auto* grid = new QGridLayout(tsSearch);
  grid->addWidget(Label2, 0, 0);
  grid->addWidget(cmbForceLang, 0, 1, 1, 2);
  grid->addWidget(Label3, 1, 0);
  auto* number = new QHBoxLayout;
  number->setSpacing(0);
  number->addWidget(editMatchLines);
  number->addWidget(udMatchLines);
  number->addStretch();
  grid->addLayout(number, 1, 1, 1, 2);
  grid->addWidget(chkWhiteSpace, 2, 0, 1, 3);
  grid->addWidget(chkComment, 3, 0, 1, 3);
  grid->addWidget(chkStrings, 4, 0, 1, 3);
  grid->addWidget(chkSameNameFile, 5, 0, 1, 3);
  grid->addWidget(chkAllLanguages, 6, 0, 1, 3);
  grid->addWidget(chkIdentifiers, 7, 0, 1, 3);
  grid->addWidget(chkLiterals, 8, 0, 1, 3);
  grid->addWidget(chkImports, 9, 0, 1, 3);
  grid->addWidget(lblMaxGap, 10, 0);
  grid->addWidget(spinMaxGap, 10, 1, Qt::AlignLeft);
  grid->addWidget(lblMinTokens, 11, 0);
  grid->addWidget(spinMinTokens, 11, 1, Qt::AlignLeft);
  grid->setRowStretch(12, 1);
  grid->setColumnStretch(2, 1);
}

void TfrmOptions::createReportPage() {
  tsReport = new QWidget;
  tsReport->setObjectName("tsReport");

  Label1 = new QLabel("Report style", tsReport);
  Label1->setObjectName("Label1");
  cmbReportType = new QComboBox(tsReport);
  cmbReportType->setObjectName("cmbReportType");
  Label1->setBuddy(cmbReportType);

  Label4 = new QLabel("Fragment's source code lines to show in report", tsReport);
  Label4->setObjectName("Label4");
  editRepLines = numberEdit("editRepLines", tsReport);
  udRepLines = new UpDown(editRepLines, kReportLinesMin, kReportLinesMax, 4, tsReport);
  udRepLines->setObjectName("udRepLines");
  Label4->setBuddy(editRepLines);

  btnFont = new QPushButton("Report &Font...", tsReport);
  btnFont->setObjectName("btnFont");
  connect(btnFont, &QPushButton::clicked, this, &TfrmOptions::btnFontClick);

  auto* grid = new QGridLayout(tsReport);
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(cmbReportType, 0, 1);
  grid->addWidget(Label4, 1, 0);
  auto* number = new QHBoxLayout;
  number->setSpacing(0);
  number->addWidget(editRepLines);
  number->addWidget(udRepLines);
  number->addStretch();
  grid->addLayout(number, 1, 1);
  grid->addWidget(btnFont, 2, 0, Qt::AlignLeft);
  grid->setRowStretch(3, 1);
  grid->setColumnStretch(2, 1);
}

void TfrmOptions::createButtons() {
  btnOK = new QPushButton("&OK", this);
  btnOK->setObjectName("btnOK");
  btnOK->setDefault(true);
  connect(btnOK, &QPushButton::clicked, this, &TfrmOptions::btnOKClick);

  btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  btnDefault = new QPushButton("&Defaults", this);
  btnDefault->setObjectName("btnDefault");
  connect(btnDefault, &QPushButton::clicked, this, &TfrmOptions::btnDefaultClick);

  btnHelp = new QPushButton("&Help", this);
  btnHelp->setObjectName("btnHelp");
  connect(btnHelp, &QPushButton::clicked, this, &TfrmOptions::btnHelpClick);

  for (QPushButton* button : {btnCancel, btnDefault, btnHelp})
    button->setAutoDefault(false);

  FontDialog1 = new QFontDialog(this);
  FontDialog1->setObjectName("FontDialog1");
  FontDialog1->setWindowModality(Qt::WindowModal);
}

void TfrmOptions::setupLayout() {
  setObjectName("frmOptions");
  setWindowTitle("Options");
  // Modal to the main window only, so the help it opens can be read and followed meanwhile.
  setWindowModality(Qt::WindowModal);

  pgOpts = new QTabWidget(this);
  pgOpts->setObjectName("pgOpts");
  pgOpts->addTab(tsSearch, "&Search");
  pgOpts->addTab(tsReport, "&Report");
  pgOpts->setCurrentIndex(0);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnDefault);
  buttons->addWidget(btnHelp);
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pgOpts, 1);
  layout->addLayout(buttons);
  resize(507, 261);
  cmbForceLang->setFocus();
}

void TfrmOptions::fillStyleList() {
  cmbReportType->clear();
  for (int style = kStyleCompiler; style <= kStyleFull; ++style) {
    cmbReportType->addItem(reportStyleName(style), style);
  }
  // A stored record may carry a style code no item has; the dialog then shows Normal, the
  // default, rather than no style at all, and applies it below like any selected style.
  const int index = cmbReportType->findData(int{settings.reportStyle});
  cmbReportType->setCurrentIndex(index >= 0 ? index : cmbReportType->findData(int{kStyleNormal}));
}

void TfrmOptions::initialise() {
  fillLanguageList(cmbForceLang, "By extension", "Always ", settings.forcedLanguage);
  fillStyleList();
  chkWhiteSpace->setChecked(settings.compressWhiteSpace != 0);
  chkComment->setChecked(settings.ignoreComments != 0);
  chkStrings->setChecked(settings.ignoreStrings != 0);
  chkSameNameFile->setChecked(settings.excludeSameNameFiles != 0);
  chkAllLanguages->setChecked(settings.languageSet == kLanguagesAll);
  chkIdentifiers->setChecked(settings.ignoreIdentifiers != 0);
  chkLiterals->setChecked(settings.ignoreLiterals != 0);
  chkImports->setChecked(settings.ignoreImports != 0);
  spinMaxGap->setValue(settings.maxGap);
  spinMinTokens->setValue(std::max(settings.minTokens, 0));
  // The arrows hold 16-bit positions; the edit boxes show them brought into range.
  udMatchLines->setPosition(static_cast<int16_t>(settings.matchLines));
  udRepLines->setPosition(static_cast<int16_t>(settings.reportLines));
  settings.applyReportStyle(static_cast<uint8_t>(selectedValue(cmbReportType)));
}

void TfrmOptions::reject() {
  // Cancel (the button, Escape or the title bar) takes back what Defaults did to the record; only
  // the dialog's opening changes stay, as they would without a Defaults press.
  settings = opened;
  QDialog::reject();
}

void TfrmOptions::btnOKClick() {
  settings.compressWhiteSpace = chkWhiteSpace->isChecked();
  settings.ignoreComments = chkComment->isChecked();
  settings.ignoreStrings = chkStrings->isChecked();
  settings.excludeSameNameFiles = chkSameNameFile->isChecked();
  settings.languageSet = chkAllLanguages->isChecked() ? kLanguagesAll : kLanguagesDesign;
  settings.forcedLanguage = static_cast<uint8_t>(selectedValue(cmbForceLang));
  settings.ignoreIdentifiers = chkIdentifiers->isChecked();
  settings.ignoreLiterals = chkLiterals->isChecked();
  settings.ignoreImports = chkImports->isChecked();
  settings.maxGap = spinMaxGap->value();
  settings.minTokens = spinMinTokens->value() == 0 ? kMinTokensUnset : spinMinTokens->value();
  settings.matchLines = typedNumber(editMatchLines, udMatchLines);
  settings.applyReportStyle(static_cast<uint8_t>(selectedValue(cmbReportType)));
  // A typed line count overrides the one the style brings.
  settings.reportLines = typedNumber(editRepLines, udRepLines);
  accept();
}

void TfrmOptions::btnDefaultClick() {
  StoredSettings().applyTo(settings);
  settings.languageSet = kLanguagesDesign;
  settings.ignoreIdentifiers = 0;
  settings.ignoreLiterals = 0;
  settings.ignoreImports = 0;
  settings.maxGap = 0;
  settings.minTokens = kMinTokensUnset;
  initialise();
  repaint();
}

void TfrmOptions::btnFontClick() {
  // The font dialog lists the faces installed, so it is loaded with the face the report is really
  // drawn in: a family it lacks (the design font) or a font without a style name would otherwise
  // open on some other family or style, and OK would change the report.
  const QFontInfo drawn(currentFont);
  QFont shown(drawn.family());
  shown.setStyleName(drawn.styleName());
  shown.setPointSizeF(currentFont.pointSizeF() > 0 ? currentFont.pointSizeF() : drawn.pointSizeF());
  FontDialog1->setCurrentFont(shown);
  // What the dialog made of it (its sizes are whole points): OK on just that is no change, and
  // the report keeps its font exactly, pixel size and all.
  const QFont offered = FontDialog1->currentFont();
  if (FontDialog1->exec() != QDialog::Accepted)
    return;
  const QFont chosen = FontDialog1->selectedFont();
  const bool unchanged = chosen.family() == offered.family() &&
                         chosen.styleName() == offered.styleName() &&
                         chosen.pointSizeF() == offered.pointSizeF();
  if (!unchanged)
    currentFont = chosen;
}

void TfrmOptions::btnHelpClick() {
  if (help)
    help("opts.html");
}
