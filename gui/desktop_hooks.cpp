#include "gui/desktop_hooks.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

constexpr char kCaption[] = "Fragmatch";
constexpr char kFatalCaption[] = "Fragmatch Fatal Error";

MessageBoxHook boxHook;
UrlHook urlHook;
ProcessHook processHook;

bool showBox(QWidget* parent, BoxKind kind, const QString& caption, const QString& text) {
  if (boxHook)
    return boxHook(parent, kind, caption, text);
  if (kind == BoxKind::Question) {
    return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
  }
  QMessageBox::critical(parent, caption, text, QMessageBox::Ok);
  return true;
}

}  // namespace

void setMessageBoxHook(MessageBoxHook hook) {
  boxHook = std::move(hook);
}
void setUrlHook(UrlHook hook) {
  urlHook = std::move(hook);
}
void setProcessHook(ProcessHook hook) {
  processHook = std::move(hook);
}

void errorBox(QWidget* parent, const QString& text) {
  showBox(parent, BoxKind::Error, kCaption, text);
}

bool askYesNo(QWidget* parent, const QString& text) {
  return showBox(parent, BoxKind::Question, kCaption, text);
}

void fatalErrorBox(const QString& text) {
  showBox(nullptr, BoxKind::FatalError, kFatalCaption, text);
}

void openUrl(QWidget* parent, const QUrl& url) {
  const QPointer<QWidget> owner(parent);
  auto failed = [owner, url] {
    errorBox(owner, QString("Unable to open web browser for %1").arg(url.toDisplayString()));
  };
  if (urlHook) {
    if (!urlHook(url))
      failed();
    return;
  }
  // The desktop's opener starts whatever it finds and, when it finds nothing, only complains on
  // standard error; its exit status is the one sign of that, so it is run here and watched.
  const QString opener = QStandardPaths::findExecutable("xdg-open");
  if (opener.isEmpty()) {
    if (!QDesktopServices::openUrl(url))
      failed();
    return;
  }
  // Owned by no one: the opener may run as long as the browser it started, which must outlive
  // this program. It is freed once it ends.
  auto* process = new QProcess;
  QObject::connect(process, &QProcess::finished, process,
                   [process, failed](int exitCode, QProcess::ExitStatus status) {
                     if (status != QProcess::NormalExit || exitCode != 0)
                       failed();
                     process->deleteLater();
                   });
  QObject::connect(process, &QProcess::errorOccurred, process,
                   [process, failed](QProcess::ProcessError error) {
                     if (error == QProcess::FailedToStart) {
                       failed();
                       process->deleteLater();
                     }
                   });
  process->start(opener, {url.toString(QUrl::FullyEncoded)});
}

bool startDetached(const QString& program, const QStringList& arguments) {
  return processHook ? processHook(program, arguments)
                     : QProcess::startDetached(program, arguments);
}
