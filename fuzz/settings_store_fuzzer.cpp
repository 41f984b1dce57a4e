// The settings store's load routines on damaged values: the input is written as the stored bytes
// of every value, in a store folder of its own, and loaded back by each routine.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "config/languages.h"
#include "config/settings.h"
#include "fuzz/fuzz_check.h"
#include "gui/blowfish.h"
#include "gui/settings_store.h"

namespace {

// A fresh configuration folder for this process, removed again when the fuzzer ends.
class StoreFolder {
 public:
  StoreFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/fmat-store-fuzz-XXXXXX";
    FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
    root_ = pattern;
    FUZZ_CHECK(setenv("XDG_CONFIG_HOME", root_.c_str(), 1) == 0);
    folder_ = storeFolder();
    std::filesystem::create_directories(folder_);
    keyStoreCipher(cipher);
  }
  ~StoreFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  // Stores `bytes` as value `name` exactly as given, as a damaged disk or another program would.
  void put(const char* name, const uint8_t* bytes, size_t size) const {
    const std::string path = folder_ + name;
    // A new file each time: truncating one in place makes some file systems write it out on
    // close, which slows the fuzzer a hundredfold.
    unlink(path.c_str());
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(size == 0 || write(fd, bytes, size) == static_cast<ssize_t>(size));
    close(fd);
  }

  CBlowFish cipher;

 private:
  std::string root_;
  std::string folder_;
};

// loadEncrypted for a record of n bytes: the destination is written only on success, and with
// the exact-size flag only a value of the padded size succeeds.
void checkLoad(const CBlowFish& cipher, uint32_t n, bool exactSize, size_t stored) {
  // A buffer of exactly n bytes, so that the sanitizer sees any write past the record.
  std::unique_ptr<uint8_t[]> dest(new uint8_t[n + (n == 0)]);
  std::memset(dest.get(), 0xA5, n);
  const bool failed = loadEncrypted(cipher, kHistoryValue, dest.get(), n, exactSize);
  if (failed) {
    for (uint32_t i = 0; i < n; ++i)
      FUZZ_CHECK(dest[i] == 0xA5);
  }
  if (!failed && exactSize)
    FUZZ_CHECK(stored == CBlowFish::paddedLength(n));
  if (stored > CBlowFish::paddedLength(n))
    FUZZ_CHECK(failed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static StoreFolder store;
  const CBlowFish& cipher = store.cipher;
  for (const char* name : {kHistoryValue, kOptionsValue, kReportFontValue, kLanguagesValue})
    store.put(name, data, size);

  const uint32_t sizes[] = {
      0, 1, 7, 8, 9, 39, 60, static_cast<uint32_t>(size), static_cast<uint32_t>(size) + 1};
  for (const uint32_t n : sizes) {
    checkLoad(cipher, n, false, size);
    checkLoad(cipher, n, true, size);
  }

  const std::string text = loadEncryptedText(cipher, kHistoryValue);
  FUZZ_CHECK(text.size() <= size);
  FUZZ_CHECK(text.find('\0') == std::string::npos);

  for (const std::string& item : loadHistory(cipher)) {
    FUZZ_CHECK(item.find("\r\n") == std::string::npos);
    FUZZ_CHECK(item.size() <= text.size());
  }

  StoredSettings options;
  options.matchLines = -12345;
  loadOptions(cipher, options);
  // Either the stored record, which carries the marker, or the defaults, which do too.
  FUZZ_CHECK(options.recordMark == StoredSettings::kRecordMark);
  if (size != CBlowFish::paddedLength(StoredSettings::kByteSize)) {
    StoredSettings defaults;
    FUZZ_CHECK(options.toBytes() == defaults.toBytes());
  }

  // Whatever "Set4" holds, the window is only ever handed languages it can list.
  Settings all;
  std::array<uint32_t, 4> reserved{};
  loadAllOptions(cipher, all, reserved);
  FUZZ_CHECK(reserved == options.reserved);
  FUZZ_CHECK(all.languageSet == kLanguagesDesign || all.languageSet == kLanguagesAll);
  // The detection options come back in the ranges the command line accepts, or off.
  FUZZ_CHECK(all.ignoreIdentifiers <= 1 && all.ignoreLiterals <= 1 && all.ignoreImports <= 1);
  FUZZ_CHECK(all.maxGap >= 0 && all.maxGap <= 10);
  FUZZ_CHECK(all.minTokens == kMinTokensUnset || (all.minTokens >= 1 && all.minTokens <= 1000000));
  for (const uint8_t id : {all.filterLanguage, all.forcedLanguage}) {
    if (id != options.filterLanguage && id != options.forcedLanguage)
      FUZZ_CHECK(languageRow(id) != nullptr && languageRow(id)->optionName != nullptr);
  }

  ReportFont font;
  font.faceName = "unchanged";
  if (loadReportFont(cipher, font)) {
    FUZZ_CHECK(size == 64);
    FUZZ_CHECK(font.pointSize > 0);
    FUZZ_CHECK(font.faceName.size() <= 31);
    FUZZ_CHECK(font.faceName.find('\0') == std::string::npos);
  } else {
    FUZZ_CHECK(font.faceName == "unchanged" && font.pointSize == 0);
  }
  return 0;
}
