/*
 * Tests RingBuffer's window keys and file hashes against reference CRCs, plus the CRC arithmetic
 * behind them. Lines go in with made-up positions, and each expected key is rebuilt from the
 * counted texts, joined newest line first, with zlib's CRC-32 as `key` and crc32cContinue as
 * `key2`. The whole-file hashes are checked over the counted texts in file order. The arithmetic
 * tests check continuation over any split, combining raw registers across a concatenation, and
 * that the two multiply routines agree.
 */
#include "engine/detect/ring_buffer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "engine/detect/hash.h"

namespace {

// Reference CRC-32 from zlib, started at 0; crc32Continue(0, ...) must give the same value.
uint32_t zcrc(const std::string& s) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(s.data()), s.size()));
}

void feed(RingBuffer& b, const std::vector<std::string>& lines, int firstLineNo = 1) {
  int lineNo = firstLineNo;
  for (const std::string& l : lines) {
    b.addLine(lineNo, lineNo * 100, static_cast<int32_t>(l.size()), l.data());
    ++lineNo;
  }
}

}  // namespace

TEST(HashTest, PublishedCheckValuesAndContinuation) {
  const std::string check = "123456789";
  EXPECT_EQ(crc32Continue(0, check.data(), check.size()), 0xCBF43926u);
  EXPECT_EQ(crc32cContinue(0, check.data(), check.size()), 0xE3069283u);
  const std::string text = "The quick brown fox jumps over the lazy dog, twice over.";
  // Every cut from 0 to the full length, ends included, must continue to the one-pass CRC, which
  // is what lets a file's hash be built up line by line.
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(
        crc32Continue(crc32Continue(0, text.data(), cut), text.data() + cut, text.size() - cut),
        crc32Continue(0, text.data(), text.size()));
    EXPECT_EQ(
        crc32cContinue(crc32cContinue(0, text.data(), cut), text.data() + cut, text.size() - cut),
        crc32cContinue(0, text.data(), text.size()));
  }
}

TEST(RingBufferTest, WindowKeysHashTheNewestLineFirst) {
  Settings s;
  s.matchLines = 3;
  RingBuffer b(s, 7);
  feed(b, {"a", "bb", "ccc", "dddd"});
  ASSERT_EQ(b.windows.size(), 2u);
  EXPECT_EQ(b.windows[0].key, zcrc("cccbba"));
  EXPECT_EQ(b.windows[0].key2, crc32cContinue(0, "cccbba", 6));
  EXPECT_EQ(b.windows[1].key, zcrc("ddddcccbb"));
  EXPECT_EQ(b.windows[1].fileIndex, 7);
  EXPECT_EQ(b.windows[1].lineIndex, 1);
  EXPECT_EQ(b.windows[1].lineNo, 2);
  EXPECT_EQ(b.windows[1].filePos, 200);
  EXPECT_EQ(b.windows[1].lineSpan, 3);
  EXPECT_EQ(b.fileCrc, zcrc("abbcccdddd"));
  EXPECT_EQ(b.countedLines, 4);
  EXPECT_EQ(b.lastLineNo, 4);
}

TEST(RingBufferTest, EmptyLinesAreSkippedButInsideTheSpan) {
  Settings s;
  s.matchLines = 4;
  RingBuffer b(s, 0);
  const char* none = "";
  b.addLine(10, 0, 1, "a");
  b.addLine(11, 0, 1, "b");
  b.addLine(12, 0, 0, none);
  b.addLine(13, 0, 0, none);
  b.addLine(14, 0, 1, "c");
  b.addLine(15, 0, 1, "d");
  b.addLine(16, 0, 0, none);
  ASSERT_EQ(b.windows.size(), 1u);
  EXPECT_EQ(b.windows[0].lineNo, 10);
  EXPECT_EQ(b.windows[0].lineSpan, 6);
  EXPECT_EQ(b.countedLines, 4);
  EXPECT_EQ(b.lastLineNo, 16);
}

TEST(RingBufferTest, WithoutCompressionLinesEndInBlankAndLineFeed) {
  Settings s;
  s.compressWhiteSpace = 0;
  s.matchLines = 2;
  RingBuffer b(s, 0);
  feed(b, {"x", ""});
  ASSERT_EQ(b.windows.size(), 1u);  // the empty line counts
  // Without compression each line gets " \n" appended, so the empty line counts; newest first
  // gives " \n" followed by "x \n".
  EXPECT_EQ(b.windows[0].key, zcrc(" \nx \n"));
  EXPECT_EQ(b.fileCrc, zcrc("x \n \n"));
}

TEST(RingBufferTest, ContentHashJoinsLinesOnlyWithCompression) {
  for (uint8_t compress : {1, 0}) {
    SCOPED_TRACE(static_cast<int>(compress));
    Settings s;
    s.compressWhiteSpace = compress;
    RingBuffer one(s, 0), two(s, 1);
    feed(one, {"ab", "c"});
    feed(two, {"a", "bc"});
    // With compression the texts are joined with no separator, so "ab"+"c" and "a"+"bc" hash
    // alike. The appended " \n" keeps them apart.
    EXPECT_EQ(one.fileCrc == two.fileCrc && one.fileCrc2 == two.fileCrc2, compress == 1);
    EXPECT_TRUE(one.windows.empty());
  }
}

