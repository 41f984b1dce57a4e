/*
 * Checks CBlowFish in three ways. The block calls are run against published vectors read as
 * big-endian halves. The byte calls are run against the same vectors with each half reversed. A
 * fixture with a fixed 16-byte key then covers padding, empty input, independent ECB blocks,
 * in-place use and how the key decides the output. One cipher object is re-keyed for every row, so
 * these tests also rely on setKey replacing the whole state.
 */
#include "gui/blowfish.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Reads two hex digits per byte; a trailing odd digit is dropped, an empty string gives no bytes,
// and std::stoul throws on a non-hex pair.
std::vector<uint8_t> fromHex(const std::string& hex) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// Reverses the bytes within each 4-byte half of an 8-byte block.
std::vector<uint8_t> swapHalves(std::vector<uint8_t> block) {
  // Needs at least 8 bytes; for example 01 23 45 67 89 AB CD EF becomes 67 45 23 01 EF CD AB 89.
  std::swap(block[0], block[3]);
  std::swap(block[1], block[2]);
  std::swap(block[4], block[7]);
  std::swap(block[5], block[6]);
  return block;
}

// Reads four bytes starting at `at`, most significant first; for example 01 23 45 67 gives
// 0x01234567.
uint32_t bigEndianWord(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b[at]) << 24 | static_cast<uint32_t>(b[at + 1]) << 16 |
         static_cast<uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

// One test vector: the key, the plaintext block and the expected ciphertext block, each as a hex
// string.
struct Vector {
  const char* key;
  const char* plain;
  const char* cipher;
};

