// The windowed program's per-user settings store: path history, options and report font, each kept
// enciphered as one value file in a per-user folder.
//
// Every routine returning bool returns true on FAILURE. A value that is missing, unreadable, of
// the wrong size or damaged counts as absent; a failed write leaves the old value, and
// storeWriteError says why it failed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config/settings.h"
#include "gui/blowfish.h"

// Names of the values.
inline constexpr char kHistoryValue[] = "Set1";
inline constexpr char kOptionsValue[] = "Set2";
inline constexpr char kReportFontValue[] = "Set3";
inline constexpr char kLanguagesValue[] = "Set4";
inline constexpr char kWindowValue[] = "Set5";

// A zero-filled working buffer of `length` data bytes, with room for whole cipher blocks.
struct CopyBuff {
  explicit CopyBuff(uint32_t n);

  std::unique_ptr<uint8_t[]> buffer;
  // length rounded up to a multiple of 8; buffer holds exactly this many bytes.
  uint32_t capacity;
  int32_t length;
};

// The store folder with a trailing '/': "$XDG_CONFIG_HOME/FMAT Software/Fragmatch_10/", with
// "$HOME/.config" in place of XDG_CONFIG_HOME when that is unset or empty.
std::string storeFolder();

// The system's reason for the last failed write, for telling the user that the settings are not
// being kept.
std::string& storeWriteError();

// Stores `count` bytes as value `name`, creating the folder (mode 0700) if needed. The value is
// replaced atomically: a reader sees the old bytes or the new ones, never a mix.
bool writeRegValue(const char* name, const uint8_t* bytes, uint32_t count);

// Reads value `name`. In: `size` is the room in `buffer`; out: the value's size. With a null
// buffer only the size is fetched. Fails when the value is missing, not a plain file, unreadable
// or longer than the buffer.
bool readRegValue(const char* name, uint8_t* buffer, uint32_t& size);

// Enciphers the n record bytes and stores them as value `name`. Ends the program through
// fatalError when the enciphered bytes do not decipher back to the record.
bool saveEncrypted(const CBlowFish& cipher, const char* name, const uint8_t* record, uint32_t n);

// Loads and deciphers value `name` into the n bytes at `dest`, which is written only on success.
// With exactSize, a stored value of any size other than paddedLength(n) fails.
bool loadEncrypted(const CBlowFish& cipher, const char* name, uint8_t* dest, uint32_t n,
                   bool exactSize);

// The deciphered text of value `name` up to its first zero byte; empty on any failure.
std::string loadEncryptedText(const CBlowFish& cipher, const char* name);

// Keys the store cipher with the build's store key.
void keyStoreCipher(CBlowFish& cipher);

// The search-path history, oldest first ("Set1"); an absent value, or one that does not decipher
// to items each ended by CR LF and then the block's zero padding, gives an empty list.
std::vector<std::string> loadHistory(const CBlowFish& cipher);
bool saveHistory(const CBlowFish& cipher, const std::vector<std::string>& items);

// The options the window keeps between runs, as the 39-byte record "Set2" holds them: its order,
// widths and defaults are a storage format, fixed.
struct StoredSettings {
  static constexpr size_t kByteSize = 39;
  static constexpr uint32_t kRecordMark = 110;
  using Bytes = std::array<uint8_t, kByteSize>;

  // Marker of a valid stored record; a stored record with another value is replaced by defaults.
  uint32_t recordMark = kRecordMark;
  uint8_t forcedLanguage = kLangNone;
  uint8_t filterLanguage = kLangNone;
  uint8_t reportStyle = kStyleNormal;
  int32_t matchLines = 8;
  int32_t reportLines = 4;
  uint8_t recurse = 0;
  uint8_t compressWhiteSpace = 1;
  uint8_t listExcludedFiles = 0;
  uint8_t showSettings = 0;
  uint8_t showAllMatchPlaces = 0;
  uint8_t ignoreComments = 1;
  uint8_t excludeSameNameFiles = 1;
  uint8_t ignoreStrings = 1;
  // Never read by the search; carried unchanged through loading and storing.
  std::array<uint32_t, 4> reserved{};

  // The stored options of `s`, with `reserved` as the reserved words.
  static StoredSettings of(const Settings& s, const std::array<uint32_t, 4>& reserved = {});
  // Sets the stored options of `s` from this record; the other fields are left alone.
  void applyTo(Settings& s) const;

  // The 39-byte packed little-endian image of the fields above.
  Bytes toBytes() const;
  // Loads the fields from a 39-byte image, without any check.
  void fromBytes(const Bytes& bytes);
};

// The persisted options ("Set2"). An absent value, or one whose marker is not 110, gives the
// defaults; a record with the right marker is taken unchanged, without range checks.
void loadOptions(const CBlowFish& cipher, StoredSettings& s);
bool saveOptions(const CBlowFish& cipher, const StoredSettings& s);

// The options with the window's language choices beyond the six stored languages. "Set2" keeps
// the record with such a filter or forced language replaced by none, so that it still loads in a
// program that knows only the six; "Set4" keeps the language beyond the six and whether every
// known language is searched, and the detection options (--ignore-identifiers, --ignore-literals,
// --ignore-imports, --max-gap, --min-tokens). A missing or damaged "Set4" leaves the record as
// "Set2" gives it, searching the six, with every detection option off.
// `reserved` gets and gives the record's reserved words.
void loadAllOptions(const CBlowFish& cipher, Settings& s, std::array<uint32_t, 4>& reserved);
bool saveAllOptions(const CBlowFish& cipher, const Settings& s,
                    const std::array<uint32_t, 4>& reserved);

// The report view's font ("Set3").
struct ReportFont {
  int32_t pointSize = 0;
  uint8_t charSet = 0;
  std::string faceName;  // at most 31 bytes are stored
};

// False when the value is absent or damaged (a face name that is empty, holds control bytes or
// lacks its terminating zero, or a size outside 1 to 1000 points); the view then keeps its own
// font. `font` is written only on success.
bool loadReportFont(const CBlowFish& cipher, ReportFont& font);
bool saveReportFont(const CBlowFish& cipher, const ReportFont& font);

// The main window's size when it was last closed ("Set5"), and whether it was maximised.
struct WindowPlacement {
  int32_t width = 0;
  int32_t height = 0;
  bool maximised = false;
};

// False when the value is absent or damaged (a size that is not positive or beyond 100000
// pixels); `placement` is written only on success.
bool loadWindowPlacement(const CBlowFish& cipher, WindowPlacement& placement);
bool saveWindowPlacement(const CBlowFish& cipher, const WindowPlacement& placement);
