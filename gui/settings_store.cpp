#include "gui/settings_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "config/languages.h"
#include "engine/report/fatal_error.h"

namespace {

constexpr char kStoreSubfolder[] = "FMAT Software/Fragmatch_10/";
constexpr size_t kFontRecordSize = 60;
constexpr size_t kFontCharSetOffset = 23;
constexpr size_t kFontFaceOffset = 28;
constexpr size_t kFontFaceRoom = 32;
constexpr int32_t kFontMaxPointSize = 1000;

constexpr int hexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

constexpr bool validStoreKey(const char* hex) {
  size_t n = 0;
  for (; hex[n] != '\0'; ++n) {
    if (hexDigit(hex[n]) < 0) {
      return false;
    }
  }
  return n == 32;
}

// A malformed key setting must stop the build: a key quietly derived from it would leave every
// stored value unreadable by correctly built copies of the program.
static_assert(validStoreKey(FMAT_STORE_KEY_HEX), "FMAT_STORE_KEY must be 32 hexadecimal digits");

constexpr std::array<uint8_t, 16> parseStoreKey(const char* hex) {
  std::array<uint8_t, 16> key{};
  for (size_t i = 0; i < key.size(); ++i) {
    key[i] = static_cast<uint8_t>(hexDigit(hex[2 * i]) << 4 | hexDigit(hex[2 * i + 1]));
  }
  return key;
}

constexpr std::array<uint8_t, 16> kStoreKey = parseStoreKey(FMAT_STORE_KEY_HEX);

void putLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    p[i] = static_cast<uint8_t>(v >> (8 * i));
  }
}

uint32_t getLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Empty when the user has no home folder; the store is then unusable rather than relative.
std::string homeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') {
    return home;
  }
  const passwd* pw = getpwuid(getuid());
  return pw != nullptr && pw->pw_dir != nullptr && pw->pw_dir[0] == '/' ? pw->pw_dir : "";
}

// The file of value `name`, or empty when the store folder cannot be placed.
std::string valuePath(const std::string& folder, const char* name) {
  return folder.front() == '/' ? folder + name : std::string();
}

// Creates `folder` and any missing parents, each private to the user. Returns true on failure.
bool makeFolders(const std::string& folder) {
  for (size_t pos = 1; pos <= folder.size(); ++pos) {
    if (pos != folder.size() && folder[pos] != '/') {
      continue;
    }
    const std::string part = folder.substr(0, pos);
    struct stat st {};
    if (stat(part.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return true;
      }
      continue;
    }
    // chmod as well, because the umask may have taken bits the owner needs.
    if (mkdir(part.c_str(), 0700) == 0) {
      if (chmod(part.c_str(), 0700) != 0) {
        return true;
      }
    } else if (errno != EEXIST) {
      return true;
    }
  }
  return false;
}

bool writeAll(int fd, const uint8_t* bytes, size_t count) {
  while (count > 0) {
    const ssize_t done = write(fd, bytes, count);
    if (done < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    bytes += done;
    count -= static_cast<size_t>(done);
  }
  return true;
}

bool readAll(int fd, uint8_t* bytes, size_t count) {
  while (count > 0) {
    const ssize_t done = read(fd, bytes, count);
    if (done < 0 && errno == EINTR) {
      continue;
    }
    if (done <= 0) {
      return false;
    }
    bytes += done;
    count -= static_cast<size_t>(done);
  }
  return true;
}

}  // namespace

CopyBuff::CopyBuff(uint32_t n)
    : buffer(new uint8_t[CBlowFish::paddedLength(n)]()),
      capacity(CBlowFish::paddedLength(n)),
      length(static_cast<int32_t>(n)) {}

std::string storeFolder() {
  // A relative setting would move the store with the current folder; the base-directory rules
  // say to ignore it, as when it is unset.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  if (config != nullptr && config[0] == '/') {
    base = config;
  } else if (const std::string home = homeFolder(); !home.empty()) {
    base = home + "/.config";
  }
  if (!base.empty() && base.back() != '/') {
    base += '/';
  }
  return base + kStoreSubfolder;
}

std::string& storeWriteError() {
  static std::string reason;
  return reason;
}

