#include "platform/code_page.h"

#include <iconv.h>
#include <langinfo.h>

#include <cstdlib>
#include <cstring>
#include <unordered_set>

namespace platform {

namespace {

ByteCharacters latin1() {
  ByteCharacters table{};
  for (unsigned b = 0; b < 256; ++b)
    table[b] = static_cast<char16_t>(b);
  return table;
}

// The character of one byte in the conversion `cd`, or 0 when the byte is undefined there.
char32_t convertByte(iconv_t cd, unsigned byte) {
  char in = static_cast<char>(byte);
  char32_t out = 0;
  char* inPtr = &in;
  size_t inLeft = 1;
  char* outPtr = reinterpret_cast<char*>(&out);
  size_t outLeft = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0 ||
      outLeft != 0)
    return 0;
  return out;
}

// Characters that would break a line of a text view on their own.
bool breaksLines(char32_t c) {
  return c == 0x2028 || c == 0x2029 || c == 0xFFFC || c == 0xFDD0 || c == 0xFDD1;
}

}  // namespace

ByteCharacters byteCharacters(const char* codeSet) {
  const ByteCharacters fallback = latin1();
  if (codeSet == nullptr || *codeSet == '\0')
    return fallback;
  const iconv_t cd = iconv_open("UTF-32LE", codeSet);
  if (cd == reinterpret_cast<iconv_t>(-1))
    return fallback;
  ByteCharacters table = fallback;
  bool usable = true;
  std::unordered_set<char32_t> seen;
  for (unsigned b = 0; b < 256 && usable; ++b) {
    char32_t c = convertByte(cd, b);
    if (c == 0 && b != 0)
      c = b;  // undefined in this code set: the byte's Latin-1 character
    // Line breaks and the rest of ASCII must stay themselves: the view splits lines on the bytes.
    usable =
        (b < 0x80 ? c == b : c > 0x7F && c <= 0xFFFF && !breaksLines(c)) && seen.insert(c).second;
    table[b] = static_cast<char16_t>(c);
  }
  iconv_close(cd);
  return usable ? table : fallback;
}

const ByteCharacters& systemByteCharacters() {
  // A multi-byte locale (UTF-8) has no 8-bit code page.
  static const ByteCharacters table =
      MB_CUR_MAX == 1 ? byteCharacters(nl_langinfo(CODESET)) : latin1();
  return table;
}

bool systemUsesUtf8() {
  static const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  return utf8;
}

}  // namespace platform
