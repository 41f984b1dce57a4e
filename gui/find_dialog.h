// The report's find dialog: modeless, always searching downwards.
#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

class FindDialog : public QDialog {
  Q_OBJECT

 public:
  explicit FindDialog(QWidget* parent = nullptr);

  QString findText() const;
  void setFindText(const QString& text);
  bool matchCase() const;
  bool wholeWord() const;

 signals:
  // The user asked for the next occurrence.
  void find();

 private:
  void createControls();
  void setupLayout();

  QLineEdit* editFind = nullptr;
  QCheckBox* chkMatchCase = nullptr;
  QCheckBox* chkWholeWord = nullptr;
  QPushButton* btnFindNext = nullptr;
  QPushButton* btnClose = nullptr;
};
