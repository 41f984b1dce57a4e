// Shared pieces of the widget tests: a private settings store, recorded message boxes, browser
// visits and process launches, and a way to work a modal dialog from inside its event loop.
#pragma once

#include <gtest/gtest.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/desktop_hooks.h"

struct ShownBox {
  BoxKind kind;
  QString caption;
  QString text;
};

struct Launch {
  QString program;
  QStringList arguments;
  // The bytes of program and arguments, for a launch that passes them as bytes.
  std::vector<std::string> argv;
};

class GuiTest : public ::testing::Test {
 protected:
  // Points the store at a fresh folder ($XDG_CONFIG_HOME) and installs the recording hooks.
  void SetUp() override;
  void TearDown() override;

  // The child of `parent` named `name`; fails the test when there is none.
  template <class T>
  static T* child(const QObject* parent, const char* name) {
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << "no child named " << name;
    return found;
  }

  // A folder of the test's own, removed after the test.
  QString tempPath(const QString& name = QString()) const;
  // Writes `text` to the file `name` under the test's folder (folders created as needed).
  QString writeFile(const QString& name, const QByteArray& text) const;

  std::vector<ShownBox> boxes;
  // What the next question box answers.
  bool answerYes = true;
  std::vector<QUrl> visited;
  // Whether the next address finds a browser.
  bool browserFound = true;
  std::vector<Launch> launches;
  bool launchSucceeds = true;

 private:
  std::unique_ptr<QTemporaryDir> storeDir;
  std::unique_ptr<QTemporaryDir> workDir;
  QByteArray savedConfigHome;
};

// Runs `action` on the modal dialog that the next statement opens, as soon as it is shown. The
// test fails if no modal dialog comes up.
void whenModalShown(std::function<void(QWidget* dialog)> action);
