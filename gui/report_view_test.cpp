// The report view: bytes in, the same bytes out, whatever their encoding and line breaks, and
// however the report was cut into pieces on its way in.
#include "gui/report_view.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <string>

#include "gui/gui_test_support.h"

namespace {

// Latin-1 letters, CR LF, LF and lone CR breaks, a NUL, and a last line without a break.
const std::string kLatin1 =
    "Fragmatch 1.1.0\r\n\r\nstra\xdf"
    "e \xfc\xdf\r\nsource line\nold\rmac\r\n\x01\x00\xff tail";
// UTF-8 beside Latin-1: a letter, a character beyond 16 bits, a line separator (which must not
// break the line), an over-long form, and sequences cut short by a line end and the report's end.
const std::string kMixed =
    "Fragmatch 1.1.0\r\n\r\nstra\xc3\x9f"
    "e \xfc\xdf \xf0\x9f\x98\x80 x\r\nsep\xe2\x80\xa8"
    "end \xc0\xaf\nhalf \xe2\x82\r\n\x01\x00\xff tail\xe2\x82";

struct Sample {
  bool utf8;
  const std::string& report;
  int lines;
  const char* shows;  // UTF-8 of a stretch the view must show
};
const Sample kSamples[] = {
    {false, kLatin1, 7, "stra\u00dfe \u00fc\u00df\n"},
    {true, kLatin1, 7, "stra\u00dfe \u00fc\u00df\n"},
    {false, kMixed, 6, "stra\u00c3\u009fe \u00fc\u00df \u00f0\u009f\u0098\u0080 x\n"},
    {true, kMixed, 6,
     "stra\u00dfe \u00fc\u00df \U0001F600 x\nsep\u00e2\u0080\u00a8end \u00c0\u00af\n"},
};

class ReportViewTest : public GuiTest {
 protected:
  // Every position of the view maps back to its byte: the bytes before it show as the text
  // before it, and the whole view gives back the whole report. A character cut in two by the
  // end of a piece (at byte `pieceEnd`) shows as the bytes of its two parts.
  void expectPositionsMapBack(const std::string& report, size_t pieceEnd = std::string::npos) {
    const QString text = view.toPlainText();
    for (int p = 0; p <= text.size(); ++p) {
      if (p > 0 && text[p - 1].isHighSurrogate())
        continue;
      const std::string bytes = view.bytesBetween(0, p);
      const size_t split = std::min(pieceEnd, bytes.size());
      QString shown = view.textOf(bytes.substr(0, split)) + view.textOf(bytes.substr(split));
      shown.replace("\r\n", "\n").replace('\r', '\n');
      ASSERT_EQ(shown, text.left(p)) << "position " << p;
    }
    view.selectAll();
    EXPECT_EQ(view.selectedBytes(), report);
  }

  ReportView view;
};

TEST_F(ReportViewTest, ShowsEveryByteAndGivesTheBytesBack) {
  for (const Sample& sample : kSamples) {
    SCOPED_TRACE(testing::Message() << sample.utf8 << " " << sample.shows);
    view.setUtf8(sample.utf8);
    view.setReportBytes(sample.report);
    EXPECT_EQ(view.reportBytes(), sample.report);
    const QString text = view.toPlainText();
    EXPECT_FALSE(text.contains(QChar::ReplacementCharacter));
    EXPECT_TRUE(text.contains(QString::fromUtf8(sample.shows))) << text.toStdString();
    EXPECT_EQ(view.document()->blockCount(), sample.lines);
    expectPositionsMapBack(sample.report);
    view.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), view.textOf(sample.report));
  }
}

TEST_F(ReportViewTest, PiecesShowWholeLinesAndEndAsOneWhole) {
  // Cut before and after every byte: a CR LF or a character split across two pieces still
  // shows, and maps back, as it does in one piece.
  for (const Sample& sample : kSamples) {
    const std::string& report = sample.report;
    view.setUtf8(sample.utf8);
    for (size_t cut = 0; cut <= report.size(); ++cut) {
      SCOPED_TRACE(testing::Message() << sample.utf8 << " " << sample.lines << " cut " << cut);
      view.clearReport();
      view.appendBytes(std::string_view(report).substr(0, cut));
      view.showPending(std::chrono::milliseconds::max(), false);
      const size_t lastLf = cut == 0 ? std::string::npos : report.rfind('\n', cut - 1);
      const size_t whole = lastLf == std::string::npos ? 0 : lastLf + 1;
      EXPECT_EQ(view.bytesBetween(0, static_cast<int>(view.toPlainText().size())),
                report.substr(0, whole));
      view.showPending(std::chrono::milliseconds::max(), true);
      view.appendBytes(std::string_view(report).substr(cut));
      EXPECT_TRUE(view.showPending(std::chrono::milliseconds::max(), true));
      EXPECT_FALSE(view.hasPending());
      EXPECT_EQ(view.document()->blockCount(), sample.lines);
      expectPositionsMapBack(report, cut);
    }
  }
}

TEST_F(ReportViewTest, KeyboardMovesAndSelectsLikeAReadOnlyEditor) {
  view.setReportBytes("first\r\nsecond\r\nthird");
  view.setFont(QFont("DejaVu Sans Mono"));  // up and down keep the column in a fixed-pitch font
  view.show();
  view.setFocus();
  QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(view.textCursor().position(), 18);
  QTest::keyClick(&view, Qt::Key_Left, Qt::ShiftModifier);
  QTest::keyClick(&view, Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(view.selectedBytes(), "rd");
  QTest::keyClick(&view, Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(view.selectedBytes(), "ond\r\nthird");
  QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(view.textCursor().position(), 0);
  EXPECT_FALSE(view.textCursor().hasSelection());
  QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(view.selectedBytes(), "f");
  // Typing never changes the report.
  QTest::keyClicks(&view, "xyz");
  QTest::keyClick(&view, Qt::Key_Delete);
  EXPECT_EQ(view.toPlainText(), "first\nsecond\nthird");
}

}  // namespace