TEST(RingBufferTest, LongestWindowNeverReadsAnOverwrittenSlot) {
  Settings s;
  s.matchLines = 63;
  RingBuffer b(s, 0);
  std::vector<std::string> lines;
  for (int i = 0; i < 200; ++i)
    lines.push_back("line" + std::to_string(i));
  feed(b, lines);
  // 200 counted lines with 63 per window give 200-62 = 138 windows. The last covers ordinals 137
  // to 199, and its oldest line is still in one of the 64 slots.
  ASSERT_EQ(b.windows.size(), 200u - 62u);
  const FileStr& last = b.windows.back();
  std::string newestFirst;
  for (int i = 199; i >= 137; --i)
    newestFirst += lines[i];
  EXPECT_EQ(last.key, zcrc(newestFirst));
  EXPECT_EQ(last.lineIndex, 137);
  EXPECT_EQ(last.lineSpan, 63);
}

TEST(HashTest, HardwareAndPortableMultiplicationAgree) {
  uint32_t a = 0x12345678u, b = 0x9ABCDEF0u;
  for (int i = 0; i < 1000; ++i) {
    a = a * 1664525u + 1013904223u;
    b = b * 22695477u + 1u;
    EXPECT_EQ(crcmath::multiply({a, b}, {b, a}), crcmath::multiplyPortable({a, b}, {b, a}));
  }
}

TEST(HashTest, RawRegistersCombineConcatenationsBothWays) {
  const std::string a = "first piece, ", b(5000, 'b');  // b is longer than the tabled powers
  const std::string ab = a + b;
  const CrcPair rawA = crcmath::raw(a.data(), a.size());
  const CrcPair rawB = crcmath::raw(b.data(), b.size());
  const CrcPair rawAB = crcmath::raw(ab.data(), ab.size());
  // Raw A times x to the power of B's length, xor raw B, gives raw AB. The inverse power undoes
  // it, and finish turns a raw pair into the final CRCs.
  EXPECT_EQ(crcmath::multiply(rawA, crcmath::power(b.size())) ^ rawB, rawAB);
  EXPECT_EQ(crcmath::multiply(rawAB ^ rawB, crcmath::inversePower(b.size())), rawA);
  const CrcPair crc = crcmath::finish(rawAB, crcmath::power(ab.size()));
  EXPECT_EQ(crc.crc, zcrc(ab));
  EXPECT_EQ(crc.crc2, crc32cContinue(0, ab.data(), ab.size()));
}

// Every window key, rolled line by line, equals the hash of the window's texts taken whole, for
// every window length and for lines of every length up to the longest a line can be.
TEST(RingBufferTest, RolledKeysEqualKeysHashedWhole) {
  uint32_t seed = 7;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
  std::vector<std::string> lines;
  for (int i = 0; i < 300; ++i) {
    const uint32_t r = next();
    // One line in ten may be up to 3201 bytes; the rest are under 40. The characters run from '!'
    // to 'z', so none is blank.
    const size_t n = r % 10 == 0 ? r % 3202 : r % 40;
    std::string l(n, ' ');
    for (char& c : l)
      c = static_cast<char>('!' + next() % 90);
    lines.push_back(l);
  }
  for (int32_t m : {1, 2, 8, 33, 63}) {
    for (uint8_t compress : {1, 0}) {
      SCOPED_TRACE(std::to_string(m) + " " + std::to_string(compress));
      Settings s;
      s.matchLines = m;
      s.compressWhiteSpace = compress;
      RingBuffer b(s, 0);
      feed(b, lines);
      std::vector<std::string> counted;
      for (const std::string& l : lines) {
        if (!compress)
          counted.push_back(l + " \n");
        else if (!l.empty())
          counted.push_back(l);
      }
      // Each run of m counted lines makes one window, so n counted lines give n-m+1 windows.
      ASSERT_EQ(b.windows.size(), counted.size() - static_cast<size_t>(m) + 1);
      std::string whole;
      for (size_t w = 0; w < b.windows.size(); ++w) {
        std::string text;
        // k runs from w+m-1 down to w, so the text is built newest line first, as the ring hashes
        // it.
        for (size_t k = w + static_cast<size_t>(m); k-- > w;)
          text += counted[k];
        ASSERT_EQ(b.windows[w].key, zcrc(text)) << w;
        ASSERT_EQ(b.windows[w].key2, crc32cContinue(0, text.data(), text.size())) << w;
      }
      for (const std::string& c : counted)
        whole += c;
      EXPECT_EQ(b.fileCrc, zcrc(whole));
      EXPECT_EQ(b.fileCrc2, crc32cContinue(0, whole.data(), whole.size()));
    }
  }
}
