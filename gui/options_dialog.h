// The options dialog: every search and report option that the main window does not show itself.
//
// It edits the main window's settings record in place: what opening the dialog changes (the style's
// bundle) stays in the record even when the dialog is cancelled, while Cancel takes back a
// Defaults press; the main window stores the record with its next save.
#pragma once

#include <QDialog>
#include <QFont>
#include <functional>

#include "config/settings.h"

class QCheckBox;
class QComboBox;
class QFontDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QWidget;
class UpDown;

class TfrmOptions : public QDialog {
  Q_OBJECT

 public:
  // Opens the help page of the given name.
  using HelpHandler = std::function<void(const QString& page)>;

  TfrmOptions(QWidget* owner, Settings& settings, HelpHandler help = {});

  // The report font the dialog offers and, after OK, the one the report view takes.
  QFont reportFont() const { return currentFont; }
  void setReportFont(const QFont& font) { currentFont = font; }

 public slots:
  void btnOKClick();
  void btnDefaultClick();
  void btnFontClick();
  void btnHelpClick();
  void reject() override;

 private:
  void createSearchPage();
  void createReportPage();
  void createButtons();
  void setupLayout();
  void initialise();
  void fillStyleList();

  Settings& settings;
  Settings opened;
  HelpHandler help;
  QFont currentFont;

  QTabWidget* pgOpts = nullptr;
  QWidget* tsSearch = nullptr;
  QWidget* tsReport = nullptr;
  QLabel* Label2 = nullptr;
  QComboBox* cmbForceLang = nullptr;
  QLabel* Label3 = nullptr;
  QLineEdit* editMatchLines = nullptr;
  UpDown* udMatchLines = nullptr;
  QCheckBox* chkWhiteSpace = nullptr;
  QCheckBox* chkComment = nullptr;
  QCheckBox* chkStrings = nullptr;
  QCheckBox* chkSameNameFile = nullptr;
  QCheckBox* chkAllLanguages = nullptr;
  QCheckBox* chkIdentifiers = nullptr;
  QCheckBox* chkLiterals = nullptr;
  QCheckBox* chkImports = nullptr;
  QLabel* lblMaxGap = nullptr;
  QSpinBox* spinMaxGap = nullptr;
  QLabel* lblMinTokens = nullptr;
  QSpinBox* spinMinTokens = nullptr;
  QLabel* Label1 = nullptr;
  QComboBox* cmbReportType = nullptr;
  QLabel* Label4 = nullptr;
  QLineEdit* editRepLines = nullptr;
  UpDown* udRepLines = nullptr;
  QPushButton* btnFont = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnDefault = nullptr;
  QPushButton* btnHelp = nullptr;
  QFontDialog* FontDialog1 = nullptr;
};
