#include "engine/detect/hash.h"

#include <zlib.h>

#include <array>
#include <climits>

#if defined(__x86_64__)
#include <immintrin.h>
#define FMAT_X86_CRC 1
#endif

namespace {

constexpr uint32_t kPoly = 0xEDB88320u;
constexpr uint32_t kPoly2 = 0x82F63B78u;
// The polynomial 1 in the reflected order: x^0 is the register's top bit.
constexpr uint32_t kOne = 0x80000000u;
// Powers of x for every line length a window can hold are tabled; longer pieces are rare.
constexpr size_t kPowers = 4096;

using Table = std::array<std::array<uint32_t, 256>, 8>;
using Powers = std::array<uint32_t, kPowers>;

// Times x, and times x^-1: x is invertible because the generator's constant term is 1.
constexpr uint32_t timesX(uint32_t a, uint32_t poly) {
  return a & 1u ? (a >> 1) ^ poly : a >> 1;
}
constexpr uint32_t timesInverseX(uint32_t a, uint32_t poly) {
  return a & kOne ? ((a ^ poly) << 1) | 1u : a << 1;
}

uint32_t multiplyBits(uint32_t a, uint32_t b, uint32_t poly) {
  uint32_t product = 0;
  for (uint32_t m = kOne; m != 0; m >>= 1) {
    if (a & m)
      product ^= b;
    b = timesX(b, poly);
  }
  return product;
}

// Slicing-by-8 tables, and x^(8k) and x^(-8k) for k below kPowers, of one generator.
struct Generator {
  uint32_t poly;
  Table t{};
  Powers up{};
  Powers down{};

  explicit Generator(uint32_t p) : poly(p) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k)
        c = timesX(c, poly);
      t[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i) {
      for (int s = 1; s < 8; ++s)
        t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    }
    up[0] = down[0] = kOne;
    for (size_t k = 1; k < kPowers; ++k) {
      uint32_t u = up[k - 1], d = down[k - 1];
      for (int b = 0; b < 8; ++b) {
        u = timesX(u, poly);
        d = timesInverseX(d, poly);
      }
      up[k] = u;
      down[k] = d;
    }
  }

  uint32_t update(uint32_t c, const unsigned char* p, size_t size) const {
    while (size >= 8) {
      const uint32_t lo =
          c ^ (static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
               static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
      c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
          t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
      p += 8;
      size -= 8;
    }
    while (size-- > 0)
      c = (c >> 8) ^ t[0][(c ^ *p++) & 0xFF];
    return c;
  }

  // a * x^32: four register steps with no data.
  uint32_t times32(uint32_t a) const {
    return t[3][a & 0xFF] ^ t[2][(a >> 8) & 0xFF] ^ t[1][(a >> 16) & 0xFF] ^ t[0][a >> 24];
  }
};

const Generator kGen(kPoly);
const Generator kGen2(kPoly2);

#ifdef FMAT_X86_CRC
bool detectHardware() {
  // Static initialisers may run before the run-time library has looked at the processor.
  __builtin_cpu_init();
  return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.2");
}

const bool kHardware = detectHardware();

// The product of two reflected 32-bit polynomials is the carry-less product shifted up by one;
// its low half holds the degrees 32 to 63, which a multiplication by x^32 brings back below 32.
[[gnu::target("pclmul,sse4.2")]] CrcPair multiplyHardware(CrcPair a, CrcPair b) {
  const __m128i x = _mm_set_epi64x(a.crc2, a.crc);
  const __m128i y = _mm_set_epi64x(b.crc2, b.crc);
  const uint64_t p = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_clmulepi64_si128(x, y, 0x00)))
                     << 1;
  const uint64_t p2 = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_clmulepi64_si128(x, y, 0x11)))
                      << 1;
  return {kGen.times32(static_cast<uint32_t>(p)) ^ static_cast<uint32_t>(p >> 32),
          static_cast<uint32_t>(_mm_crc32_u32(0, static_cast<uint32_t>(p2))) ^
              static_cast<uint32_t>(p2 >> 32)};
}

