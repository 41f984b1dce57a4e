// The two line hashes: zlib's CRC-32, and CRC-32C as the second, independent hash.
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
