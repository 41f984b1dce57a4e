#include "engine/detect/hash.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Random lines as a lexer may hand them over: mostly short, some empty, a few long, one longer
// than the tabled powers of x reach.
std::vector<std::string> randomLines(std::mt19937& random, int count) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    const uint32_t kind = random() % 20;
    size_t length = kind == 0 ? 0 : kind == 1 ? 100 + random() % 3100 : random() % 60;
    if (i == count / 2)
      length = 5000;
    std::string line(length, ' ');
    for (char& c : line)
      c = static_cast<char>(random() % 256);
    lines.push_back(line);
  }
  return lines;
}

// The key as the design defines it: each window hashed afresh, newest line first.
CrcPair hashedWhole(const std::vector<std::string>& lines, size_t end, int windowLines,
                    bool separate) {
  std::string text;
  for (size_t i = end; i > end - static_cast<size_t>(windowLines); --i)
    text += lines[i - 1] + (separate ? " \n" : "");
  const auto* p = reinterpret_cast<const Bytef*>(text.data());
  return {static_cast<uint32_t>(crc32(0, p, static_cast<uInt>(text.size()))),
          crc32cContinue(0, text.data(), text.size())};
}

}  // namespace

// Keys read off the prefixes equal the hashes of the windows taken whole, for every window length
// the ring can hold, on the processor's code and on the portable code.
TEST(WindowKeysTest, KeysEqualTheWindowsHashedWhole) {
  std::mt19937 random(30);
  const std::vector<std::string> lines = randomLines(random, 160);
  for (bool hardware : {true, false}) {
    for (bool separate : {false, true}) {
      SCOPED_TRACE(testing::Message() << "hardware " << hardware << ", separate " << separate);
      WindowKeys keys(hardware);
      std::string whole;
      for (size_t n = 1; n <= lines.size(); ++n) {
        keys.addLine(lines[n - 1].data(), lines[n - 1].size(), separate);
        whole += lines[n - 1] + (separate ? " \n" : "");
        ASSERT_EQ(keys.file().crc, crc32Continue(0, whole.data(), whole.size())) << "line " << n;
        ASSERT_EQ(keys.file().crc2, crc32cContinue(0, whole.data(), whole.size()));
        const int longest = n < WindowKeys::kLines ? static_cast<int>(n) : WindowKeys::kLines;
        for (int w = 1; w <= longest; ++w)
          ASSERT_EQ(keys.window(w), hashedWhole(lines, n, w, separate))
              << "line " << n << " w " << w;
      }
    }
  }
}

TEST(WindowKeysTest, NoLinesHashLikeNoBytes) {
  WindowKeys keys;
  EXPECT_EQ(keys.file(), CrcPair{});
  keys.addLine("", 0, false);
  EXPECT_EQ(keys.file(), CrcPair{});
  EXPECT_EQ(keys.window(1), CrcPair{});
}

// A CRC-32C combined from the pieces' own equals the one continued over their bytes, for empty,
// short, long and longer than tabled pieces.
TEST(HashTest, CombinedCrc32cEqualsTheContinuedOne) {
  std::mt19937 random(6);
  const std::vector<std::string> lines = randomLines(random, 200);
  uint32_t continued = 0;
  uint32_t combined = 0;
  for (const std::string& line : lines) {
    continued = crc32cContinue(continued, line.data(), line.size());
    combined = crc32cCombine(combined, crc32cContinue(0, line.data(), line.size()), line.size());
    ASSERT_EQ(combined, continued) << line.size();
  }
  EXPECT_EQ(crc32cCombine(0, 0, 0), 0u);
}
