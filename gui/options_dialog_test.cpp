/*
 * Tests drive the options dialog the way a user would and read the outcome from a Settings record
 * the fixture owns, which the dialog edits in place. Controls are found by the object names the
 * dialog gives them, typed into with key clicks and pressed with click(), so each slot runs before
 * the next line. Together the tests pin down what opening writes, what OK takes, how Defaults and
 * each way of cancelling interact, how typed or out-of-range line counts are read and shown, and
 * how the font dialog leaves an unchanged font alone.
 */
#include "gui/options_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <functional>

#include "gui/gui_test_support.h"
#include "gui/settings_store.h"
#include "gui/up_down.h"

namespace {

// The record lives in the fixture, not the dialog, so a second open() in one test starts from
// whatever the previous OK or Cancel left in it.
class OptionsDialogTest : public GuiTest {
 protected:
  // Opens the dialog on `record` and returns it.
  TfrmOptions& open() {
    // Replacing the pointer destroys any earlier dialog first; the help handler only collects page
    // names, so pressing Help opens nothing.
    dialog = std::make_unique<TfrmOptions>(nullptr, record,
                                           [this](const QString& page) { helpPages << page; });
    return *dialog;
  }

  // The names are the ones set with setObjectName in the dialog, so renaming a control there
  // breaks every lookup here.
  template <class T>
  T* control(const char* name) {
    return child<T>(dialog.get(), name);
  }

  // Clearing first makes the edit hold exactly `text`; an empty `text` leaves the box empty, which
  // OK then reads as "not a number".
  void type(const char* editName, const QString& text) {
    auto* edit = control<QLineEdit>(editName);
    edit->clear();
    QTest::keyClicks(edit, text);
  }

  // Selection is by shown text, matching the names reportStyleName gives the combo items.
  void chooseStyle(const QString& name) {
    auto* box = control<QComboBox>("cmbReportType");
    box->setCurrentIndex(box->findText(name));
  }

  void press(const char* buttonName) { control<QPushButton>(buttonName)->click(); }

