// The window over a tree that a careless walk would hang on or crash on: the search must end,
// the window must keep serving events while it runs, and a cancel must stop it.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <string>

#include "config/settings.h"
#include "gui/gui_test_support.h"
#include "gui/main_window.h"

namespace {

// Two files carry these same ten lines. This gives exactly one duplicate 10-line fragment for the
// report's "Found 2 similar fragments up to 10 lines long".
QByteArray sharedFragment() {
  QByteArray text;
  for (int i = 1; i <= 10; ++i)
    text += "value += table[" + QByteArray::number(i) + "] * factor;\n";
  return text;
}

class HostileTreeWindowTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    buildTree();
    window = std::make_unique<TfrmFMAT>();
    window->show();
    btnRun = child<QPushButton>(window.get(), "btnRun");
    memReport = child<QPlainTextEdit>(window.get(), "memReport");
    stBar = child<QStatusBar>(window.get(), "stBar");
    auto* editPath = child<QComboBox>(window.get(), "editPath");
    editPath->setEditText(QString());
    // The path is typed key by key into the cleared box, as a user would type it.
    QTest::keyClicks(editPath, root);
    child<QCheckBox>(window.get(), "chkRecurse")->setChecked(true);
    // The full report lists every excluded file with its reason.
    window->settingsRecord().applyReportStyle(kStyleFull);
  }

  void TearDown() override {
    // The window is destroyed first, while the hooks and the store folder still exist.
    window.reset();
    GuiTest::TearDown();
  }

  void buildTree() {
    root = tempPath("hostile");
    const std::string r = root.toStdString() + "/";
    writeFile("hostile/plain.cpp", "int plain;\n" + sharedFragment());
    // This name holds a printf-style directive and a byte outside ASCII; the next one holds a
    // newline.
    writeFile("hostile/odd name %s\xe9.cpp", "int odd;\n" + sharedFragment());
    writeFile("hostile/new\nline.cpp", "int newline;\n");
    writeFile("hostile/empty.cpp", "");
    writeFile("hostile/comments.cpp", "// nothing\n/* but\n comments */\n");
    // One 10 MiB line of 'x'; the test expects it reported as binary.
    writeFile("hostile/long.txt", QByteArray(10 * 1024 * 1024, 'x'));
    writeFile("hostile/a/b/deep.java", "class Deep {}\n");
    // Both links make cycles: "up" points from a/b back to a, and "root" points from a to the top.
    // A walk that follows links would never end.
    ASSERT_EQ(symlink("..", (r + "a/b/up").c_str()), 0);       // a cycle through a parent
    ASSERT_EQ(symlink(r.c_str(), (r + "a/root").c_str()), 0);  // back to the top
    ASSERT_EQ(symlink("missing.cpp", (r + "dangling.cpp").c_str()), 0);
    // Opening a FIFO for reading blocks until a writer appears, so the search must report it as
    // unopenable rather than wait.
    ASSERT_EQ(mkfifo((r + "fifo.cpp").c_str(), 0600), 0);
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string socketPath = r + "sock.cpp";
    // sun_path has a fixed size, so a long temporary path is refused before strcpy.
    ASSERT_LT(socketPath.size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, socketPath.c_str());
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Closing the socket leaves its entry on disk, which is what the search meets.
    close(s);
  }

  QString root;
  std::unique_ptr<TfrmFMAT> window;
  QPushButton* btnRun = nullptr;
  QPlainTextEdit* memReport = nullptr;
  QStatusBar* stBar = nullptr;
};

}  // namespace

TEST_F(HostileTreeWindowTest, SearchEndsAndServesEventsMeanwhile) {
  bool servedDuringSearch = false;
  // This zero-delay timer runs inside click() only if the window serves events during the search.
  // It records whether the search was running at that moment.
  QTimer::singleShot(0, window.get(), [&] { servedDuringSearch = window->isSearchRunning(); });
  btnRun->click();

  EXPECT_TRUE(servedDuringSearch);
  EXPECT_TRUE(stBar->currentMessage().startsWith("Done: "))
      << stBar->currentMessage().toStdString();
  const QString report = memReport->toPlainText();
  EXPECT_TRUE(report.contains("fifo.cpp - can't open")) << report.toStdString();
  EXPECT_TRUE(report.contains("sock.cpp - can't open"));
  EXPECT_TRUE(report.contains("dangling.cpp - can't open"));
  EXPECT_TRUE(report.contains("long.txt - binary (non-text)"));
  EXPECT_TRUE(report.contains("Found 2 similar fragments up to 10 lines long"));
  EXPECT_EQ(btnRun->text(), "&Go");
}

TEST_F(HostileTreeWindowTest, CancelStopsTheSearch) {
  // The queued click arrives while the first click's search is running, so it acts as Cancel; the
  // report must stay empty.
  QTimer::singleShot(0, btnRun, [this] { btnRun->click(); });
  btnRun->click();

  EXPECT_EQ(memReport->toPlainText(), "");
  EXPECT_TRUE(stBar->currentMessage().startsWith("Cancelled by user.  Folders "))
      << stBar->currentMessage().toStdString();
  EXPECT_EQ(btnRun->text(), "&Go");
}