bool writeRegValue(const char* name, const uint8_t* bytes, uint32_t count) {
  const std::string folder = storeFolder();
  const std::string path = valuePath(folder, name);
  if (path.empty()) {
    storeWriteError() = "No home folder to keep the settings in";
    return true;
  }
  if (makeFolders(folder)) {
    storeWriteError() = errno == 0 ? std::strerror(ENOTDIR) : std::strerror(errno);
    return true;
  }

  // Written beside the value and renamed over it, so that a crash or a full disk leaves either
  // the old value or the new one, never a torn record.
  std::string temp = folder + name + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    storeWriteError() = std::strerror(errno);
    return true;
  }
  int error = writeAll(fd, bytes, count) && fsync(fd) == 0 ? 0 : errno;
  if (close(fd) != 0 && error == 0) {
    error = errno;
  }
  if (error == 0 && rename(temp.c_str(), path.c_str()) != 0) {
    error = errno;
  }
  if (error != 0) {
    unlink(temp.c_str());
    storeWriteError() = std::strerror(error);
    return true;
  }
  return false;
}

bool readRegValue(const char* name, uint8_t* buffer, uint32_t& size) {
  const std::string path = valuePath(storeFolder(), name);
  if (path.empty()) {
    return true;
  }
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return true;
  }
  struct stat st {};
  bool failed = fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > UINT32_MAX;
  if (!failed) {
    const uint32_t room = size;
    size = static_cast<uint32_t>(st.st_size);
    if (buffer != nullptr) {
      failed = size > room || !readAll(fd, buffer, size);
    }
  }
  close(fd);
  return failed;
}

bool saveEncrypted(const CBlowFish& cipher, const char* name, const uint8_t* record, uint32_t n) {
  CopyBuff enciphered(n);
  if (n > 0) {
    std::memcpy(enciphered.buffer.get(), record, n);
  }
  const uint32_t m = enciphered.capacity;
  const uint32_t written = cipher.encrypt(enciphered.buffer.get(), enciphered.buffer.get(), n);

  // Storing bytes that do not decipher back would silently lose the user's settings on the next
  // start; stopping here shows the fault instead.
  CopyBuff check(m);
  cipher.decrypt(enciphered.buffer.get(), check.buffer.get(), m);
  if (written != m || (n > 0 && std::memcmp(check.buffer.get(), record, n) != 0)) {
    fatalError("Registry encoding failure.");
  }
  return writeRegValue(name, enciphered.buffer.get(), m);
}

bool loadEncrypted(const CBlowFish& cipher, const char* name, uint8_t* dest, uint32_t n,
                   bool exactSize) {
  CopyBuff stored(n);
  const uint32_t m = stored.capacity;
  uint32_t size = m;
  if (readRegValue(name, stored.buffer.get(), size)) {
    return true;
  }
  if (exactSize && size != m) {
    return true;
  }

  CopyBuff plain(m);
  cipher.decrypt(stored.buffer.get(), plain.buffer.get(), m);
  if (n > 0) {
    std::memcpy(dest, plain.buffer.get(), n);
  }
  return false;
}

std::string loadEncryptedText(const CBlowFish& cipher, const char* name) {
  uint32_t size = 0;
  if (readRegValue(name, nullptr, size)) {
    return {};
  }
  // Leaves room for the terminating zero and keeps the rounding up from wrapping.
  if (size > UINT32_MAX - 16) {
    return {};
  }
  CopyBuff text(size + 10);
  if (loadEncrypted(cipher, name, text.buffer.get(), size, false)) {
    return {};
  }
  text.buffer[size] = 0;
  return reinterpret_cast<const char*>(text.buffer.get());
}

void keyStoreCipher(CBlowFish& cipher) {
  cipher.setKey(kStoreKey.data(), kStoreKey.size());
}

namespace {

// Whether deciphered history bytes are what saveHistory writes: items of at least one byte, each
// ended by CR LF, with no other control byte but tab, then the zero bytes that pad the last
// cipher block. Anything else is a damaged value or one enciphered under another key, whose
// bytes would otherwise come up in the path list as an item of garbage.
bool isStoredHistory(const std::string& bytes) {
  const size_t textEnd = bytes.find('\0');
  const size_t length = textEnd == std::string::npos ? bytes.size() : textEnd;
  if (bytes.find_first_not_of('\0', length) != std::string::npos || bytes.size() - length >= 8) {
    return false;
  }
  bool lineStart = true;
  for (size_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == '\r') {
      if (lineStart || i + 1 >= length || bytes[i + 1] != '\n') {
        return false;
      }
      ++i;
      lineStart = true;
      continue;
    }
    if ((c < 0x20 && c != '\t') || c == 0x7f) {
      return false;
    }
    lineStart = false;
  }
  return lineStart;
}

}  // namespace