  Settings record;
  std::unique_ptr<TfrmOptions> dialog;
  QStringList helpPages;
};

// A default record opens on 8 match lines and 4 report lines, both inside the arrows' ranges, so
// the edit boxes show them unchanged.
TEST_F(OptionsDialogTest, OpensOnDefaults) {
  open();
  EXPECT_EQ(control<QComboBox>("cmbForceLang")->currentText(), "By extension");
  EXPECT_EQ(control<QLineEdit>("editMatchLines")->text(), "8");
  for (const char* name : {"chkWhiteSpace", "chkComment", "chkStrings", "chkSameNameFile"}) {
    EXPECT_TRUE(control<QCheckBox>(name)->isChecked()) << name;
  }
  EXPECT_EQ(control<QComboBox>("cmbReportType")->currentText(), "Normal");
  EXPECT_EQ(control<QLineEdit>("editRepLines")->text(), "4");
  EXPECT_EQ(control<QTabWidget>("pgOpts")->currentIndex(), 0);
  EXPECT_EQ(dialog->windowTitle(), "Options");

  auto* languages = control<QComboBox>("cmbForceLang");
  QStringList items;
  for (int i = 0; i < languages->count(); ++i)
    items << languages->itemText(i);
  // The first seven entries are the design languages; Python comes after them, and the
  // all-languages box stays off on a default record.
  EXPECT_EQ(items.mid(0, 7),
            QStringList({"By extension", "Always C++", "Always C#", "Always Delphi", "Always Java",
                         "Always Plain Text", "Always VB"}));
  EXPECT_EQ(items.mid(7, 1), QStringList({"Always Python"}));
  EXPECT_FALSE(control<QCheckBox>("chkAllLanguages")->isChecked());
  auto* styles = control<QComboBox>("cmbReportType");
  items.clear();
  for (int i = 0; i < styles->count(); ++i)
    items << styles->itemText(i);
  EXPECT_EQ(items, QStringList({"Compiler style", "Brief", "Normal", "Verbose", "Full"}));
}

TEST_F(OptionsDialogTest, ShowsTheRecordAndTakesTheControlsOnOk) {
  record.forcedLanguage = kLangDelphi;
  record.matchLines = 20;
  record.compressWhiteSpace = 0;
  record.ignoreStrings = 0;
  record.applyReportStyle(kStyleVerbose);
  open();
  EXPECT_EQ(control<QComboBox>("cmbForceLang")->currentText(), "Always Delphi");
  EXPECT_EQ(control<QLineEdit>("editMatchLines")->text(), "20");
  EXPECT_FALSE(control<QCheckBox>("chkWhiteSpace")->isChecked());
  EXPECT_TRUE(control<QCheckBox>("chkComment")->isChecked());
  EXPECT_FALSE(control<QCheckBox>("chkStrings")->isChecked());
  EXPECT_EQ(control<QComboBox>("cmbReportType")->currentText(), "Verbose");

  auto* languages = control<QComboBox>("cmbForceLang");
  languages->setCurrentIndex(languages->findText("Always VB"));
  control<QCheckBox>("chkWhiteSpace")->setChecked(true);
  control<QCheckBox>("chkSameNameFile")->setChecked(false);
  // OK copies every control, so fields the test left alone (ignoreStrings 0, matchLines 20) come
  // back as the record had them.
  press("btnOK");

  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(record.forcedLanguage, kLangVb);
  EXPECT_EQ(record.compressWhiteSpace, 1);
  EXPECT_EQ(record.excludeSameNameFiles, 0);
  EXPECT_EQ(record.ignoreStrings, 0);
  EXPECT_EQ(record.matchLines, 20);
}

// Defaults writes the record at once, so languageSet is already back to the design set before
// Cancel is pressed.
TEST_F(OptionsDialogTest, EveryKnownLanguageIsTakenOnOkAndClearedByDefaults) {
  open();
  control<QCheckBox>("chkAllLanguages")->setChecked(true);
  press("btnOK");
  EXPECT_EQ(record.languageSet, kLanguagesAll);

  open();
  EXPECT_TRUE(control<QCheckBox>("chkAllLanguages")->isChecked());
  press("btnDefault");
  EXPECT_FALSE(control<QCheckBox>("chkAllLanguages")->isChecked());
  EXPECT_EQ(record.languageSet, kLanguagesDesign);
  press("btnCancel");
}

// The detection options open off, show the record, are taken on OK and cleared by Defaults.
TEST_F(OptionsDialogTest, DetectionOptionsRoundTripAndDefaultsClearThem) {
  // These three boxes and the two spin boxes are the options Defaults sets explicitly after
  // applying the stored defaults.
  const char* const boxes[] = {"chkIdentifiers", "chkLiterals", "chkImports"};
  open();
  for (const char* name : boxes)
    EXPECT_FALSE(control<QCheckBox>(name)->isChecked()) << name;
  EXPECT_EQ(control<QSpinBox>("spinMaxGap")->value(), 0);
  EXPECT_EQ(control<QSpinBox>("spinMaxGap")->maximum(), 10);
  EXPECT_EQ(control<QSpinBox>("spinMinTokens")->value(), 0);
  for (const char* name : boxes)
    control<QCheckBox>(name)->setChecked(true);
  control<QSpinBox>("spinMaxGap")->setValue(3);
  control<QSpinBox>("spinMinTokens")->setValue(50);
  press("btnOK");
  EXPECT_EQ(record.ignoreIdentifiers, 1);
  EXPECT_EQ(record.ignoreLiterals, 1);
  EXPECT_EQ(record.ignoreImports, 1);
  EXPECT_EQ(record.maxGap, 3);
  EXPECT_EQ(record.minTokens, 50);

  open();
  for (const char* name : boxes)
    EXPECT_TRUE(control<QCheckBox>(name)->isChecked()) << name;
  EXPECT_EQ(control<QSpinBox>("spinMaxGap")->value(), 3);
  EXPECT_EQ(control<QSpinBox>("spinMinTokens")->value(), 50);
  press("btnDefault");
  EXPECT_EQ(control<QSpinBox>("spinMaxGap")->value(), 0);
  EXPECT_EQ(record.maxGap, 0);
  EXPECT_EQ(record.minTokens, kMinTokensUnset);
  // Cancel restores the snapshot taken when the dialog opened, so the values stored by the earlier
  // OK (3 and 50) return.
  press("btnCancel");
  EXPECT_EQ(record.maxGap, 3);
  EXPECT_EQ(record.minTokens, 50);

  // "Default" (0) leaves the minimum to the search, which then floors renamed groups.
  open();
  // At 0 the spin box shows its special text; OK maps 0 to kMinTokensUnset, and since
  // ignoreIdentifiers is still 1 from the earlier OK the search applies its renamed-group floor.
  control<QSpinBox>("spinMinTokens")->setValue(0);
  EXPECT_EQ(control<QSpinBox>("spinMinTokens")->text(), "Default");
  press("btnOK");
  EXPECT_EQ(record.minTokens, kMinTokensUnset);
  EXPECT_EQ(effectiveMinTokens(record), kRenamedMinTokens);
}

// Opening applies the record's style, here the default Normal, whose bundle brings 4 report lines;
// the Cancel snapshot is taken after that, so the 10 is not restored.
TEST_F(OptionsDialogTest, OpeningAppliesTheStyleEvenWhenCancelled) {
  record.reportLines = 10;
  open();
  EXPECT_EQ(control<QLineEdit>("editRepLines")->text(), "10");
  press("btnCancel");
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
  EXPECT_EQ(record.reportLines, 4);
}

// OK applies the chosen style first and then overwrites reportLines with the typed count, so the
// style's own line count never survives a typed number.
TEST_F(OptionsDialogTest, OkAppliesStyleThenTypedReportLines) {
  struct Row {
    const char* style;
    const char* typed;
    int reportStyle;
    int reportLines;
    // Full sets these two flags; showAllMatchPlaces is checked separately below, since it holds
    // only for Full.
    int flags;  // listExcludedFiles, showSettings and showAllMatchPlaces alike
  };
  const Row rows[] = {
      {"Full", "4", kStyleFull, 4, 1},
      {"Brief", "7", kStyleBrief, 7, 0},
      {"Compiler style", "0", kStyleCompiler, 0, 0},
      {"Normal", "250", kStyleNormal, 250, 0},  // typed numbers are taken as typed
      {"Full", "many", kStyleFull, 4, 1},       // not a number: the arrows' position
  };
  // "250" lies above the arrows' 99 yet is stored as typed; "many" falls back to the arrows'
  // position, 4 from opening, because choosing a style does not move the arrows.
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.style) + " " + row.typed);
    // Resetting per row keeps one row's OK from leaking into the next row's opening values.
    record.reset();
    open();
    chooseStyle(row.style);
    type("editRepLines", row.typed);
    press("btnOK");
    EXPECT_EQ(record.reportStyle, row.reportStyle);
    EXPECT_EQ(record.reportLines, row.reportLines);
    EXPECT_EQ(record.listExcludedFiles, row.flags);
    EXPECT_EQ(record.showSettings, row.flags);
    EXPECT_EQ(record.showAllMatchPlaces, row.reportStyle == kStyleFull ? 1 : 0);
  }
}

