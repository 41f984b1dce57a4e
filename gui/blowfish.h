// Blowfish, the 64-bit block cipher that enciphers the windowed program's stored settings.
//
// ECB mode with zero padding of the last block. Each 4-byte half of a block is read and written
// little-endian; that fixes the stored format, so values written by earlier builds stay readable.
// The published test vectors hold only after reversing the bytes within each half.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class CBlowFish {
 public:
  // Allocates the tables; the instance must be keyed with setKey before any other operation.
  CBlowFish();
  ~CBlowFish();
  CBlowFish(const CBlowFish&) = delete;
  CBlowFish& operator=(const CBlowFish&) = delete;

  // Runs the key schedule from the initial tables. REQUIRES: n >= 1. Keying again replaces the
  // whole state. Bytes after the 72nd have no effect.
  void setKey(const uint8_t* key, size_t n);

  // Enciphers / deciphers one block (l, r) in place.
  void encryptBlock(uint32_t& l, uint32_t& r) const;
  void decryptBlock(uint32_t& l, uint32_t& r) const;

  // n rounded up to the next multiple of 8 (n itself when it is one).
  static uint32_t paddedLength(uint32_t n);

  // Enciphers n bytes, zero-padding the last block, and returns paddedLength(n). `out` needs room
  // for paddedLength(n) bytes, and so does `in` when in == out. A separate `in` is left unchanged.
  uint32_t encrypt(const uint8_t* in, uint8_t* out, uint32_t n) const;

  // Deciphers n bytes; in may equal out. REQUIRES: n is a multiple of 8. Padding is kept: the
  // caller knows how many bytes are data.
  void decrypt(const uint8_t* in, uint8_t* out, uint32_t n) const;

 private:
  static constexpr size_t kPWords = 18;
  static constexpr size_t kSWords = 1024;

  uint32_t f(uint32_t x) const;

  std::unique_ptr<uint32_t[]> p_;
  std::unique_ptr<uint32_t[]> s_;
};
