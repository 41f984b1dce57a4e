#include "gui/desktop_hooks.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QProcess>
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

bool openUrl(const QUrl& url) {
  return urlHook ? urlHook(url) : QDesktopServices::openUrl(url);
}

bool startDetached(const QString& program, const QStringList& arguments) {
  return processHook ? processHook(program, arguments)
                     : QProcess::startDetached(program, arguments);
}