TEST_F(OptionsDialogTest, MatchLinesTakesTypedNumberElseArrowPosition) {
  // "abc" and "" are not integers and give the arrows' position 8; "100" is above the arrows' 63
  // but is stored as typed.
  const std::pair<const char*, int> rows[] = {{"abc", 8}, {"100", 100}, {"12", 12}, {"", 8}};
  for (const auto& [typed, stored] : rows) {
    SCOPED_TRACE(typed);
    record.reset();
    open();
    type("editMatchLines", typed);
    press("btnOK");
    EXPECT_EQ(record.matchLines, stored);
  }
}

// Worked cases: 100 clamps to 63 and 999999 to 99, -5 rises to 0, 0 rises to 1; 0x10010 truncates
// to the 16-bit 0x0010, shown as 16, and 0x10003 to 3.
TEST_F(OptionsDialogTest, EditBoxesShowStoredCountsBroughtIntoArrowRange) {
  const struct {
    int32_t matchLines, reportLines;
    const char *matchShown, *reportShown;
  } rows[] = {
      {100, 999999, "63", "99"},
      {2, -5, "2", "0"},
      {0, 4, "1", "4"},
      {0x10010, 0x10003, "16", "3"},  // positions are 16-bit
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.matchLines);
    record.reset();
    record.matchLines = row.matchLines;
    record.reportLines = row.reportLines;
    open();
    EXPECT_EQ(control<QLineEdit>("editMatchLines")->text(), row.matchShown);
    EXPECT_EQ(control<QLineEdit>("editRepLines")->text(), row.reportShown);
  }
}