std::vector<std::string> loadHistory(const CBlowFish& cipher) {
  uint32_t size = 0;
  if (readRegValue(kHistoryValue, nullptr, size) || size % 8 != 0) {
    return {};
  }
  std::string bytes(size, '\0');
  if (size > 0 &&
      loadEncrypted(cipher, kHistoryValue, reinterpret_cast<uint8_t*>(bytes.data()), size, true)) {
    return {};
  }
  if (!isStoredHistory(bytes)) {
    return {};
  }
  const std::string text = bytes.substr(0, bytes.find('\0'));
  std::vector<std::string> items;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find("\r\n", start);
    items.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return items;
}

bool saveHistory(const CBlowFish& cipher, const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) {
    text += item;
    text += "\r\n";
  }
  return saveEncrypted(cipher, kHistoryValue, reinterpret_cast<const uint8_t*>(text.data()),
                       static_cast<uint32_t>(text.size()));
}

namespace {

// The fields a stored record shares with the settings, named once for both directions.
template <typename To, typename From>
void copySharedFields(To& to, const From& from) {
  to.forcedLanguage = from.forcedLanguage;
  to.filterLanguage = from.filterLanguage;
  to.reportStyle = from.reportStyle;
  to.matchLines = from.matchLines;
  to.reportLines = from.reportLines;
  to.recurse = from.recurse;
  to.compressWhiteSpace = from.compressWhiteSpace;
  to.listExcludedFiles = from.listExcludedFiles;
  to.showSettings = from.showSettings;
  to.showAllMatchPlaces = from.showAllMatchPlaces;
  to.ignoreComments = from.ignoreComments;
  to.excludeSameNameFiles = from.excludeSameNameFiles;
  to.ignoreStrings = from.ignoreStrings;
}

}  // namespace

StoredSettings StoredSettings::of(const Settings& s, const std::array<uint32_t, 4>& reserved) {
  StoredSettings r;
  copySharedFields(r, s);
  r.reserved = reserved;
  return r;
}

void StoredSettings::applyTo(Settings& s) const {
  copySharedFields(s, *this);
}

StoredSettings::Bytes StoredSettings::toBytes() const {
  Bytes b{};
  putLe32(&b[0], recordMark);
  b[4] = forcedLanguage;
  b[5] = filterLanguage;
  b[6] = reportStyle;
  putLe32(&b[7], static_cast<uint32_t>(matchLines));
  putLe32(&b[11], static_cast<uint32_t>(reportLines));
  b[15] = recurse;
  b[16] = compressWhiteSpace;
  b[17] = listExcludedFiles;
  b[18] = showSettings;
  b[19] = showAllMatchPlaces;
  b[20] = ignoreComments;
  b[21] = excludeSameNameFiles;
  b[22] = ignoreStrings;
  for (int i = 0; i < 4; ++i)
    putLe32(&b[23 + 4 * i], reserved[i]);
  return b;
}

void StoredSettings::fromBytes(const Bytes& b) {
  recordMark = getLe32(&b[0]);
  forcedLanguage = b[4];
  filterLanguage = b[5];
  reportStyle = b[6];
  matchLines = static_cast<int32_t>(getLe32(&b[7]));
  reportLines = static_cast<int32_t>(getLe32(&b[11]));
  recurse = b[15];
  compressWhiteSpace = b[16];
  listExcludedFiles = b[17];
  showSettings = b[18];
  showAllMatchPlaces = b[19];
  ignoreComments = b[20];
  excludeSameNameFiles = b[21];
  ignoreStrings = b[22];
  for (int i = 0; i < 4; ++i)
    reserved[i] = getLe32(&b[23 + 4 * i]);
}

void loadOptions(const CBlowFish& cipher, StoredSettings& s) {
  StoredSettings::Bytes bytes{};
  if (loadEncrypted(cipher, kOptionsValue, bytes.data(), StoredSettings::kByteSize, true) ||
      getLe32(bytes.data()) != StoredSettings::kRecordMark) {
    s = StoredSettings();
    return;
  }
  s.fromBytes(bytes);
}

