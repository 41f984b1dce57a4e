// The line hashes: zlib's CRC-32, and CRC-32C as the second, independent hash.
//
// Both are used in continuation form: continuing a hash over two pieces equals one hash over their
// concatenation, so windows and whole files hash the same bytes however they are split.
#pragma once

#include <cstddef>
#include <cstdint>

// CRC-32 (polynomial 0xEDB88320, zlib's crc32) of data, continuing from crc.
uint32_t crc32Continue(uint32_t crc, const void* data, size_t size);

// CRC-32C (Castagnoli, polynomial 0x82F63B78) of data, continuing from crc. Its polynomial is
// coprime to CRC-32's, so two different byte strings of equal length that collide in both are as
// rare as a 64-bit collision.
uint32_t crc32cContinue(uint32_t crc, const void* data, size_t size);
// crc32cContinue(first's CRC-32C, second) given second's own CRC-32C and size, without its bytes.
uint32_t crc32cCombine(uint32_t first, uint32_t second, size_t secondSize);

// Both hashes side by side.
struct CrcPair {
  uint32_t crc = 0;   // CRC-32
  uint32_t crc2 = 0;  // CRC-32C

  friend CrcPair operator^(CrcPair a, CrcPair b) { return {a.crc ^ b.crc, a.crc2 ^ b.crc2}; }
  friend bool operator==(CrcPair a, CrcPair b) = default;
};

// Arithmetic on raw CRC registers, so that the hash of a concatenation can be combined from the
// hashes of its pieces instead of hashing the bytes again: a window of N lines then costs a few
// multiplications, not N times its bytes.
//
// A raw register is the CRC without its initial and final inversion: the message as a polynomial
// times x^32, modulo the generator, in the register's reflected bit order. It is linear in the
// message, so raw(A || B) = raw(A) * x^(8|B|) ^ raw(B). x is invertible modulo either generator,
// which lets a piece be taken off the end again: multiply by x^(-8|B|).
namespace crcmath {

// The raw registers after `data`, continuing from `start`.
CrcPair raw(const void* data, size_t size, CrcPair start = {});
// x^(8 * bytes), and its inverse, modulo each generator.
CrcPair power(uint64_t bytes);
CrcPair inversePower(uint64_t bytes);
// a * b modulo each generator.
CrcPair multiply(CrcPair a, CrcPair b);
// The hashes, as crc32Continue and crc32cContinue from 0 give them, of a message whose raw
// registers are `raw` and whose length gives `powerOfLength` (= power(length)).
CrcPair finish(CrcPair raw, CrcPair powerOfLength);

// Whether multiply uses the processor's carry-less multiplication (and CRC-32C its crc32
// instruction); otherwise the portable code runs, with the same results.
bool usesHardware();
// The portable multiplication, always; for tests that compare the two.
CrcPair multiplyPortable(CrcPair a, CrcPair b);

}  // namespace crcmath

// The hashes of a file's counted lines and of every window of its last lines, as crc32Continue
// and crc32cContinue from 0 give them over the window's texts, newest line first.
//
// Rolling one window register from line to line makes each key wait for the key before it:
// taking the oldest line off, shifting, putting the newest in front and finishing is a chain of
// multiplications per window. Instead every window is read off prefixes of the whole file, which
// all the windows that hold a line share. In the arithmetic of crcmath (sums are exclusive ors,
// products are modulo the generator), with P(m) the counted bytes before line m and c(m) the
// line's own CRC, the register R(m) = ~0 + sum over i < m of c(i) * x^(8 P(i)) gives the key of
// lines j to m - 1 as x^(-8 P(j)) * (R(m) + R(j)): the initial and final inversions of the pieces
// cancel in the sum. A line then costs its own CRC, one step of x^(8 P) and of x^(-8 P) each (by
// tabled powers) and one multiplication into R; a window costs one multiplication, and windows do
// not wait for each other. The file's hash, in file order, is one register continued line by line.
class WindowKeys {
 public:
  static constexpr int kLines = 64;

  // `hardware` as crcmath::usesHardware(); false runs the portable code (for tests).
  explicit WindowKeys(bool hardware = crcmath::usesHardware());

  // Adds a counted line: `text`, then, when `separate`, a blank and a line feed.
  void addLine(const char* text, size_t length, bool separate);
  // The hashes of all lines added.
  CrcPair file() const { return {~file_.crc, ~file_.crc2}; }
  // The key of the last `lines` lines. REQUIRES: 1 <= lines <= min(kLines, lines added).
  CrcPair window(int lines) const;

 private:
  bool hardware_;
  int64_t count_ = 0;
  // R(count_); x^(8 P(count_)) and x^(-8 P(count_)), starting from 1 (x^0, the top bit); and the
  // CRC registers over all lines, started from ~0, before the final inversion.
  CrcPair prefix_{0xFFFFFFFFu, 0xFFFFFFFFu};
  CrcPair up_{0x80000000u, 0x80000000u};
  CrcPair down_{0x80000000u, 0x80000000u};
  CrcPair file_{0xFFFFFFFFu, 0xFFFFFFFFu};
  CrcPair startPrefix_[kLines];  // R(m) and x^(-8 P(m)) of line m, in slot m modulo kLines
  CrcPair startDown_[kLines];

  template <class Ops>
  void addLineWith(const unsigned char* text, size_t length, bool separate);
  template <class Ops>
  CrcPair windowWith(int lines) const;
  void addLineHardware(const unsigned char* text, size_t length, bool separate);
  CrcPair windowHardware(int lines) const;
};
