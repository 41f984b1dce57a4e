#include "gui/settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "config/languages.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one test and puts the old value back afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      old_ = old;
    }
    set(value);
  }
  ~ScopedEnv() { set(old_ ? old_->c_str() : nullptr); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void set(const char* value) {
    if (value != nullptr) {
      setenv(name_, value, 1);
    } else {
      unsetenv(name_);
    }
  }

  const char* name_;
  std::optional<std::string> old_;
};

// Points the store at a fresh temporary config folder that does not exist yet.
class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    config_.emplace("XDG_CONFIG_HOME", (root_ / "config").c_str());
    keyStoreCipher(cipher);
  }

  void TearDown() override { config_.reset(); }

  fs::path folder() const { return root_ / "config" / "FMAT Software" / "Fragmatch_10"; }

  uintmax_t storedSize(const char* name) const { return fs::file_size(folder() / name); }

  static StoredSettings customOptions() {
    StoredSettings s;
    s.forcedLanguage = kLangDelphi;
    s.filterLanguage = kLangJava;
    s.reportStyle = kStyleFull;
    s.matchLines = 1000;  // out of range, yet stored and loaded as it is
    s.reportLines = 999999;
    s.recurse = 1;
    s.compressWhiteSpace = 0;
    s.listExcludedFiles = 1;
    s.ignoreStrings = 0;
    s.reserved = {1, 0x80000000u, 3, 0xDEADBEEFu};
    return s;
  }

  CBlowFish cipher;
  testing_support::TempDir dir_;
  const fs::path root_ = dir_.path();

 private:
  std::optional<ScopedEnv> config_;
};