[[gnu::target("sse4.2")]] uint32_t update2Hardware(uint32_t c, const unsigned char* p,
                                                   size_t size) {
  uint64_t c64 = c;
  while (size >= 8) {
    uint64_t word;
    __builtin_memcpy(&word, p, 8);
    c64 = _mm_crc32_u64(c64, word);
    p += 8;
    size -= 8;
  }
  c = static_cast<uint32_t>(c64);
  while (size-- > 0)
    c = _mm_crc32_u8(c, *p++);
  return c;
}

// multiplyHardware for CRC-32C alone.
[[gnu::target("pclmul,sse4.2")]] uint32_t multiply2Hardware(uint32_t a, uint32_t b) {
  const uint64_t p =
      static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_clmulepi64_si128(
          _mm_cvtsi32_si128(static_cast<int>(a)), _mm_cvtsi32_si128(static_cast<int>(b)), 0x00)))
      << 1;
  return static_cast<uint32_t>(_mm_crc32_u32(0, static_cast<uint32_t>(p))) ^
         static_cast<uint32_t>(p >> 32);
}
#else
const bool kHardware = false;
#endif

uint32_t update2(uint32_t c, const unsigned char* p, size_t size) {
#ifdef FMAT_X86_CRC
  if (kHardware)
    return update2Hardware(c, p, size);
#endif
  return kGen2.update(c, p, size);
}

}  // namespace

uint32_t crc32Continue(uint32_t crc, const void* data, size_t size) {
  const Bytef* p = static_cast<const Bytef*>(data);
  // zlib takes a 32-bit length on some platforms; feed large inputs in pieces.
  while (size > 0) {
    const uInt n = size > UINT_MAX ? UINT_MAX : static_cast<uInt>(size);
    crc = static_cast<uint32_t>(crc32(crc, p, n));
    p += n;
    size -= n;
  }
  return crc;
}

uint32_t crc32cContinue(uint32_t crc, const void* data, size_t size) {
  return ~update2(~crc, static_cast<const unsigned char*>(data), size);
}

uint32_t crc32cCombine(uint32_t first, uint32_t second, size_t secondSize) {
  // A CRC continued over more bytes is the one before times x^(8 * bytes), plus theirs: the
  // initial and final inversions cancel.
  const uint32_t up = secondSize < kPowers ? kGen2.up[secondSize] : crcmath::power(secondSize).crc2;
#ifdef FMAT_X86_CRC
  if (kHardware)
    return multiply2Hardware(first, up) ^ second;
#endif
  return multiplyBits(first, up, kPoly2) ^ second;
}

namespace crcmath {

CrcPair raw(const void* data, size_t size, CrcPair start) {
  const auto* p = static_cast<const unsigned char*>(data);
  return {kGen.update(start.crc, p, size), update2(start.crc2, p, size)};
}

CrcPair multiplyPortable(CrcPair a, CrcPair b) {
  return {multiplyBits(a.crc, b.crc, kPoly), multiplyBits(a.crc2, b.crc2, kPoly2)};
}

CrcPair multiply(CrcPair a, CrcPair b) {
#ifdef FMAT_X86_CRC
  if (kHardware)
    return multiplyHardware(a, b);
#endif
  return multiplyPortable(a, b);
}

namespace {

// A power of x from one of the generators' tables (`up` or `down`), built in steps of the largest
// power they hold.
CrcPair tabledPower(uint64_t bytes, Powers Generator::*table) {
  const auto at = [table](uint64_t k) { return CrcPair{(kGen.*table)[k], (kGen2.*table)[k]}; };
  if (bytes < kPowers)
    return at(bytes);
  CrcPair r{kOne, kOne};
  for (; bytes >= kPowers; bytes -= kPowers - 1)
    r = multiply(r, at(kPowers - 1));
  return multiply(r, at(bytes));
}

}  // namespace

CrcPair power(uint64_t bytes) {
  return tabledPower(bytes, &Generator::up);
}

CrcPair inversePower(uint64_t bytes) {
  return tabledPower(bytes, &Generator::down);
}

CrcPair finish(CrcPair raw, CrcPair powerOfLength) {
  const CrcPair ones = multiply(powerOfLength, {0xFFFFFFFFu, 0xFFFFFFFFu});
  return {raw.crc ^ ~ones.crc, raw.crc2 ^ ~ones.crc2};
}

bool usesHardware() {
  return kHardware;
}

}  // namespace crcmath

