#include "gui/report_view.h"

#include <QFontInfo>
#include <QMimeData>
#include <QPagedPaintDevice>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <algorithm>

#include "platform/code_page.h"

namespace {

// Bytes converted and inserted between two looks at the clock: small enough to stay well inside
// a budget of a few tens of milliseconds, large enough that the looks cost nothing.
constexpr size_t kPieceBytes = 64 * 1024;

}  // namespace

ReportView::ReportView(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  // Read-only still lets the keyboard move the caret and select, as in any viewer.
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // Nothing is ever typed, and an undo record of a whole report would double its memory.
  setUndoRedoEnabled(false);
  setLineWrapMode(QPlainTextEdit::NoWrap);
}

void ReportView::appendBytes(std::string_view more) {
  bytes.append(more);
}

bool ReportView::showPending(std::chrono::milliseconds budget, bool partialLine) {
  const auto start = std::chrono::steady_clock::now();
  const platform::ByteCharacters& table = platform::systemByteCharacters();
  size_t end = bytes.size();
  if (!partialLine) {
    const size_t lastLf = bytes.rfind('\n');
    end = lastLf == std::string::npos || lastLf < shown ? shown : lastLf + 1;
  }
  const bool wasEmpty = document()->isEmpty();
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  while (shown < end) {
    // A piece ends after a LF where it can, so no CR LF is split between two pieces.
    size_t cut = std::min(end, shown + kPieceBytes);
    if (cut < end) {
      const size_t lf = bytes.find('\n', cut);
      cut = lf == std::string::npos || lf >= end ? end : lf + 1;
    }
    size_t i = shown;
    if (endsInCr && bytes[i] == '\n') {
      // The LF of a CR LF that the last piece ended in: the line after it starts one byte later.
      lineStarts.back() = ++i;
    }
    endsInCr = false;
    QString text;
    text.reserve(static_cast<qsizetype>(cut - i));
    for (; i < cut; ++i) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      if (byte == '\r' || byte == '\n') {
        if (byte == '\r' && i + 1 < cut && bytes[i + 1] == '\n')
          ++i;
        else if (byte == '\r' && i + 1 == cut)
          endsInCr = true;
        text += QLatin1Char('\n');
        lineStarts.push_back(i + 1);
      } else {
        text += QChar(table[byte]);
      }
    }
    cursor.insertText(text);
    shown = cut;
    if (std::chrono::steady_clock::now() - start >= budget)
      break;
  }
  // Text added to an empty view would otherwise carry the caret, and the view, to its end.
  if (wasEmpty && !document()->isEmpty())
    moveCursor(QTextCursor::Start);
  return shown == end;
}

void ReportView::clearReport() {
  bytes.clear();
  shown = 0;
  lineStarts.assign(1, 0);
  endsInCr = false;
  clear();
}

void ReportView::setReportBytes(std::string_view report) {
  clearReport();
  appendBytes(report);
  showPending(std::chrono::milliseconds::max(), true);
}

size_t ReportView::byteOffset(int position) const {
  const QTextBlock block = document()->findBlock(position);
  const auto line = static_cast<size_t>(std::max(block.blockNumber(), 0));
  if (line >= lineStarts.size())
    return shown;
  return std::min(lineStarts[line] + static_cast<size_t>(position - block.position()), shown);
}

std::string ReportView::bytesBetween(int from, int to) const {
  const size_t first = byteOffset(std::min(from, to));
  const size_t last = byteOffset(std::max(from, to));
  return bytes.substr(first, last - first);
}

std::string ReportView::selectedBytes() const {
  const QTextCursor cursor = textCursor();
  return bytesBetween(cursor.selectionStart(), cursor.selectionEnd());
}

QString ReportView::toText(std::string_view text) {
  const platform::ByteCharacters& table = platform::systemByteCharacters();
  QString out(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
  QChar* to = out.data();
  for (const char c : text)
    *to++ = QChar(table[static_cast<unsigned char>(c)]);
  return out;
}

QMimeData* ReportView::createMimeDataFromSelection() const {
  auto* data = new QMimeData;
  data->setText(toText(selectedBytes()));
  return data;
}

void ReportView::printReport(QPagedPaintDevice* printer) const {
  QTextDocument doc;
  // The document is laid out in the printer's pixels, so a font sized in screen pixels is given
  // its size in points instead.
  QFont printFont = font();
  printFont.setPointSizeF(QFontInfo(font()).pointSizeF());
  doc.setDefaultFont(printFont);
  QTextOption option = doc.defaultTextOption();
  // No text may run off the page: a long line breaks at a blank, or anywhere when it has none.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  doc.setDefaultTextOption(option);
  doc.setPlainText(toText(bytes));
  doc.print(printer);
}
