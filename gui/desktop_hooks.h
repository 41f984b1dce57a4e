// The windowed program's contact points with the user and the desktop: message boxes, the web
// browser and detached processes.
//
// Every form goes through these functions instead of calling QMessageBox, QDesktopServices or
// QProcess directly, so that tests can answer a box or catch a launch without a modal event loop
// or a browser opening on the test machine.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

class QUrl;
class QWidget;

enum class BoxKind {
  Error,       // an error box with one OK button
  Question,    // a confirmation with Yes and No
  FatalError,  // the box shown just before the program ends
};

// Shows a box; the result is true for OK or Yes.
using MessageBoxHook =
    std::function<bool(QWidget* parent, BoxKind kind, const QString& caption, const QString& text)>;
// Opens an address in the user's browser; true when it could be handed over.
using UrlHook = std::function<bool(const QUrl& url)>;
// Starts a program without waiting for it; true when it started.
using ProcessHook = std::function<bool(const QString& program, const QStringList& arguments)>;

// Starts a program given as bytes (argv[0] searched on the PATH) without waiting for it.
using BytesProcessHook = std::function<bool(const std::vector<std::string>& argv)>;

// Replace the real actions; an empty function restores them.
void setMessageBoxHook(MessageBoxHook hook);
void setUrlHook(UrlHook hook);
void setProcessHook(ProcessHook hook);
void setBytesProcessHook(BytesProcessHook hook);

// An error box with the program's caption and one OK button.
void errorBox(QWidget* parent, const QString& text);
// A question with Yes and No; true for Yes.
bool askYesNo(QWidget* parent, const QString& text);
// The fatal-error box, captioned "Fragmatch Fatal Error", owned by no window.
void fatalErrorBox(const QString& text);

// Opens `url` in the user's browser. When no browser can be started, an error box owned by
// `parent` says so; that may come a moment later, when the desktop's opener gives up.
void openUrl(QWidget* parent, const QUrl& url);
bool startDetached(const QString& program, const QStringList& arguments);
// As startDetached, for arguments that must reach the program byte for byte (file names that are
// not valid UTF-8, which a QString cannot carry back to their bytes).
bool startDetachedBytes(const std::vector<std::string>& argv);
