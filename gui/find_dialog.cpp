/*
 * Builds the modeless find dialog. It searches nothing itself: Find Next emits find, and whoever
 * handles that signal reads the text, case, whole-word and direction settings through the getters.
 * Cancel closes the dialog, and Find Next is enabled only while the search text is not empty.
 * setFindText selects what it puts in, so typing replaces it.
 */
#include "gui/find_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

FindDialog::FindDialog(QWidget* parent) : QDialog(parent) {
  createControls();
  setupLayout();
}

QString FindDialog::findText() const {
  return editFind->text();
}

void FindDialog::setFindText(const QString& text) {
  editFind->setText(text);
  editFind->selectAll();
}

bool FindDialog::matchCase() const {
  return chkMatchCase->isChecked();
}

bool FindDialog::wholeWord() const {
  return chkWholeWord->isChecked();
}

bool FindDialog::searchUp() const {
  // rbUp and rbDown end up in the same group box and are auto-exclusive. Down starts checked, so
  // the result is false until the user picks Up.
  return rbUp->isChecked();
}

void FindDialog::createControls() {
  setObjectName("FindDialog1");
  setWindowTitle("Find");
  // Modeless, so the user can keep working in the report while the dialog stays open.
  setModal(false);

  editFind = new QLineEdit(this);
  editFind->setObjectName("editFind");
  chkMatchCase = new QCheckBox("Match &case", this);
  chkMatchCase->setObjectName("chkMatchCase");
  chkWholeWord = new QCheckBox("Match &whole word only", this);
  chkWholeWord->setObjectName("chkWholeWord");
  rbUp = new QRadioButton("&Up", this);
  rbUp->setObjectName("rbUp");
  rbDown = new QRadioButton("&Down", this);
  rbDown->setObjectName("rbDown");
  rbDown->setChecked(true);
  btnFindNext = new QPushButton("&Find Next", this);
  btnFindNext->setObjectName("btnFindNext");
  btnFindNext->setDefault(true);
  btnClose = new QPushButton("Cancel", this);
  btnClose->setObjectName("btnClose");

  connect(btnFindNext, &QPushButton::clicked, this, &FindDialog::find);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
  connect(editFind, &QLineEdit::textChanged, this,
          [this](const QString& text) { btnFindNext->setEnabled(!text.isEmpty()); });
  // textChanged does not fire for the initially empty text, so the button starts disabled here.
  btnFindNext->setEnabled(false);
}

void FindDialog::setupLayout() {
  auto* label = new QLabel("Fi&nd what:", this);
  // The buddy makes Alt+N move focus to the text field.
  label->setBuddy(editFind);

  auto* buttons = new QVBoxLayout;
  buttons->addWidget(btnFindNext);
  buttons->addWidget(btnClose);
  buttons->addStretch();

  auto* direction = new QGroupBox("Direction", this);
  auto* directionRow = new QHBoxLayout(direction);
  directionRow->addWidget(rbUp);
  directionRow->addWidget(rbDown);

  auto* grid = new QGridLayout(this);
  grid->addWidget(label, 0, 0);
  grid->addWidget(editFind, 0, 1);
  grid->addWidget(chkWholeWord, 1, 0, 1, 2);
  grid->addWidget(chkMatchCase, 2, 0, 1, 2);
  // The Direction box sits beside the two check boxes, spanning rows 1 and 2 of column 1.
  grid->addWidget(direction, 1, 1, 2, 1, Qt::AlignRight);
  // The button column spans all four rows, and row 3's stretch keeps the controls at the top.
  grid->addLayout(buttons, 0, 2, 4, 1);
  grid->setRowStretch(3, 1);
  grid->setColumnStretch(1, 1);
  setMinimumWidth(420);
}
