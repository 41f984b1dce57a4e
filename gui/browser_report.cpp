#include "gui/browser_report.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>
#include <string>

#include "gui/desktop_hooks.h"

QString openReportInBrowser(QWidget* parent, const std::string& page) {
  // The browser reads the file after this returns, maybe much later (a reload), so the folder
  // stays until the program ends; each report gets a name of its own, so an open tab keeps its
  // page while a newer one opens beside it.
  static std::unique_ptr<QTemporaryDir> folder;
  static int opened = 0;
  if (page.empty()) {
    errorBox(parent, "Cannot open the report in a browser.\nThere is no complete report to show.");
    return {};
  }
  if (!folder || !folder->isValid())
    folder = std::make_unique<QTemporaryDir>();
  const QString path = folder->filePath(QString("report-%1.html").arg(++opened));
  QFile file(path);
  if (!folder->isValid() || !file.open(QIODevice::WriteOnly) ||
      file.write(page.data(), static_cast<qint64>(page.size())) !=
          static_cast<qint64>(page.size()) ||
      !file.flush()) {
    errorBox(parent, QString("Cannot write \"%1\".\n%2").arg(path, file.errorString()));
    return {};
  }
  file.close();
  openUrl(parent, QUrl::fromLocalFile(path));
  return path;
}
