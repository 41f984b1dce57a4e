// The program's help viewer: shows the HTML help pages that ship beside the program.
#pragma once

#include <QWidget>

class QTextBrowser;
class QToolButton;
class QUrl;

class HelpWindow : public QWidget {
  Q_OBJECT

 public:
  // `startPage` is the help's contents page, the target of the Contents button.
  explicit HelpWindow(const QString& startPage, QWidget* parent = nullptr);

  // Shows `page` (a file path, optionally with a "#anchor") and brings the window forward.
  void showPage(const QString& page);
  QUrl currentPage() const;

 private:
  void createControls();
  void setupLayout();

  QString startPage;
  QTextBrowser* browser = nullptr;
  QToolButton* btnContents = nullptr;
  QToolButton* btnBack = nullptr;
  QToolButton* btnForward = nullptr;
};
