// The system's code page, for showing byte strings as text without losing a byte.
#pragma once

#include <array>

namespace platform {

// One character per byte value.
using ByteCharacters = std::array<char16_t, 256>;

// The characters of the 256 byte values in the single-byte code set `codeSet` (a name iconv
// knows, such as "KOI8-R"). A byte the code set leaves undefined keeps its Latin-1 character. When
// the code set is not an ASCII-compatible single-byte one whose bytes all get distinct characters
// (UTF-8, for one), the table is Latin-1's, so every byte value still maps to a character of its
// own and back.
ByteCharacters byteCharacters(const char* codeSet);

// The table of the current locale's code set (LC_CTYPE), read once.
const ByteCharacters& systemByteCharacters();

// True when the current locale's code set is UTF-8 (read once).
bool systemUsesUtf8();

}  // namespace platform