namespace {

struct PortableOps {
  static CrcPair multiply(CrcPair a, CrcPair b) { return crcmath::multiplyPortable(a, b); }
  static uint32_t update2(uint32_t c, const unsigned char* p, size_t size) {
    return kGen2.update(c, p, size);
  }
};

#ifdef FMAT_X86_CRC
// Called only from functions built for the same instructions, so that they inline.
struct HardwareOps {
  [[gnu::target("pclmul,sse4.2")]] static CrcPair multiply(CrcPair a, CrcPair b) {
    return multiplyHardware(a, b);
  }
  [[gnu::target("sse4.2")]] static uint32_t update2(uint32_t c, const unsigned char* p,
                                                    size_t size) {
    return update2Hardware(c, p, size);
  }
};
#endif

constexpr CrcPair kAllOnes{0xFFFFFFFFu, 0xFFFFFFFFu};

CrcPair upPower(size_t bytes) {
  return bytes < kPowers ? CrcPair{kGen.up[bytes], kGen2.up[bytes]} : crcmath::power(bytes);
}

CrcPair downPower(size_t bytes) {
  return bytes < kPowers ? CrcPair{kGen.down[bytes], kGen2.down[bytes]}
                         : crcmath::inversePower(bytes);
}

}  // namespace

WindowKeys::WindowKeys(bool hardware) : hardware_(hardware && crcmath::usesHardware()) {}

template <class Ops>
inline void WindowKeys::addLineWith(const unsigned char* text, size_t length, bool separate) {
  static constexpr unsigned char kSeparator[] = {' ', '\n'};
  uint32_t c = kGen.update(0xFFFFFFFFu, text, length);
  uint32_t c2 = Ops::update2(0xFFFFFFFFu, text, length);
  size_t size = length;
  if (separate) {
    c = kGen.update(c, kSeparator, 2);
    c2 = Ops::update2(c2, kSeparator, 2);
    size += 2;
  }
  const int slot = static_cast<int>(count_ % kLines);
  startPrefix_[slot] = prefix_;
  startDown_[slot] = down_;
  const CrcPair line{c, c2};  // the line's CRC registers, before the final inversion
  const CrcPair shift = upPower(size);
  prefix_ = prefix_ ^ Ops::multiply(up_, line ^ kAllOnes);
  up_ = Ops::multiply(up_, shift);
  down_ = Ops::multiply(down_, downPower(size));
  // The file's register, continued over the line: its bytes as hashed from ~0 give `line`, so the
  // register before them moves up by the line's length, its initial ~0 taken out.
  file_ = Ops::multiply(file_ ^ kAllOnes, shift) ^ line;
  ++count_;
}

template <class Ops>
inline CrcPair WindowKeys::windowWith(int lines) const {
  const int slot = static_cast<int>((count_ - lines) % kLines);
  return Ops::multiply(startDown_[slot], prefix_ ^ startPrefix_[slot]);
}

#ifdef FMAT_X86_CRC
[[gnu::target("pclmul,sse4.2"), gnu::flatten]] void WindowKeys::addLineHardware(
    const unsigned char* text, size_t length, bool separate) {
  addLineWith<HardwareOps>(text, length, separate);
}

[[gnu::target("pclmul,sse4.2"), gnu::flatten]] CrcPair WindowKeys::windowHardware(int lines) const {
  return windowWith<HardwareOps>(lines);
}
#else
void WindowKeys::addLineHardware(const unsigned char* text, size_t length, bool separate) {
  addLineWith<PortableOps>(text, length, separate);
}

CrcPair WindowKeys::windowHardware(int lines) const {
  return windowWith<PortableOps>(lines);
}
#endif

void WindowKeys::addLine(const char* text, size_t length, bool separate) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  if (hardware_)
    addLineHardware(p, length, separate);
  else
    addLineWith<PortableOps>(p, length, separate);
}

CrcPair WindowKeys::window(int lines) const {
  return hardware_ ? windowHardware(lines) : windowWith<PortableOps>(lines);
}