// The published ECB vectors (8-byte keys), written with the common big-endian halves.
constexpr Vector kEcbVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
    {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
    {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
    {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
    {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
    {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
    {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
    {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
    {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
    {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
    {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
    {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
    {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
    {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
    {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
    {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
};

// Published vectors for keys of other lengths: they exercise the cyclic use of the key.
constexpr Vector kKeyLengthVectors[] = {
    {"F0", "FEDCBA9876543210", "F9AD597C49DB005E"},
    {"F0E1", "FEDCBA9876543210", "E91D21C1D961A6D6"},
    {"F0E1D2", "FEDCBA9876543210", "E9C2B70A1BC65CF3"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F", "FEDCBA9876543210", "93142887EE3BE15C"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677", "FEDCBA9876543210", "05044B62FA52D080"},
};

TEST(BlowFishTest, BlockOperationsReproducePublishedVectors) {
  CBlowFish cipher;
  auto check = [&](const Vector& row) {
    // Names the failing row in the failure output, since every row runs inside one test.
    SCOPED_TRACE(std::string(row.key) + " " + row.plain);
    const std::vector<uint8_t> key = fromHex(row.key);
    const std::vector<uint8_t> plain = fromHex(row.plain);
    const std::vector<uint8_t> expected = fromHex(row.cipher);
    cipher.setKey(key.data(), key.size());
    // The halves are read big-endian so that the words match the vectors as they are printed.
    uint32_t l = bigEndianWord(plain, 0);
    uint32_t r = bigEndianWord(plain, 4);
    cipher.encryptBlock(l, r);
    EXPECT_EQ(l, bigEndianWord(expected, 0));
    EXPECT_EQ(r, bigEndianWord(expected, 4));
    // Deciphering the result must give back the plaintext, which checks decryptBlock against the
    // same row.
    cipher.decryptBlock(l, r);
    EXPECT_EQ(l, bigEndianWord(plain, 0));
    EXPECT_EQ(r, bigEndianWord(plain, 4));
  };
  for (const Vector& row : kEcbVectors) {
    check(row);
  }
  // These keys are 1, 2, 3, 16 and 24 bytes long.
  for (const Vector& row : kKeyLengthVectors) {
    check(row);
  }
}

// The stored format reads each half little-endian, so the vectors hold for the byte interface
// only with each half reversed, and must not hold without the reversal.
TEST(BlowFishTest, ByteInterfaceReadsHalvesLittleEndian) {
  CBlowFish cipher;
  for (const Vector& row : kEcbVectors) {
    SCOPED_TRACE(std::string(row.key) + " " + row.plain);
    const std::vector<uint8_t> key = fromHex(row.key);
    const std::vector<uint8_t> plain = fromHex(row.plain);
    const std::vector<uint8_t> expected = fromHex(row.cipher);
    cipher.setKey(key.data(), key.size());

    std::vector<uint8_t> out(8);
    // A whole 8-byte block needs no padding, so encrypt reports 8.
    EXPECT_EQ(cipher.encrypt(swapHalves(plain).data(), out.data(), 8), 8u);
    EXPECT_EQ(out, swapHalves(expected));
    std::vector<uint8_t> back(8);
    cipher.decrypt(out.data(), back.data(), 8);
    EXPECT_EQ(back, swapHalves(plain));

    // The unswapped plaintext must give a different result for every row; this shows that the byte
    // interface really reads the halves little-endian.
    cipher.encrypt(plain.data(), out.data(), 8);
    EXPECT_NE(out, expected);
  }
}

TEST(BlowFishTest, PaddedLengthRoundsUpToWholeBlocks) {
  // Each pair is n and its expected padded length; for example 9 rounds up to 16, while 0 and 64
  // stay as they are.
  const std::array<std::array<uint32_t, 2>, 8> rows = {
      {{0, 0}, {1, 8}, {7, 8}, {8, 8}, {9, 16}, {39, 40}, {60, 64}, {64, 64}}};
  for (const auto& [n, expected] : rows) {
    EXPECT_EQ(CBlowFish::paddedLength(n), expected) << "n = " << n;
  }
}

class BlowFishBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Any fixed key will do; the fixture keys its cipher before every test.
    const uint8_t key[16] = {0x5A, 0x1F, 0x3C, 0x86, 0xE9, 0x4B, 0x27, 0xD0,
                             0xB8, 0x46, 0x6A, 0x0F, 0x1C, 0x93, 0xE2, 0xD7};
    cipher.setKey(key, sizeof key);
  }

  // Byte i is (i*37 + 11) mod 256. Because 37 is odd, the first 256 bytes are all different: 0
  // gives 11, 1 gives 48 and 7 gives 14.
  static std::vector<uint8_t> pattern(size_t n) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) {
      bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    }
    return bytes;
  }

  // `data` followed by `fill` bytes up to `size`.
  static std::vector<uint8_t> padded(const std::vector<uint8_t>& data, size_t size, uint8_t fill) {
    // `size` must be at least data.size(), or the copy runs past the end.
    std::vector<uint8_t> bytes(size, fill);
    std::copy(data.begin(), data.end(), bytes.begin());
    return bytes;
  }

  CBlowFish cipher;
};

TEST_F(BlowFishBufferTest, EncryptOfNothingWritesNothing) {
  const uint8_t in[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::array<uint8_t, 8> out;
  out.fill(0xAA);
  // With n = 0, encrypt returns 0, and every byte of `out` must keep its 0xAA fill.
  EXPECT_EQ(cipher.encrypt(in, out.data(), 0), 0u);
  for (uint8_t b : out) {
    EXPECT_EQ(b, 0xAA);
  }
}

TEST_F(BlowFishBufferTest, PartialBlockIsZeroPadded) {
  const std::vector<uint8_t> data = pattern(13);
  std::vector<uint8_t> out(16, 0xAA);  // stale bytes where the padding goes
  // 13 bytes round up to two blocks, so encrypt returns 16.
  EXPECT_EQ(cipher.encrypt(data.data(), out.data(), 13), 16u);
  std::vector<uint8_t> back(16, 0xAA);
  cipher.decrypt(out.data(), back.data(), 16);
  // After deciphering, bytes 13 to 15 must be zero rather than the stale 0xAA, which shows that
  // the padding is written as zeros.
  EXPECT_EQ(back, padded(data, 16, 0));
}

TEST_F(BlowFishBufferTest, WholeBlocksAreEncipheredIndependently) {
  const std::vector<uint8_t> block = pattern(8);
  std::vector<uint8_t> data = block;
  data.insert(data.end(), block.begin(), block.end());
  std::vector<uint8_t> out(16);
  EXPECT_EQ(cipher.encrypt(data.data(), out.data(), 16), 16u);
  // ECB: equal plaintext blocks give equal ciphertext blocks, and nothing is added.
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + 8, out.begin() + 8));
  // The ciphertext must also differ from the plaintext it came from.
  EXPECT_NE(std::vector<uint8_t>(out.begin(), out.begin() + 8),
            std::vector<uint8_t>(data.begin(), data.begin() + 8));
}

TEST_F(BlowFishBufferTest, InPlaceMatchesSeparateBuffers) {
  // The padded lengths are 8, 8, 16, 40, 64 and 104, which covers a part block, a whole block and
  // several blocks.
  for (uint32_t n : {1u, 8u, 13u, 39u, 60u, 100u}) {
    SCOPED_TRACE(n);
    const std::vector<uint8_t> data = pattern(n);
    const uint32_t m = CBlowFish::paddedLength(n);

    std::vector<uint8_t> in =
        padded(data, m, 0xEE);  // whatever lies beyond the data must not leak into the result
    std::vector<uint8_t> out(m);
    EXPECT_EQ(cipher.encrypt(in.data(), out.data(), n), m);
    // A separate input buffer must come back unchanged.
    EXPECT_TRUE(std::equal(data.begin(), data.end(), in.begin()));
    // When n is a multiple of 8 the last byte is data; otherwise it is outside the data and must
    // still hold 0xEE. For example, with n = 13 and m = 16, in[15] stays 0xEE.
    EXPECT_EQ(in[m - 1], n == m ? data[m - 1] : 0xEE);

    std::vector<uint8_t> inPlace = padded(data, m, 0xEE);
    // In place, the 0xEE filler must be replaced by zero padding, so the result matches the
    // separate-buffer output.
    EXPECT_EQ(cipher.encrypt(inPlace.data(), inPlace.data(), n), m);
    EXPECT_EQ(inPlace, out);

    cipher.decrypt(inPlace.data(), inPlace.data(), m);
    EXPECT_EQ(inPlace, padded(data, m, 0));
  }
}

TEST_F(BlowFishBufferTest, KeyDecidesTheCiphertext) {
  const std::vector<uint8_t> data = pattern(24);
  std::vector<uint8_t> first(24);
  // The fixture's key is not pattern(16), so `first` must differ from the outputs below.
  cipher.encrypt(data.data(), first.data(), 24);

  std::vector<uint8_t> key = pattern(16);
  CBlowFish a;
  CBlowFish b;
  a.setKey(key.data(), key.size());
  b.setKey(key.data(), key.size());
  std::vector<uint8_t> outA(24);
  std::vector<uint8_t> outB(24);
  a.encrypt(data.data(), outA.data(), 24);
  b.encrypt(data.data(), outB.data(), 24);
  EXPECT_EQ(outA, outB);
  EXPECT_NE(outA, first);

  // Flipping one bit of the last key byte must change the ciphertext.
  key[15] ^= 1;
  b.setKey(key.data(), key.size());
  b.encrypt(data.data(), outB.data(), 24);
  EXPECT_NE(outA, outB);

  // Keying again replaces the whole state rather than building on the previous key.
  key[15] ^= 1;
  b.setKey(key.data(), key.size());
  b.encrypt(data.data(), outB.data(), 24);
  EXPECT_EQ(outA, outB);
}

TEST_F(BlowFishBufferTest, KeyBytesBeyondTheSeventySecondAreIgnored) {
  // Keys of 72 and 73 bytes that share their first 72 bytes must encipher alike.
  std::vector<uint8_t> key = pattern(72);
  CBlowFish a;
  a.setKey(key.data(), key.size());
  key.push_back(0x42);
  CBlowFish b;
  b.setKey(key.data(), key.size());
  const std::vector<uint8_t> data = pattern(8);
  std::vector<uint8_t> outA(8);
  std::vector<uint8_t> outB(8);
  a.encrypt(data.data(), outA.data(), 8);
  b.encrypt(data.data(), outB.data(), 8);
  EXPECT_EQ(outA, outB);
}

}  // namespace
