// The about box: version and build of the running program, the home page, and credits.
#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;

class TfrmAbout : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmAbout(QWidget* parent = nullptr);

  // The first line of the version text, "Fragmatch version 1.1.0 (Build N).".
  static QString versionLine();

 public slots:
  void lblHomePageClick();

 private:
  void createControls();
  void setupLayout();

  QTextEdit* memMainInfo = nullptr;
  QLabel* lblHomePage = nullptr;
  QLabel* Label1 = nullptr;
  QPlainTextEdit* memAbout = nullptr;
  QPushButton* OKButton = nullptr;
};
