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

ReportView::ReportView(QWidget* parent) : QPlainTextEdit(parent), utf8(platform::systemUsesUtf8()) {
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
  size_t end = bytes.size();
  if (!partialLine) {
    const size_t lastLf = bytes.rfind('\n');
    end = lastLf == std::string::npos || lastLf < shown ? shown : lastLf + 1;
  }
  const bool wasEmpty = document()->isEmpty();
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  while (shown < end) {
    // A piece ends after a LF where it can, so no CR LF or character is split between pieces.
    size_t cut = std::min(end, shown + kPieceBytes);
    if (cut < end) {
      const size_t lf = bytes.find('\n', cut);
      cut = lf == std::string::npos || lf >= end ? end : lf + 1;
    }
    const std::string_view piece(bytes.data(), cut);
    size_t i = shown;
    if (endsInCr && bytes[i] == '\n') {
      // The LF of a CR LF that the last piece ended in: the line after it starts one byte later.
      lineStarts.back() = ++i;
    }
    endsInCr = false;
    QString text;
    text.reserve(static_cast<qsizetype>(cut - i));
    QChar chars[2];
    int units = 0;
    while (i < cut) {
      const char byte = bytes[i];
      if (byte == '\r' || byte == '\n') {
        if (byte == '\r' && i + 1 < cut && bytes[i + 1] == '\n')
          ++i;
        else if (byte == '\r' && i + 1 == cut)
          endsInCr = true;
        text += QLatin1Char('\n');
        lineStarts.push_back(++i);
      } else {
        i += decode(piece, i, chars, units);
        text.append(chars, units);
      }
    }
    cursor.insertText(text);
    shown = cut;
    if (bytes[cut - 1] != '\n' && !endsInCr)
      pieceEnds.push_back(cut);
    if (std::chrono::steady_clock::now() - start >= budget)
      break;
  }
  // Text added to an empty view would otherwise carry the caret, and the view, to its end.
  if (wasEmpty && !document()->isEmpty())
    moveCursor(QTextCursor::Start);
  return shown == end;
}

size_t ReportView::decode(std::string_view text, size_t at, QChar out[2], int& units) const {
  const auto first = static_cast<unsigned char>(text[at]);
  units = 1;
  out[0] = QChar(platform::systemByteCharacters()[first]);
  if (!utf8 || first < 0xC2 || first > 0xF4)
    return 1;
  const size_t length = first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4;
  if (at + length > text.size())
    return 1;
  char32_t c = first & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0) != 0x80)
      return 1;
    c = c << 6 | (next & 0x3F);
  }
  const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  // Over-long forms, surrogates and what a text view takes for a line or object break are not
  // shown as characters: their bytes show one by one.
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || c == 0x2028 || c == 0x2029 ||
      c == 0xFFFC || c == 0xFDD0 || c == 0xFDD1)
    return 1;
  if (QChar::requiresSurrogates(c)) {
    out[0] = QChar(QChar::highSurrogate(c));
    out[1] = QChar(QChar::lowSurrogate(c));
    units = 2;
  } else {
    out[0] = QChar(static_cast<char16_t>(c));
  }
  return length;
}

void ReportView::clearReport() {
  bytes.clear();
  shown = 0;
  lineStarts.assign(1, 0);
  endsInCr = false;
  pieceEnds.clear();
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
  // The line is decoded again as it was when shown, up to the position's column.
  size_t at = lineStarts[line];
  auto stop = std::upper_bound(pieceEnds.begin(), pieceEnds.end(), at);
  QChar chars[2];
  int units = 0;
  for (int column = position - block.position(); column > 0 && at < shown; column -= units) {
    if (bytes[at] == '\r' || bytes[at] == '\n')
      break;
    while (stop != pieceEnds.end() && *stop <= at)
      ++stop;
    const size_t limit = stop == pieceEnds.end() ? shown : *stop;
    at += decode(std::string_view(bytes.data(), limit), at, chars, units);
  }
  return std::min(at, shown);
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

QString ReportView::textOf(std::string_view text) const {
  QString out;
  out.reserve(static_cast<qsizetype>(text.size()));
  QChar chars[2];
  int units = 0;
  for (size_t at = 0; at < text.size();) {
    at += decode(text, at, chars, units);
    out.append(chars, units);
  }
  return out;
}

QMimeData* ReportView::createMimeDataFromSelection() const {
  auto* data = new QMimeData;
  data->setText(textOf(selectedBytes()));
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
  doc.setPlainText(textOf(bytes));
  doc.print(printer);
}
