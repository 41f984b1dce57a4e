#include "gui/desktop_hooks.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr char kCaption[] = "Fragmatch";
constexpr char kFatalCaption[] = "Fragmatch Fatal Error";

MessageBoxHook boxHook;
UrlHook urlHook;
ProcessHook processHook;
BytesProcessHook bytesProcessHook;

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
void setBytesProcessHook(BytesProcessHook hook) {
  bytesProcessHook = std::move(hook);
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

bool startDetachedBytes(const std::vector<std::string>& argv) {
  if (bytesProcessHook)
    return bytesProcessHook(argv);
  if (argv.empty())
    return false;
  // Everything the child needs is made before the fork: after it only async-signal-safe calls.
  std::vector<char*> args;
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0)
    return false;
  const pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return false;
  }
  if (child == 0) {
    // The program runs as a grandchild in a session of its own, so it outlives this program and
    // leaves no zombie; a failed exec sends its errno through the pipe, a good one closes it.
    close(report[0]);
    setsid();
    const pid_t grandchild = fork();
    if (grandchild != 0) {
      _exit(grandchild < 0 ? 1 : 0);
    }
    execvp(args[0], args.data());
    const int error = errno;
    [[maybe_unused]] const ssize_t sent = write(report[1], &error, sizeof error);
    _exit(127);
  }
  close(report[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t got;
  while ((got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
}
