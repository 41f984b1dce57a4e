/*
 * Shows local HTML help pages in a top-level window with Contents, Back and Forward buttons above
 * a text browser. showPage splits an optional "#anchor" off the path, loads the file and brings
 * the window forward. The browser does not follow links itself. A clicked link is resolved against
 * the current page: a local file stays in this window, and anything else goes to openUrl. The
 * window title follows the loaded page's title. Back and Forward are enabled or disabled by the
 * browser's history signals.
 */
#include "gui/help_window.h"

#include <QHBoxLayout>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "gui/desktop_hooks.h"

namespace {

constexpr char kTitle[] = "Fragmatch Help";

}  // namespace

HelpWindow::HelpWindow(const QString& startPage, QWidget* parent)
    : QWidget(parent, Qt::Window), startPage(startPage) {
  createControls();
  setupLayout();
}

void HelpWindow::showPage(const QString& page) {
  const int hash = page.indexOf('#');
  // The path is split at the first '#' so the anchor is not taken as part of the file name. For
  // example, "cmdline.html#opts" loads cmdline.html with the fragment "opts".
  QUrl url = QUrl::fromLocalFile(hash < 0 ? page : page.left(hash));
  if (hash >= 0)
    url.setFragment(page.mid(hash + 1));
  browser->setSource(url);
  show();
  raise();
  activateWindow();
}

QUrl HelpWindow::currentPage() const {
  return browser->source();
}

void HelpWindow::createControls() {
  setObjectName("HelpWindow");
  setWindowTitle(kTitle);
  resize(760, 560);

  browser = new QTextBrowser(this);
  browser->setObjectName("helpBrowser");
  // Links between help pages stay in this window; links to the web go to the user's browser.
  browser->setOpenLinks(false);
  connect(browser, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
    // A relative link such as "cmdline.html" becomes a file beside the current page.
    const QUrl url = browser->source().resolved(link);
    if (url.isLocalFile()) {
      browser->setSource(url);
    } else {
      openUrl(this, url);
    }
  });
  connect(browser, &QTextBrowser::sourceChanged, this, [this] {
    const QString title = browser->documentTitle();
    // The contents page is titled like the window itself; saying it twice helps no one.
    setWindowTitle(title.isEmpty() || title == kTitle ? QString(kTitle)
                                                      : QString(kTitle) + " - " + title);
  });

  btnContents = new QToolButton(this);
  btnContents->setText("&Contents");
  btnBack = new QToolButton(this);
  btnBack->setText("&Back");
  // Back and Forward start disabled; the history signals connected below enable them.
  btnBack->setEnabled(false);
  btnForward = new QToolButton(this);
  btnForward->setText("&Forward");
  btnForward->setEnabled(false);
  connect(btnContents, &QToolButton::clicked, this, [this] { showPage(startPage); });
  connect(btnBack, &QToolButton::clicked, browser, &QTextBrowser::backward);
  connect(btnForward, &QToolButton::clicked, browser, &QTextBrowser::forward);
  connect(browser, &QTextBrowser::backwardAvailable, btnBack, &QToolButton::setEnabled);
  connect(browser, &QTextBrowser::forwardAvailable, btnForward, &QToolButton::setEnabled);
}

void HelpWindow::setupLayout() {
  auto* bar = new QHBoxLayout;
  bar->addWidget(btnContents);
  bar->addWidget(btnBack);
  bar->addWidget(btnForward);
  bar->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(browser, 1);
}
