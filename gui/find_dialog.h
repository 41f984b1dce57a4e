// The report's find dialog: modeless, searching downwards unless the user picks Up.
#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class FindDialog : public QDialog {
  Q_OBJECT

 public:
  explicit FindDialog(QWidget* parent = nullptr);

  QString findText() const;
  void setFindText(const QString& text);
  bool matchCase() const;
  bool wholeWord() const;
  // Whether the dialog's direction is Up (towards the start of the report).
  bool searchUp() const;

 signals:
  // The user asked for the next occurrence.
  void find();

 private:
  void createControls();
  void setupLayout();

  QLineEdit* editFind = nullptr;
  QCheckBox* chkMatchCase = nullptr;
  QCheckBox* chkWholeWord = nullptr;
  QRadioButton* rbUp = nullptr;
  QRadioButton* rbDown = nullptr;
  QPushButton* btnFindNext = nullptr;
  QPushButton* btnClose = nullptr;
};