bool saveOptions(const CBlowFish& cipher, const StoredSettings& s) {
  const StoredSettings::Bytes bytes = s.toBytes();
  return saveEncrypted(cipher, kOptionsValue, bytes.data(), StoredSettings::kByteSize);
}

namespace {

// "Set4": a layout number, then the all-languages flag, the filter and the forced language; then,
// in what was the cipher block's zero padding, the detection options: byte 4 holds the three
// ignore flags in bits 0-2 and the gap limit in bits 3-6, bytes 5-7 the token minimum (24 bits,
// little-endian; 0 leaves the minimum unset, so the search takes its default). A store written
// before them holds zeros there, which is every option off; and a program that reads only the first
// four bytes still takes the value as it always did.
constexpr uint32_t kLanguagesRecordSize = 8;
constexpr uint8_t kLanguagesLayout = 1;
constexpr int32_t kMaxStoredGap = 10;
constexpr int32_t kMaxStoredTokens = 1000000;

void clearDetectionOptions(Settings& s) {
  s.ignoreIdentifiers = 0;
  s.ignoreLiterals = 0;
  s.ignoreImports = 0;
  s.maxGap = 0;
  s.minTokens = kMinTokensUnset;
}

// Takes the detection options from bytes 4-7 of the record; a value no program writes (a bit
// beyond the seven, a gap or minimum out of range) leaves them all off.
void readDetectionOptions(const std::array<uint8_t, kLanguagesRecordSize>& record, Settings& s) {
  clearDetectionOptions(s);
  const uint8_t flags = record[4];
  const int32_t gap = flags >> 3 & 0x0F;
  const int32_t tokens = record[5] | record[6] << 8 | record[7] << 16;
  if ((flags & 0x80) != 0 || gap > kMaxStoredGap || tokens > kMaxStoredTokens)
    return;
  s.ignoreIdentifiers = flags & 1;
  s.ignoreLiterals = flags >> 1 & 1;
  s.ignoreImports = flags >> 2 & 1;
  s.maxGap = gap;
  s.minTokens = tokens == 0 ? kMinTokensUnset : tokens;
}

void writeDetectionOptions(const Settings& s, std::array<uint8_t, kLanguagesRecordSize>& record) {
  const int32_t gap = std::clamp(s.maxGap, 0, kMaxStoredGap);
  const int32_t tokens = std::clamp(s.minTokens, 0, kMaxStoredTokens);
  record[4] =
      static_cast<uint8_t>((s.ignoreIdentifiers != 0 ? 1 : 0) | (s.ignoreLiterals != 0 ? 2 : 0) |
                           (s.ignoreImports != 0 ? 4 : 0) | gap << 3);
  record[5] = static_cast<uint8_t>(tokens);
  record[6] = static_cast<uint8_t>(tokens >> 8);
  record[7] = static_cast<uint8_t>(tokens >> 16);
}

// A language the lists offer beyond the six; anything else read from a store is ignored.
uint8_t languageBeyondTheSix(uint8_t id) {
  const LanguageRow* row = languageRow(id);
  return row != nullptr && !isDesignLanguage(id) && row->optionName != nullptr ? id
                                                                               : uint8_t{kLangNone};
}

}  // namespace

void loadAllOptions(const CBlowFish& cipher, Settings& s, std::array<uint32_t, 4>& reserved) {
  StoredSettings stored;
  loadOptions(cipher, stored);
  stored.applyTo(s);
  reserved = stored.reserved;
  s.languageSet = kLanguagesDesign;
  clearDetectionOptions(s);
  std::array<uint8_t, kLanguagesRecordSize> record{};
  if (loadEncrypted(cipher, kLanguagesValue, record.data(), kLanguagesRecordSize, true) ||
      record[0] != kLanguagesLayout) {
    return;
  }
  readDetectionOptions(record, s);
  s.languageSet = record[1] != 0 ? kLanguagesAll : kLanguagesDesign;
  // Such a language was stored as none in the record; a record that names one of the six was
  // written since by a program that knows only those, and its choice is the newer one.
  if (s.filterLanguage == kLangNone)
    s.filterLanguage = languageBeyondTheSix(record[2]);
  if (s.forcedLanguage == kLangNone)
    s.forcedLanguage = languageBeyondTheSix(record[3]);
}

