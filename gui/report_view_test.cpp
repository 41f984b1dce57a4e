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
const std::string kReport =
    "Fragmatch 1.1.0\r\n\r\nstra\xdf"
    "e \xfc\xdf\r\nsource line\nold\rmac\r\n\x01\x00\xff tail";

class ReportViewTest : public GuiTest {
 protected:
  ReportView view;
};

TEST_F(ReportViewTest, ShowsEveryByteAsOneCharacterAndGivesTheBytesBack) {
  view.setReportBytes(kReport);
  EXPECT_EQ(view.reportBytes(), kReport);
  const QString text = view.toPlainText();
  EXPECT_FALSE(text.contains(QChar::ReplacementCharacter));
  EXPECT_TRUE(text.contains(QString::fromUtf8("stra\u00dfe \u00fc\u00df\n")));
  EXPECT_EQ(view.document()->blockCount(), 7);

  // Any stretch of the view, across breaks of every kind, maps back to its exact bytes.
  const int end = static_cast<int>(text.size());
  for (int from : {0, 3, 19, 30, 36}) {
    for (int to : {from, from + 1, 25, 33, 41, end}) {
      if (to < from || to > end)
        continue;
      SCOPED_TRACE(testing::Message() << from << ".." << to);
      const std::string bytes = view.bytesBetween(from, to);
      EXPECT_NE(kReport.find(bytes), std::string::npos);
      QString shown = ReportView::toText(bytes);
      shown.replace("\r\n", "\n").replace('\r', '\n');
      EXPECT_EQ(shown, text.mid(from, to - from));
    }
  }
  view.selectAll();
  EXPECT_EQ(view.selectedBytes(), kReport);
  view.copy();
  EXPECT_EQ(QApplication::clipboard()->text(), ReportView::toText(kReport));
}

TEST_F(ReportViewTest, PiecesShowWholeLinesAndEndAsOneWhole) {
  // Cut before and after every byte: a CR LF split across two pieces is still one break.
  for (size_t cut = 0; cut <= kReport.size(); ++cut) {
    SCOPED_TRACE(cut);
    view.clearReport();
    view.appendBytes(std::string_view(kReport).substr(0, cut));
    view.showPending(std::chrono::milliseconds::max(), false);
    const size_t lastLf = kReport.rfind('\n', cut == 0 ? 0 : cut - 1);
    const size_t whole = cut == 0 || lastLf == std::string::npos ? 0 : lastLf + 1;
    EXPECT_EQ(view.bytesBetween(0, static_cast<int>(view.toPlainText().size())),
              kReport.substr(0, whole));
    view.showPending(std::chrono::milliseconds::max(), true);
    view.appendBytes(std::string_view(kReport).substr(cut));
    EXPECT_TRUE(view.showPending(std::chrono::milliseconds::max(), true));
    EXPECT_FALSE(view.hasPending());
    view.selectAll();
    EXPECT_EQ(view.selectedBytes(), kReport);
    EXPECT_EQ(view.document()->blockCount(), 7);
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
