#include "gui/place_opener.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextBlock>
#include <QUrl>
#include <utility>

#include "gui/desktop_hooks.h"
#include "gui/report_view.h"

namespace {

// The number of a place list whose digits cover column, else the list's first number.
int numberAt(const QString& list, int column, int offset) {
  static const QRegularExpression kNumber("[0-9]+");
  int first = 0;
  for (auto it = kNumber.globalMatch(list); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    const int value = m.captured().toInt();
    if (first == 0)
      first = value;
    const int start = offset + static_cast<int>(m.capturedStart());
    if (column >= start && column <= start + static_cast<int>(m.capturedLength()))
      return value;
  }
  return first;
}

const QString kListMark = ", line(s) ";

}  // namespace

std::optional<ReportPlace> placeAt(const QStringList& lines, int row, int column,
                                   const QString& baseDirectory) {
  if (row < 0 || row >= lines.size())
    return std::nullopt;
  const QString& line = lines[row];
  static const QRegularExpression kCompiler("^(.+)\\(([0-9]+)\\) (begin|end) ");
  static const QRegularExpression kGcc("^(.+):([0-9]+):[0-9]+: (warning|note): ");
  static const QRegularExpression kWrapped("^ +[0-9][0-9 .]*$");
  QRegularExpressionMatch m = kCompiler.match(line);
  if (!m.hasMatch())
    m = kGcc.match(line);
  if (m.hasMatch()) {
    return ReportPlace{m.captured(1), m.captured(2).toInt(), row,
                       static_cast<int>(m.capturedLength(1)), false};
  }

  int listRow = row;
  if (kWrapped.match(line).hasMatch()) {
    // Only the first line of a wrapped list names the file.
    while (listRow > 0 && kWrapped.match(lines[listRow]).hasMatch())
      --listRow;
  }
  const QString& head = lines[listRow];
  const int mark = static_cast<int>(head.lastIndexOf(kListMark));
  if (mark <= 0)
    return std::nullopt;
  const int listStart = mark + static_cast<int>(kListMark.size());
  const int lineNumber =
      listRow == row ? numberAt(head.mid(listStart), column, listStart) : numberAt(line, column, 0);
  if (lineNumber <= 0)
    return std::nullopt;
  return ReportPlace{baseDirectory + head.left(mark), lineNumber, listRow, mark, true};
}

std::string placePathBytes(const ReportView& view, const ReportPlace& place,
                           const std::string& base) {
  const QTextBlock block = view.document()->findBlockByNumber(place.pathRow);
  const std::string path = view.bytesBetween(block.position(), block.position() + place.pathLength);
  return place.belowBase ? base + path : path;
}

std::optional<EditorCommand> editorCommand(const ReportPlace& place,
                                           const std::function<QString(const char*)>& env,
                                           const std::function<bool(const QString&)>& onPath) {
  QString editor = env("VISUAL");
  if (editor.trimmed().isEmpty())
    editor = env("EDITOR");
  QStringList words = editor.split(' ', Qt::SkipEmptyParts);
  if (words.isEmpty())
    return std::nullopt;
  EditorCommand command;
  command.program = words.takeFirst();
  command.arguments = words;
  command.arguments << "+" + QString::number(place.line) << place.path;
  // These draw on a terminal and have no window of their own.
  static const QStringList kTerminalEditors = {
      "vi", "vim", "nvim", "view", "nano", "pico", "micro",     "joe",     "jed",
      "ne", "mg",  "hx",   "kak",  "ed",   "ex",   "vim.basic", "vim.tiny"};
  if (kTerminalEditors.contains(QFileInfo(command.program).fileName())) {
    QString terminal = env("TERMINAL");
    if (terminal.isEmpty())
      terminal = onPath("x-terminal-emulator") ? "x-terminal-emulator" : "xterm";
    command.arguments.prepend(command.program);
    command.arguments.prepend("-e");
    command.program = terminal;
  }
  return command;
}

PlaceOpener::PlaceOpener(QPlainTextEdit* view, std::function<std::string()> baseDirectory)
    : QObject(view), view(view), baseDirectory(std::move(baseDirectory)) {
  view->viewport()->installEventFilter(this);
}

bool PlaceOpener::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::MouseButtonDblClick)
    return QObject::eventFilter(watched, event);
  const QTextCursor cursor = view->cursorForPosition(static_cast<QMouseEvent*>(event)->pos());
  const std::string base = baseDirectory();
  // The report's paths are the walk's bytes; the view shows them as the window read them.
  const auto place = placeAt(view->toPlainText().split('\n'), cursor.blockNumber(),
                             cursor.positionInBlock(), QString::fromLocal8Bit(base));
  if (!place)
    return QObject::eventFilter(watched, event);
  // The file is named by the report's own bytes: a name that is not valid UTF-8 would otherwise
  // reach the editor re-encoded, as a file that does not exist.
  const auto* report = qobject_cast<const ReportView*>(view);
  const std::string pathBytes = report != nullptr ? placePathBytes(*report, *place, base)
                                                  : place->path.toLocal8Bit().toStdString();
  const auto command = editorCommand(
      *place, [](const char* name) { return qEnvironmentVariable(name); },
      [](const QString& program) { return !QStandardPaths::findExecutable(program).isEmpty(); });
  if (!command) {
    // The desktop's opener says itself when it finds no application. The path goes in the
    // address percent-encoded byte for byte.
    const QByteArray encoded =
        QByteArray::fromStdString(pathBytes).toPercentEncoding("/!$&'()*+,;=:@~-._");
    openUrl(view, QUrl::fromEncoded("file://" + encoded, QUrl::StrictMode));
    return true;
  }
  std::vector<std::string> argv{command->program.toLocal8Bit().toStdString()};
  for (const QString& argument : command->arguments)
    argv.push_back(argument.toLocal8Bit().toStdString());
  // editorCommand ends every command in the path.
  argv.back() = pathBytes;
  if (!startDetachedBytes(argv)) {
    errorBox(view,
             QString("Cannot start \"%1\" to open \"%2\".").arg(command->program, place->path));
  }
  return true;
}
