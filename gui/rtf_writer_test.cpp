/*
 * Checks rtfDocument's output: one whole document byte for byte, then the escaping of body text,
 * the font size and the font table entry. Body checks cut the text out of a full document, so they
 * hold whatever the header writes.
 */
#include "gui/rtf_writer.h"

#include <gtest/gtest.h>

namespace {

TEST(RtfWriter, WholeDocumentOfTwoLines) {
  // Ten points are written as \fs20, the '\n' becomes \par with CR LF, and no \falt follows
  // because the face already is Courier New.
  EXPECT_EQ(rtfDocument("a b\nc", "Courier New", 10),
            "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset0 Courier "
            "New;}}\r\n"
            "\\viewkind4\\uc1\\pard\\f0\\fs20 a b\\par\r\nc\r\n}\r\n");
}

TEST(RtfWriter, EscapesWhatRtfWouldReadAsMarkup) {
  struct Row {
    const char* name;
    QString text;
    std::string body;
  };
  const Row rows[] = {
      {"backslash", "C:\\src\\a.c", "C:\\\\src\\\\a.c"},
      {"braces", "{x}", "\\{x\\}"},
      {"latin-1 above 127", QString::fromUtf8("caf\u00e9 \u00ff"), "caf\\'e9 \\'ff"},
      {"beyond one byte", QString::fromUtf8("\u20ac \u0416"), "\\u8364? \\u1046?"},
      {"beyond 32767 is negative", QString(QChar(0xFF21)), "\\u-223?"},
      {"tab", "a\tb", "a\\tab b"},
      {"carriage return dropped", "a\r\nb", "a\\par\r\nb"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string doc = rtfDocument(row.text, "F", 10);
    const std::string head = "\\fs20 ";
    // The body runs from just after the size control word to the closing brace's CR LF.
    const size_t start = doc.find(head) + head.size();
    const size_t end = doc.rfind("\r\n}\r\n");
    EXPECT_EQ(doc.substr(start, end - start), row.body);
  }
}

TEST(RtfWriter, FontNameIsEscapedAndSizeInHalfPoints) {
  const std::string doc = rtfDocument("x", "Odd{Face}", 13);
  EXPECT_NE(doc.find("\\fcharset0 Odd\\{Face\\}{\\*\\falt Courier New};}"), std::string::npos);
  EXPECT_NE(doc.find("\\fs26 x"), std::string::npos);
}

// The font table names a family word processors can find, with a fixed-pitch alternative.
TEST(RtfWriter, FontTableNamesTheFamilyWithoutItsMaker) {
  // An empty family falls back to Courier New, and that face gets no alternative.
  const struct {
    QString family;
    std::string entry;
  } rows[] = {
      {"Nimbus Mono PS [urw]", "\\fprq1\\fcharset0 Nimbus Mono PS{\\*\\falt Courier New};}"},
      {"DejaVu Sans Mono", "\\fprq1\\fcharset0 DejaVu Sans Mono{\\*\\falt Courier New};}"},
      {"Courier New", "\\fprq1\\fcharset0 Courier New;}"},
      {"", "\\fprq1\\fcharset0 Courier New;}"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.family.toStdString());
    EXPECT_NE(rtfDocument("x", row.family, 10).find(row.entry), std::string::npos);
  }
}

}  // namespace
