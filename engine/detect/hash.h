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
