#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <set>

namespace platform {
namespace {

TEST(CodePageTest, SingleByteCodeSetsMapEachByteToItsOwnCharacter) {
  const struct {
    const char* codeSet;
    unsigned byte;
    char16_t expected;
  } rows[] = {
      {"KOI8-R", 0xC1, u'\u0430'},       // Cyrillic small a
      {"ISO-8859-15", 0xA4, u'\u20AC'},  // the euro sign where Latin-1 has the currency sign
      {"CP1252", 0x80, u'\u20AC'},
      {"CP1252", 0x81, u'\u0081'},  // undefined there: kept as its Latin-1 character
      {"UTF-8", 0xFC, u'\u00FC'},   // not a single-byte code set: Latin-1
      {"no such code set", 0xDF, u'\u00DF'},
      {"", 0xE9, u'\u00E9'},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.codeSet << " " << row.byte);
    const ByteCharacters table = byteCharacters(row.codeSet);
    EXPECT_EQ(table[row.byte], row.expected);
    std::set<char16_t> distinct(table.begin(), table.end());
    EXPECT_EQ(distinct.size(), 256u);
    for (unsigned b = 0; b < 0x80; ++b)
      ASSERT_EQ(table[b], b);
  }
}

}  // namespace
}  // namespace platform