TEST(StoredSettingsTest, DefaultsSerialiseToTheStoredLayoutAndAreTheRunsDefaults) {
  const StoredSettings::Bytes expected = {0x6E, 0, 0, 0, 0, 0, 2, 8, 0, 0, 0, 4, 0,
                                          0,    0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0,
                                          0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(StoredSettings().toBytes(), expected);
  EXPECT_EQ(StoredSettings::of(Settings()).toBytes(), expected);
}

TEST(StoredSettingsTest, CountsAreUnalignedLittleEndianAndRoundTrip) {
  Settings s;
  s.matchLines = 0x01020304;
  s.reportLines = -2;
  s.filterLanguage = kLangJava;
  s.ignoreStrings = 0;
  const auto b = StoredSettings::of(s, {1, 0xA0B0C0D0, 3, 4}).toBytes();
  EXPECT_EQ(b[7], 0x04);
  EXPECT_EQ(b[10], 0x01);
  EXPECT_EQ(b[11], 0xFE);
  EXPECT_EQ(b[14], 0xFF);
  EXPECT_EQ(b[27], 0xD0);
  StoredSettings back;
  back.fromBytes(b);
  EXPECT_EQ(back.toBytes(), b);
  EXPECT_EQ(back.reserved, (std::array<uint32_t, 4>{1, 0xA0B0C0D0, 3, 4}));
  // Back into a record, the stored fields come back and the run's own are left alone.
  Settings loaded;
  loaded.searchPaths = {"/src"};
  back.applyTo(loaded);
  EXPECT_EQ(StoredSettings::of(loaded, back.reserved).toBytes(), b);
  EXPECT_EQ(loaded.searchPaths, std::vector<std::string>{"/src"});
}

TEST_F(SettingsStoreTest, FolderFollowsConfigHomeThenHome) {
  ScopedEnv home("HOME", "/home/someone");
  struct Row {
    const char* name;
    const char* config;
    const char* expected;
  };
  const Row rows[] = {
      {"config home", "/cfg", "/cfg/FMAT Software/Fragmatch_10/"},
      {"config home with slash", "/cfg/", "/cfg/FMAT Software/Fragmatch_10/"},
      {"empty", "", "/home/someone/.config/FMAT Software/Fragmatch_10/"},
      {"unset", nullptr, "/home/someone/.config/FMAT Software/Fragmatch_10/"},
      {"relative is ignored", "cfg", "/home/someone/.config/FMAT Software/Fragmatch_10/"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScopedEnv config("XDG_CONFIG_HOME", row.config);
    EXPECT_EQ(storeFolder(), row.expected);
  }
}

TEST_F(SettingsStoreTest, FirstRunFindsNothingAndWritesNothing) {
  EXPECT_TRUE(loadHistory(cipher).empty());
  StoredSettings s = customOptions();
  loadOptions(cipher, s);
  EXPECT_EQ(s.toBytes(), StoredSettings().toBytes());
  ReportFont font{10, 1, "Mono"};
  EXPECT_FALSE(loadReportFont(cipher, font));
  EXPECT_EQ(font.faceName, "Mono");
  EXPECT_FALSE(fs::exists(root_ / "config"));
}

TEST_F(SettingsStoreTest, AllThreeValuesRoundTrip) {
  const std::vector<std::string> history = {"/home/me/src", "*.cpp *.h", "/srv/a b/**"};
  saveHistory(cipher, history);
  saveOptions(cipher, customOptions());
  saveReportFont(cipher, ReportFont{11, 204, "DejaVu Sans Mono"});

  EXPECT_EQ(loadHistory(cipher), history);
  StoredSettings s;
  loadOptions(cipher, s);
  EXPECT_EQ(s.toBytes(), customOptions().toBytes());
  EXPECT_EQ(s.matchLines, 1000);
  ReportFont font;
  ASSERT_TRUE(loadReportFont(cipher, font));
  EXPECT_EQ(font.pointSize, 11);
  EXPECT_EQ(font.charSet, 204);
  EXPECT_EQ(font.faceName, "DejaVu Sans Mono");

  EXPECT_EQ(storedSize(kHistoryValue), 40u);  // 37 bytes of text
  EXPECT_EQ(storedSize(kOptionsValue), 40u);
  EXPECT_EQ(storedSize(kReportFontValue), 64u);
  // The values are stored enciphered, never as plain text.
  std::ifstream in(folder() / kHistoryValue, std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(raw.find("/home/me/src"), std::string::npos);
}

// Languages beyond the six live in "Set4"; "Set2" stays a record that a program knowing only the
// six reads as "all languages", and a record that such a program wrote since wins.
TEST_F(SettingsStoreTest, LanguagesBeyondTheSixAreKeptBesideTheRecord) {
  Settings s;
  s.filterLanguage = languageByName("python");
  s.forcedLanguage = kLangJava;
  s.languageSet = kLanguagesAll;
  saveAllOptions(cipher, s, {});

  StoredSettings record;
  loadOptions(cipher, record);
  EXPECT_EQ(record.filterLanguage, kLangNone);
  EXPECT_EQ(record.forcedLanguage, kLangJava);
  EXPECT_EQ(storedSize(kLanguagesValue), 8u);
  Settings loaded;
  std::array<uint32_t, 4> reserved{};
  loadAllOptions(cipher, loaded, reserved);
  EXPECT_EQ(loaded.filterLanguage, languageByName("python"));
  EXPECT_EQ(loaded.forcedLanguage, kLangJava);
  EXPECT_EQ(loaded.languageSet, kLanguagesAll);

  record.filterLanguage = kLangCpp;  // as an older program saves it
  saveOptions(cipher, record);
  loadAllOptions(cipher, loaded, reserved);
  EXPECT_EQ(loaded.filterLanguage, kLangCpp);

  // Without "Set4", or with a damaged one, the record alone decides and the six are searched.
  const uint8_t wrongSize[16] = {};
  ASSERT_FALSE(writeRegValue(kLanguagesValue, wrongSize, sizeof wrongSize));
  loadAllOptions(cipher, loaded, reserved);
  EXPECT_EQ(loaded.languageSet, kLanguagesDesign);
  EXPECT_EQ(loaded.filterLanguage, kLangCpp);
}

// The detection options share "Set4" with the languages, in what a store written before them
// holds as zeros: such a store loads with them off, and so does a damaged one.
TEST_F(SettingsStoreTest, DetectionOptionsRoundTripAndAnOldStoreLoadsThemOff) {
  Settings s;
  s.languageSet = kLanguagesAll;
  s.ignoreIdentifiers = 1;
  s.ignoreImports = 1;
  s.maxGap = 10;
  s.minTokens = 1000000;
  saveAllOptions(cipher, s, {});
  EXPECT_EQ(storedSize(kLanguagesValue), 8u);
  Settings loaded;
  std::array<uint32_t, 4> reserved{};
  loadAllOptions(cipher, loaded, reserved);
  EXPECT_EQ(loaded.ignoreIdentifiers, 1);
  EXPECT_EQ(loaded.ignoreLiterals, 0);
  EXPECT_EQ(loaded.ignoreImports, 1);
  EXPECT_EQ(loaded.maxGap, 10);
  EXPECT_EQ(loaded.minTokens, 1000000);
  EXPECT_EQ(loaded.languageSet, kLanguagesAll);

  struct Row {
    const char* name;
    std::array<uint8_t, 8> record;
    uint8_t languageSet;
  };
  const Row rows[] = {
      // As the program wrote it before the options: four bytes and the block's zero padding.
      {"written before", {1, 1, 0, 0, 0, 0, 0, 0}, kLanguagesAll},
      {"a bit no program sets", {1, 1, 0, 0, 0x81, 0, 0, 0}, kLanguagesAll},
      {"gap past 10", {1, 1, 0, 0, 11 << 3, 0, 0, 0}, kLanguagesAll},
      {"tokens past a million", {1, 1, 0, 0, 1, 0x41, 0x42, 0x0F}, kLanguagesAll},
      {"another layout", {2, 1, 0, 0, 1, 0, 0, 0}, kLanguagesDesign},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    saveEncrypted(cipher, kLanguagesValue, row.record.data(), 8);
    loaded = s;
    loadAllOptions(cipher, loaded, reserved);
    EXPECT_EQ(loaded.languageSet, row.languageSet);
    EXPECT_EQ(loaded.ignoreIdentifiers + loaded.ignoreLiterals + loaded.ignoreImports, 0);
    EXPECT_EQ(loaded.maxGap, 0);
    EXPECT_EQ(loaded.minTokens, kMinTokensUnset);
  }
}

TEST_F(SettingsStoreTest, TwoOneLetterItemsTakeOneBlock) {
  saveHistory(cipher, {"a", "b"});
  EXPECT_EQ(storedSize(kHistoryValue), 8u);
  std::array<uint8_t, 8> record;
  record.fill(0xAA);
  ASSERT_FALSE(loadEncrypted(cipher, kHistoryValue, record.data(), 8, true));
  const std::array<uint8_t, 8> expected = {'a', '\r', '\n', 'b', '\r', '\n', 0, 0};
  EXPECT_EQ(record, expected);
  EXPECT_EQ(loadHistory(cipher), (std::vector<std::string>{"a", "b"}));
}

TEST_F(SettingsStoreTest, EmptyHistoryIsAnEmptyValue) {
  saveHistory(cipher, {"x"});
  saveHistory(cipher, {});
  EXPECT_EQ(storedSize(kHistoryValue), 0u);
  EXPECT_TRUE(loadHistory(cipher).empty());
}

TEST_F(SettingsStoreTest, TextEndsAtTheFirstZeroByte) {
  const char text[] = "ab\0cd\r\n";
  ASSERT_FALSE(saveEncrypted(cipher, kHistoryValue, reinterpret_cast<const uint8_t*>(text), 7));
  EXPECT_EQ(loadEncryptedText(cipher, kHistoryValue), "ab");
}

// A history value that does not decipher to what the window writes is dropped whole, so no item
// of garbage reaches the path list (and the store again).
TEST_F(SettingsStoreTest, HistoryThatDoesNotDecodeIsDropped) {
  CBlowFish otherKey;
  const uint8_t key[] = "another key";
  otherKey.setKey(key, sizeof key - 1);
  const struct {
    const char* name;
    std::string text;
    const CBlowFish* by;
  } rows[] = {
      {"last item without its line end", "p\r\nq", &cipher},
      {"a lone line feed", "p\nq\r\n", &cipher},
      {"a lone carriage return", "p\rq\r\n", &cipher},
      {"an empty item", "p\r\n\r\n", &cipher},
      {"a control byte", std::string("p\x01q\r\n"), &cipher},
      {"bytes after a zero byte", std::string("p\r\n\0q\r\n", 7), &cipher},
      {"a whole block of padding", std::string("p\r\n\0\0\0\0\0\0\0\0\0", 12), &cipher},
      {"written under another key", "/home/me/src\r\n/tmp\r\n", &otherKey},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    saveEncrypted(*row.by, kHistoryValue, reinterpret_cast<const uint8_t*>(row.text.data()),
                  static_cast<uint32_t>(row.text.size()));
    EXPECT_TRUE(loadHistory(cipher).empty());
  }
  // Bytes that are no whole number of cipher blocks were never written by the window.
  const uint8_t odd[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  ASSERT_FALSE(writeRegValue(kHistoryValue, odd, sizeof odd));
  EXPECT_TRUE(loadHistory(cipher).empty());

  // What the window writes still loads, tabs and bytes above 127 included.
  const std::vector<std::string> items = {"a\tb", "na\xefve.txt", "\"/x y\" -r"};
  saveHistory(cipher, items);
  EXPECT_EQ(loadHistory(cipher), items);
}

TEST_F(SettingsStoreTest, OptionsOfTheWrongSizeGiveDefaults) {
  // A genuine record with a valid marker, but enciphered as 48 bytes.
  std::array<uint8_t, 48> padded{};
  const StoredSettings::Bytes bytes = customOptions().toBytes();
  std::copy(bytes.begin(), bytes.end(), padded.begin());
  ASSERT_FALSE(saveEncrypted(cipher, kOptionsValue, padded.data(), padded.size()));
  ASSERT_EQ(storedSize(kOptionsValue), 48u);

  StoredSettings s = customOptions();
  loadOptions(cipher, s);
  EXPECT_EQ(s.toBytes(), StoredSettings().toBytes());
}

TEST_F(SettingsStoreTest, OptionsWithAnotherMarkerGiveDefaults) {
  StoredSettings stored = customOptions();
  stored.recordMark = 111;
  saveOptions(cipher, stored);
  StoredSettings s = customOptions();
  loadOptions(cipher, s);
  EXPECT_EQ(s.toBytes(), StoredSettings().toBytes());

  // Values written under another key decipher to noise, whose marker is wrong as well.
  CBlowFish other;
  const uint8_t otherKey[16] = {1, 2, 3};
  other.setKey(otherKey, sizeof otherKey);
  saveOptions(other, customOptions());
  s = customOptions();
  loadOptions(cipher, s);
  EXPECT_EQ(s.toBytes(), StoredSettings().toBytes());
}

TEST_F(SettingsStoreTest, DeletedFontLeavesTheOthersAlone) {
  saveHistory(cipher, {"one"});
  saveOptions(cipher, customOptions());
  saveReportFont(cipher, ReportFont{9, 0, "Courier"});
  ASSERT_TRUE(fs::remove(folder() / kReportFontValue));

  ReportFont font{14, 2, "Keep"};
  EXPECT_FALSE(loadReportFont(cipher, font));
  EXPECT_EQ(font.pointSize, 14);
  EXPECT_EQ(font.faceName, "Keep");
  EXPECT_EQ(loadHistory(cipher), std::vector<std::string>{"one"});
  StoredSettings s;
  loadOptions(cipher, s);
  EXPECT_EQ(s.toBytes(), customOptions().toBytes());
}

TEST_F(SettingsStoreTest, FontRecordLayout) {
  saveReportFont(cipher, ReportFont{-3, 0xEE, std::string(40, 'F')});
  std::array<uint8_t, 60> record{};
  ASSERT_FALSE(loadEncrypted(cipher, kReportFontValue, record.data(), 60, true));
  std::array<uint8_t, 60> expected{};
  expected[0] = 0xFD;
  expected[1] = expected[2] = expected[3] = 0xFF;
  expected[23] = 0xEE;
  std::fill(expected.begin() + 28, expected.begin() + 59, 'F');  // cut to 31, then the zero
  EXPECT_EQ(record, expected);
}

TEST_F(SettingsStoreTest, DamagedFontIsAbsent) {
  struct Row {
    const char* name;
    int32_t pointSize;
    size_t faceBytes;
  };
  const Row rows[] = {
      {"face name without its zero", 10, 32}, {"zero size", 0, 4},        {"negative size", -12, 4},
      {"size no font dialog gives", 5000, 4}, {"empty face name", 10, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::array<uint8_t, 60> record{};
    for (int i = 0; i < 4; ++i) {
      record[i] = static_cast<uint8_t>(static_cast<uint32_t>(row.pointSize) >> (8 * i));
    }
    std::fill_n(record.begin() + 28, row.faceBytes, 'M');
    saveEncrypted(cipher, kReportFontValue, record.data(), record.size());
    ReportFont font;
    EXPECT_FALSE(loadReportFont(cipher, font));
    EXPECT_TRUE(font.faceName.empty());
  }
}

TEST_F(SettingsStoreTest, FolderIsCreatedPrivate) {
  const mode_t old = umask(0277);  // would leave the owner without write or search rights
  saveOptions(cipher, StoredSettings());
  umask(old);
  for (const fs::path& dir : {root_ / "config", root_ / "config" / "FMAT Software", folder()}) {
    SCOPED_TRACE(dir.string());
    struct stat st {};
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
  }
  // Only the values themselves remain: no temporary files.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{kOptionsValue});
}

TEST_F(SettingsStoreTest, ReadRegValueReportsSizeAndRefusesOverlongValues) {
  const uint8_t bytes[5] = {1, 2, 3, 4, 5};
  ASSERT_FALSE(writeRegValue("Raw", bytes, 5));
  uint32_t size = 0;
  ASSERT_FALSE(readRegValue("Raw", nullptr, size));
  EXPECT_EQ(size, 5u);

  uint8_t small[4] = {};
  size = sizeof small;
  EXPECT_TRUE(readRegValue("Raw", small, size));

  uint8_t room[8] = {};
  size = sizeof room;
  ASSERT_FALSE(readRegValue("Raw", room, size));
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(std::memcmp(room, bytes, 5), 0);

  size = 8;
  EXPECT_TRUE(readRegValue("Missing", room, size));
}

TEST_F(SettingsStoreTest, UnreadableValuesAreAbsentAndDestinationKept) {
  // A folder in place of a value file, e.g. left by another program.
  fs::create_directories(folder() / kHistoryValue);
  EXPECT_TRUE(loadHistory(cipher).empty());
  std::array<uint8_t, 8> dest;
  dest.fill(0x5C);
  EXPECT_TRUE(loadEncrypted(cipher, kHistoryValue, dest.data(), 8, false));
  for (uint8_t b : dest) {
    EXPECT_EQ(b, 0x5C);
  }
}

TEST_F(SettingsStoreTest, WriteFailureIsReportedAndHarmless) {
  // A plain file where the config folder should be: nothing can be written below it.
  std::ofstream(root_ / "config") << "x";
  const uint8_t bytes[8] = {};
  EXPECT_TRUE(writeRegValue(kOptionsValue, bytes, 8));
  saveHistory(cipher, {"a"});
  EXPECT_TRUE(loadHistory(cipher).empty());
}

}  // namespace
