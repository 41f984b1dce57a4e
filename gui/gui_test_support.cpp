/*
 * Gives each widget test its own settings store and work folder, and records every message box,
 * browser visit and process launch in vectors instead of showing or starting them. SetUp points
 * XDG_CONFIG_HOME at the store folder and installs four recording hooks. Each hook returns
 * whatever answerYes, browserFound or launchSucceeds holds at the time of the call. TearDown
 * empties the hooks, clears the program folder and restores the saved variable. whenModalShown
 * polls through timers until a modal dialog is visible, then runs an action on it.
 */
#include "gui/gui_test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

#include "gui/program_files.h"

void GuiTest::SetUp() {
  storeDir = std::make_unique<QTemporaryDir>();
  workDir = std::make_unique<QTemporaryDir>();
  ASSERT_TRUE(storeDir->isValid());
  ASSERT_TRUE(workDir->isValid());
  savedConfigHome = qgetenv("XDG_CONFIG_HOME");
  // The old value is saved first, so TearDown can put it back.
  qputenv("XDG_CONFIG_HOME", storeDir->path().toLocal8Bit());

  setMessageBoxHook([this](QWidget*, BoxKind kind, const QString& caption, const QString& text) {
    boxes.push_back({kind, caption, text});
    // Only a Question box takes answerYes; every other kind reports true.
    return kind == BoxKind::Question ? answerYes : true;
  });
  setUrlHook([this](const QUrl& url) {
    visited.push_back(url);
    return browserFound;
  });
  setProcessHook([this](const QString& program, const QStringList& arguments) {
    launches.push_back({program, arguments, {}});
    return launchSucceeds;
  });
  setBytesProcessHook([this](const std::vector<std::string>& argv) {
    // at(0) throws on an empty argv instead of reading past it; the raw bytes stay in argv while
    // the rest become QString arguments.
    Launch launch{QString::fromStdString(argv.at(0)), {}, argv};
    for (size_t i = 1; i < argv.size(); ++i)
      launch.arguments << QString::fromStdString(argv[i]);
    launches.push_back(launch);
    return launchSucceeds;
  });
}

void GuiTest::TearDown() {
  // The hooks capture this, so they are replaced with empty ones before the fixture is destroyed.
  setMessageBoxHook({});
  setUrlHook({});
  setProcessHook({});
  setBytesProcessHook({});
  setProgramFolder(QString());
  qputenv("XDG_CONFIG_HOME", savedConfigHome);
}

QString GuiTest::tempPath(const QString& name) const {
  // An empty name gives the work folder itself.
  return name.isEmpty() ? workDir->path() : workDir->filePath(name);
}

QString GuiTest::writeFile(const QString& name, const QByteArray& text) const {
  const QString path = tempPath(name);
  // Parent folders are made first, so a name such as "a/b/c.txt" can be written.
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text);
  return path;
}

namespace {

// Each failed check re-arms a 10 ms timer with one try fewer. Starting from 300, the dialog gets
// about 3 seconds before the test fails.
void pollForModal(const std::function<void(QWidget*)>& action, int triesLeft) {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal != nullptr && modal->isVisible()) {
    action(modal);
    return;
  }
  if (triesLeft == 0) {
    ADD_FAILURE() << "no modal dialog came up";
    return;
  }
  QTimer::singleShot(10, [action, triesLeft] { pollForModal(action, triesLeft - 1); });
}

}  // namespace

void whenModalShown(std::function<void(QWidget* dialog)> action) {
  // A zero-delay timer fires only once an event loop runs, which is the loop the next statement's
  // modal dialog starts.
  QTimer::singleShot(0, [action] { pollForModal(action, 300); });
}