// Each cancel route ends in the overridden reject(), which puts back the snapshot and so undoes
// the Defaults press.
TEST_F(OptionsDialogTest, DefaultsShowsTheDefaultsAndCancelTakesThemBack) {
  record.forcedLanguage = kLangJava;
  record.filterLanguage = kLangCpp;
  record.recurse = 1;
  record.matchLines = 30;
  record.ignoreComments = 0;
  record.applyReportStyle(kStyleFull);
  record.searchPaths = {"/src"};
  const Settings before = record;
  // Each way of cancelling: the button, Escape, and the dialog's close box.
  const std::function<void()> cancels[] = {
      [this] { press("btnCancel"); },
      [this] { QTest::keyClick(dialog.get(), Qt::Key_Escape); },
      [this] {
        // The dialog must be visible before close() reaches reject().
        dialog->show();
        dialog->close();
      },
  };
  for (const auto& cancel : cancels) {
    record = before;
    open();
    press("btnDefault");
    EXPECT_EQ(control<QComboBox>("cmbForceLang")->currentText(), "By extension");
    EXPECT_EQ(control<QLineEdit>("editMatchLines")->text(), "8");
    EXPECT_TRUE(control<QCheckBox>("chkComment")->isChecked());
    EXPECT_EQ(control<QComboBox>("cmbReportType")->currentText(), "Normal");
    cancel();
    // Comparing the stored byte form checks every saved field at once, not just the controls this
    // test looked at.
    EXPECT_EQ(StoredSettings::of(record).toBytes(), StoredSettings::of(before).toBytes());
    EXPECT_EQ(record.searchPaths, std::vector<std::string>{"/src"});
  }
}

// Defaults then OK leaves a record whose stored form equals a fresh StoredSettings, while
// searchPaths, which Defaults does not reset, keeps "/src".
TEST_F(OptionsDialogTest, DefaultsThenOkStoresTheDefaultsButKeepsPaths) {
  record.matchLines = 30;
  record.ignoreComments = 0;
  record.searchPaths = {"/src"};
  open();
  press("btnDefault");
  press("btnOK");
  EXPECT_EQ(StoredSettings::of(record).toBytes(), StoredSettings().toBytes());
  EXPECT_EQ(record.searchPaths, std::vector<std::string>{"/src"});
}

// Code 9 matches no combo item, so Normal is selected and opening applies it, rewriting the
// record's style.
TEST_F(OptionsDialogTest, UnknownStoredStyleShowsNormal) {
  record.reportStyle = 9;
  open();
  EXPECT_EQ(control<QComboBox>("cmbReportType")->currentText(), "Normal");
  EXPECT_EQ(record.reportStyle, kStyleNormal);
}

