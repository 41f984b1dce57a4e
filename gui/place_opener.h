// Opening a place that the report names in the user's editor, at its line.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>

class QPlainTextEdit;
class ReportView;

struct ReportPlace {
  QString path;
  int line = 0;
  // Where the path stands in the report: the line (row) that names it, and its length in
  // characters from that line's start; whether the base directory goes before it.
  int pathRow = 0;
  int pathLength = 0;
  bool belowBase = false;
};

// The place that line `row` of the report names: "path, line(s) 12 40" with the path below
// baseDirectory (a wrapped line " 58 61" of such a list belongs to the file above it), "path(12)
// begin ..." of the compiler-like report, or "path:12:1: warning: ...". Of several numbers, the
// one at `column` is taken, else the first. Nothing for any other line.
std::optional<ReportPlace> placeAt(const QStringList& lines, int row, int column,
                                   const QString& baseDirectory);

struct EditorCommand {
  QString program;
  QStringList arguments;
};

// The command that opens place in $VISUAL, else $EDITOR: the variable's words (so that
// "emacsclient -n" works), then "+LINE" and the path, each a separate argument, never a shell
// string. A terminal editor (vi, nano...) runs inside $TERMINAL, else x-terminal-emulator when it
// is on the PATH, else xterm. Nothing when neither variable is set: the desktop's default
// application then opens the file.
std::optional<EditorCommand> editorCommand(const ReportPlace& place,
                                           const std::function<QString(const char*)>& env,
                                           const std::function<bool(const QString&)>& onPath);

// The bytes of the place's path as the report holds them, the base directory before them when the
// report lists paths below it. A name that is not valid UTF-8 shows in the view with other
// characters; these bytes name the file itself.
std::string placePathBytes(const ReportView& view, const ReportPlace& place,
                           const std::string& base);

// Watches a report view: a double click on a line that names a place opens that file at that line
// (editorCommand, else the desktop's default application). Owned by the view. `baseDirectory`
// gives the base directory of the search whose report the view shows.
class PlaceOpener : public QObject {
 public:
  PlaceOpener(QPlainTextEdit* view, std::function<std::string()> baseDirectory);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPlainTextEdit* view;
  std::function<std::string()> baseDirectory;
};