bool saveAllOptions(const CBlowFish& cipher, const Settings& s,
                    const std::array<uint32_t, 4>& reserved) {
  StoredSettings stored = StoredSettings::of(s, reserved);
  std::array<uint8_t, kLanguagesRecordSize> record{
      kLanguagesLayout, static_cast<uint8_t>(s.languageSet == kLanguagesAll ? 1 : 0),
      languageBeyondTheSix(s.filterLanguage), languageBeyondTheSix(s.forcedLanguage)};
  writeDetectionOptions(s, record);
  if (record[2] != kLangNone)
    stored.filterLanguage = kLangNone;
  if (record[3] != kLangNone)
    stored.forcedLanguage = kLangNone;
  const bool optionsFailed = saveOptions(cipher, stored);
  return saveEncrypted(cipher, kLanguagesValue, record.data(), kLanguagesRecordSize) ||
         optionsFailed;
}

bool loadReportFont(const CBlowFish& cipher, ReportFont& font) {
  std::array<uint8_t, kFontRecordSize> record{};
  if (loadEncrypted(cipher, kReportFontValue, record.data(), kFontRecordSize, true)) {
    return false;
  }
  const auto* face = reinterpret_cast<const char*>(record.data() + kFontFaceOffset);
  const size_t faceLength = strnlen(face, kFontFaceRoom);
  const auto pointSize = static_cast<int32_t>(getLe32(record.data()));
  // A damaged record (or one under another key) is told apart from a font by a size no font
  // dialog gives and a face name that is empty or holds control bytes.
  const bool printableFace = faceLength > 0 && std::all_of(face, face + faceLength, [](char c) {
                               return static_cast<unsigned char>(c) >= 0x20 && c != 0x7f;
                             });
  if (faceLength == kFontFaceRoom || pointSize <= 0 || pointSize > kFontMaxPointSize ||
      !printableFace) {
    return false;
  }
  font.pointSize = pointSize;
  font.charSet = record[kFontCharSetOffset];
  font.faceName.assign(face, faceLength);
  return true;
}

bool saveReportFont(const CBlowFish& cipher, const ReportFont& font) {
  std::array<uint8_t, kFontRecordSize> record{};
  putLe32(record.data(), static_cast<uint32_t>(font.pointSize));
  record[kFontCharSetOffset] = font.charSet;
  const size_t faceLength = std::min(font.faceName.size(), kFontFaceRoom - 1);
  std::memcpy(record.data() + kFontFaceOffset, font.faceName.data(), faceLength);
  return saveEncrypted(cipher, kReportFontValue, record.data(), kFontRecordSize);
}

namespace {

// "Set5": a layout number, the maximised flag, two bytes of room, then width and height.
constexpr uint32_t kWindowRecordSize = 12;
constexpr uint8_t kWindowLayout = 1;
constexpr int32_t kWindowMaxSide = 100000;

}  // namespace

bool loadWindowPlacement(const CBlowFish& cipher, WindowPlacement& placement) {
  std::array<uint8_t, kWindowRecordSize> record{};
  if (loadEncrypted(cipher, kWindowValue, record.data(), kWindowRecordSize, true) ||
      record[0] != kWindowLayout || record[1] > 1) {
    return false;
  }
  const auto width = static_cast<int32_t>(getLe32(record.data() + 4));
  const auto height = static_cast<int32_t>(getLe32(record.data() + 8));
  if (width <= 0 || height <= 0 || width > kWindowMaxSide || height > kWindowMaxSide) {
    return false;
  }
  placement = {width, height, record[1] != 0};
  return true;
}

bool saveWindowPlacement(const CBlowFish& cipher, const WindowPlacement& placement) {
  std::array<uint8_t, kWindowRecordSize> record{};
  record[0] = kWindowLayout;
  record[1] = placement.maximised ? 1 : 0;
  putLe32(record.data() + 4, static_cast<uint32_t>(placement.width));
  putLe32(record.data() + 8, static_cast<uint32_t>(placement.height));
  return saveEncrypted(cipher, kWindowValue, record.data(), kWindowRecordSize);
}