// Stepping starts from the typed number when there is one: 20 goes to 19, 500 is clamped to 63 and
// goes to 62, and "x" leaves the position at 62, which goes to 61; position 0 is raised to the
// minimum 1.
TEST_F(OptionsDialogTest, ArrowsStayInRangeAndStartFromTypedNumber) {
  open();
  auto* updown = control<UpDown>("udMatchLines");
  auto* edit = control<QLineEdit>("editMatchLines");
  updown->setPosition(62);
  updown->stepBy(1);
  updown->stepBy(1);
  EXPECT_EQ(edit->text(), "63");
  type("editMatchLines", "20");
  updown->stepBy(-1);
  EXPECT_EQ(edit->text(), "19");
  type("editMatchLines", "500");
  updown->stepBy(-1);
  EXPECT_EQ(edit->text(), "62");
  type("editMatchLines", "x");
  updown->stepBy(-1);
  EXPECT_EQ(edit->text(), "61");
  updown->setPosition(0);
  EXPECT_EQ(edit->text(), "1");
}

// Every match length a search takes comes back unchanged from an OK that changes something else.
TEST_F(OptionsDialogTest, OkKeepsEveryValidStoredMatchLength) {
  // Both ends of the arrows' range are included, so a stored length is never shown as a
  // neighbouring value and changed by an unrelated OK.
  for (const int32_t stored : {1, 2, 3, 4, 8, 63}) {
    SCOPED_TRACE(stored);
    record.reset();
    record.matchLines = stored;
    open();
    EXPECT_EQ(control<QLineEdit>("editMatchLines")->text(), QString::number(stored));
    control<QCheckBox>("chkStrings")->setChecked(false);
    press("btnOK");
    EXPECT_EQ(record.matchLines, stored);
    EXPECT_EQ(record.ignoreStrings, 0);
  }
}

TEST_F(OptionsDialogTest, HelpOpensTheOptionsPage) {
  open();
  press("btnHelp");
  EXPECT_EQ(helpPages, QStringList{"opts.html"});
}

// The design font has only a pixel size, so its pointSizeF is not positive and the drawn face's
// point size is expected; the 0.5 tolerance allows for the dialog's whole-point sizes.
TEST_F(OptionsDialogTest, FontDialogOpensOnTheDrawnFaceAndOkAloneChangesNothing) {
  // The design font is not installed here; a stored font carries no style name.
  QFont design("Courier New");
  design.setStyleHint(QFont::TypeWriter);
  design.setPixelSize(15);
  QFont stored("DejaVu Sans Mono");
  stored.setStyleHint(QFont::TypeWriter);
  stored.setPointSize(13);
  for (const QFont& font : {design, stored}) {
    SCOPED_TRACE(font.toString().toStdString());
    open().setReportFont(font);
    const QFontInfo drawn(font);
    const double size = font.pointSizeF() > 0 ? font.pointSizeF() : drawn.pointSizeF();
    // The check runs on the modal font dialog once shown, then accepts it without any change.
    whenModalShown([&drawn, size](QWidget* modal) {
      auto* fonts = qobject_cast<QFontDialog*>(modal);
      ASSERT_NE(fonts, nullptr);
      EXPECT_EQ(fonts->currentFont().family(), drawn.family());
      EXPECT_EQ(fonts->currentFont().styleName(), drawn.styleName());
      EXPECT_NEAR(fonts->currentFont().pointSizeF(), size, 0.5);
      fonts->accept();
    });
    press("btnFont");
    // The font must come back exactly, pixel size included, because accepting the offered face
    // counts as no change.
    EXPECT_EQ(dialog->reportFont(), font);
  }
}

// Moving to 16 points differs from what was offered, so the dialog's choice replaces the report
// font while family and italic stay as they were.
TEST_F(OptionsDialogTest, FontDialogChoiceBecomesTheReportFont) {
  QFont font("DejaVu Sans Mono");
  font.setPointSize(10);
  open().setReportFont(font);
  whenModalShown([](QWidget* modal) {
    auto* fonts = qobject_cast<QFontDialog*>(modal);
    ASSERT_NE(fonts, nullptr);
    QFont bigger = fonts->currentFont();
    bigger.setPointSize(16);
    fonts->setCurrentFont(bigger);
    fonts->accept();
  });
  press("btnFont");
  EXPECT_EQ(dialog->reportFont().family(), "DejaVu Sans Mono");
  EXPECT_EQ(dialog->reportFont().pointSize(), 16);
  EXPECT_FALSE(dialog->reportFont().italic());
}

}  // namespace
