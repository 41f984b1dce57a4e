/*
 * Builds the about box: a read-only, frameless text area with the version line and the owner
 * notice, centred on the dialog's own colour; a clickable home-page link; the credits in a
 * scrolling text box; and an OK button. The constructor creates the widgets first and lays them
 * out second, because setupLayout places the members that createControls assigns. Clicking the
 * link opens the home page through the desktop hooks, so tests can catch it, and OK accepts the
 * dialog.
 */
#include "gui/about_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include "gui/desktop_hooks.h"
#include "gui/home_page.h"
#include "version.h"

namespace {

constexpr char kOwnerNotice[] =
    "Copyright (C) FMAT Software.\n"
    "Finds similar fragments of source code across many files.";

constexpr char kCredits[] =
    "zlib, the general-purpose data compression library: its CRC-32 routine hashes every "
    "normalized line, window and file.\n"
    "\n"
    "The Blowfish block cipher, written after its published algorithm: it enciphers the path "
    "history, options and report font that the program keeps between runs.";

}  // namespace

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent) {
  createControls();
  setupLayout();
}

// The adjacent string literals and the two macros join at compile time into one literal, so both
// macros have to expand to string literals.
QString TfrmAbout::versionLine() {
  return QStringLiteral("Fragmatch version " FMAT_VERSION " (Build " FMAT_BUILD_NUMBER_TEXT ").");
}

void TfrmAbout::lblHomePageClick() {
  openUrl(this, homePageUrl(kHomePageFromAboutBox));
}

void TfrmAbout::createControls() {
  setObjectName("frmAbout");
  setWindowTitle("About Fragmatch");
  // CustomizeWindowHint drops the default title-bar buttons, and only the title is asked for
  // again.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::CustomizeWindowHint);

  memMainInfo = new QTextEdit(this);
  memMainInfo->setObjectName("memMainInfo");
  memMainInfo->setReadOnly(true);
  memMainInfo->setFrameShape(QFrame::NoFrame);
  memMainInfo->setFocusPolicy(Qt::NoFocus);
  QPalette dialogColour = memMainInfo->palette();
  // Giving the Base role the Window colour lets the text area blend into the dialog.
  dialogColour.setColor(QPalette::Base, dialogColour.color(QPalette::Window));
  memMainInfo->setPalette(dialogColour);
  memMainInfo->setPlainText(versionLine() + '\n' + kOwnerNotice);
  // setPlainText makes one block per line, so each line of the version text and the notice is
  // centred on its own.
  for (QTextBlock b = memMainInfo->document()->begin(); b.isValid(); b = b.next()) {
    QTextCursor cursor(b);
    QTextBlockFormat format = cursor.blockFormat();
    format.setAlignment(Qt::AlignHCenter);
    cursor.setBlockFormat(format);
  }
  memMainInfo->setFixedHeight(72);

  lblHomePage = new QLabel(this);
  lblHomePage->setObjectName("lblHomePage");
  // The address is escaped before it goes into the link markup, so its characters cannot break the
  // HTML.
  const QString address = homePageAddress().toHtmlEscaped();
  lblHomePage->setText("<a href=\"" + address + "\">" + address + "</a>");
  lblHomePage->setAlignment(Qt::AlignHCenter);
  lblHomePage->setCursor(Qt::PointingHandCursor);
  lblHomePage->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  // The slot ignores the activated link text and opens the address that homePageUrl builds.
  connect(lblHomePage, &QLabel::linkActivated, this, &TfrmAbout::lblHomePageClick);

  Label1 = new QLabel("Portions of this software are based in part on:", this);
  Label1->setObjectName("Label1");

  memAbout = new QPlainTextEdit(this);
  memAbout->setObjectName("memAbout");
  memAbout->setReadOnly(true);
  memAbout->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memAbout->setPlainText(kCredits);

  OKButton = new QPushButton("OK", this);
  OKButton->setObjectName("OKButton");
  // As the default button, OK is pressed by Enter.
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmAbout::setupLayout() {
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKButton);
  buttons->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(memMainInfo);
  layout->addWidget(lblHomePage);
  layout->addSpacing(8);
  layout->addWidget(Label1);
  // A stretch factor of 1 gives the credits box all the height left over.
  layout->addWidget(memAbout, 1);
  layout->addLayout(buttons);
  resize(401, 289);
}
