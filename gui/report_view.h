// The report view: a read-only view of the report's bytes, fed while the report is written.
//
// A report is a byte string: quoted source lines come in whatever encoding their files use. The
// view keeps those bytes and shows each byte as one character of the system's 8-bit code page;
// on a UTF-8 system, a run of bytes that is valid UTF-8 shows as its character and every other
// byte as its Latin-1 character. No byte is ever lost or replaced. Each line break (CR LF, LF or
// a lone CR) ends one line of the view, and the first byte of every line is kept, so every
// position in the view maps back to its bytes: copying, saving and printing give back the
// report's own bytes.
//
// Bytes arrive with appendBytes and reach the screen in pieces through showPending, each piece
// bounded in time, so a report of millions of lines never holds up the window for long.
#pragma once

#include <QPlainTextEdit>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class QPagedPaintDevice;

class ReportView : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit ReportView(QWidget* parent = nullptr);

  // Adds bytes to the end of the report; showPending puts them on the screen.
  void appendBytes(std::string_view bytes);
  // Shows pending bytes for about `budget` at most: whole lines only, unless `partialLine` lets
  // a last line without its break show too. True when nothing is left pending.
  bool showPending(std::chrono::milliseconds budget, bool partialLine);
  bool hasPending() const { return shown < bytes.size(); }
  // Empties the report and the view.
  void clearReport();
  // Replaces the report with `report` and shows all of it.
  void setReportBytes(std::string_view report);

  // The whole report, shown or not.
  const std::string& reportBytes() const { return bytes; }
  // The report's bytes between two positions of the view.
  std::string bytesBetween(int from, int to) const;
  std::string selectedBytes() const;
  // `bytes` as the view shows them (line breaks kept as they are).
  QString textOf(std::string_view text) const;
  // Whether valid UTF-8 shows as its characters; from the system unless set. Set it before the
  // report is shown.
  void setUtf8(bool on) { utf8 = on; }

  // Prints the whole report in the view's font, long lines wrapped inside the page's margins.
  void printReport(QPagedPaintDevice* printer) const;

 protected:
  // Copying and dragging carry the selected bytes, line breaks as the report has them.
  QMimeData* createMimeDataFromSelection() const override;

 private:
  size_t byteOffset(int position) const;
  // The character that the bytes of `text` at `at` show as (`units` 2 for the two halves of one
  // beyond 16 bits); returns how many bytes it takes, at least 1.
  size_t decode(std::string_view text, size_t at, QChar out[2], int& units) const;

  std::string bytes;
  // Bytes [0, shown) are in the view.
  size_t shown = 0;
  // The report's offset of the first byte of each line (block) of the view.
  std::vector<size_t> lineStarts{0};
  // The shown part ends in a CR whose LF, if it comes, belongs to the same break.
  bool endsInCr = false;
  // Offsets inside a line where a piece ended: no character was decoded across them, so none is
  // when positions are mapped back.
  std::vector<size_t> pieceEnds;
  bool utf8;
};
