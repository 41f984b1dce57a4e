#include "engine/collect/language.h"

#include <string>
#include <string_view>

#include "engine/detect/search_state.h"
#include "engine/normalize/source_reader.h"
#include "platform/fs.h"

namespace {

// Longer extensions are in no row and no --map: their key is none.
constexpr size_t kMaxExtensionKey = 16;

// Only a to z: names and extensions are bytes of any code page, and no other byte has a case the
// engine could rely on.
std::string upperAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

// The key by which an extension is found in a row's list ("?CPP?"), or "" when the path has no
// extension that any row could hold.
std::string extensionKey(const std::string& path) {
  if (path.size() > platform::kMaxPath)
    return {};
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos)
    return {};
  size_t separator = path.rfind('\\');
  if (separator == std::string::npos)
    separator = path.rfind('/');
  if (separator != std::string::npos && separator > dot)
    return {};

  const std::string_view extension = std::string_view(path).substr(dot + 1);
  if (extension.size() > kMaxExtensionKey)
    return {};
  // The key is found in a list by its enclosing '?'s; a '?' inside a name (which this file
  // system allows) would let it span two stored extensions, so "x.c?cpp" would pass for C++.
  if (extension.find('?') != std::string_view::npos)
    return {};
  return "?" + upperAscii(extension) + "?";
}

bool rowHolds(const LanguageRow& row, const std::string& key, bool extra) {
  return std::string_view(row.extensions).find(key) != std::string_view::npos ||
         (extra && row.allExtensions != nullptr &&
          std::string_view(row.allExtensions).find(key) != std::string_view::npos);
}

// The file's name without its folder, when a row's file names could hold it; else empty.
std::string_view fileNameOf(const std::string& path) {
  if (path.size() > platform::kMaxPath)
    return {};
  size_t separator = path.rfind('\\');
  if (separator == std::string::npos)
    separator = path.rfind('/');
  return std::string_view(path).substr(separator == std::string::npos ? 0 : separator + 1);
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  const auto upper = [](char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  };
  for (size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i]))
      return false;
  }
  return true;
}

bool namesHold(const LanguageRow& row, std::string_view name) {
  if (row.fileNames == nullptr || name.empty())
    return false;
  const std::string_view list(row.fileNames);
  for (size_t from = 1; from < list.size();) {
    const size_t end = list.find('?', from);
    if (end == std::string_view::npos)
      break;
    if (sameIgnoringCase(list.substr(from, end - from), name))
      return true;
    from = end + 1;
  }
  return false;
}

// The language --map gives the extension of `key` ("?EXT?"); kLangNone when none does.
uint8_t mappedLanguage(const WalkOptions& settings, const std::string& key) {
  if (key.empty())
    return kLangNone;
  const std::string_view extension = std::string_view(key).substr(1, key.size() - 2);
  for (const auto& [mapped, id] : settings.extensionMap) {
    if (mapped == extension)
      return id;
  }
  return kLangNone;
}

bool listed(const WalkOptions& settings, uint8_t family) {
  for (uint8_t id : settings.listedLanguages) {
    if (id == family)
      return true;
  }
  return false;
}

// Whether the search reads the language `family` by extension (no filter language is set).
bool searchesFamily(const WalkOptions& settings, uint8_t family) {
  switch (settings.languageSet) {
    case kLanguagesDesign:
      return isDesignLanguage(family);
    case kLanguagesAll:
      return true;
    default:
      return listed(settings, family);
  }
}

// A file of no searched language whose name, mapped extension or extension some known language
// has is counted under that language, so that the user learns which --languages would have read
// it.
void countLanguageNotSearched(const WalkOptions& settings, Reporter& reporter,
                              const std::string& path) {
  const std::string key = extensionKey(path);
  const std::string_view name = fileNameOf(path);
  const LanguageRow* row = nullptr;
  for (const LanguageRow* r = languageTable; r->id != kLangNone && row == nullptr; ++r) {
    if (namesHold(*r, name))
      row = r;
  }
  if (row == nullptr)
    row = languageRow(mappedLanguage(settings, key));
  for (const LanguageRow* r = languageTable; r->id != kLangNone && row == nullptr && !key.empty();
       ++r) {
    if (rowHolds(*r, key, true))
      row = r;
  }
  if (row == nullptr)
    return;
  const LanguageRow* language = languageRow(row->family);
  if (language != nullptr && language->optionName != nullptr &&
      !searchesFamily(settings, row->family))
    ++reporter.skipped.languages[language->optionName];
}

}  // namespace

uint8_t detectLanguage(const std::string& path) {
  const std::string key = extensionKey(path);
  if (key.empty())
    return kLangNone;
  for (const LanguageRow* row = languageTable; isDesignLanguage(row->id); ++row) {
    if (rowHolds(*row, key, false))
      return row->id;
  }
  return kLangNone;
}

uint8_t detectLanguage(const WalkOptions& settings, const std::string& path) {
  if (settings.languageSet == kLanguagesDesign && settings.extensionMap.empty() &&
      (settings.filterLanguage == kLangNone || isDesignLanguage(settings.filterLanguage)))
    return detectLanguage(path);
  const auto searched = [&settings](uint8_t family) {
    return settings.filterLanguage != kLangNone ? family == settings.filterLanguage
                                                : searchesFamily(settings, family);
  };
  // A whole file name (Makefile, CMakeLists.txt) says more than its extension.
  const std::string_view name = fileNameOf(path);
  for (const LanguageRow* row = languageTable; row->id != kLangNone; ++row) {
    if (searched(row->family) && namesHold(*row, name))
      return row->id;
  }
  const std::string key = extensionKey(path);
  if (key.empty())
    return kLangNone;
  if (const uint8_t mapped = mappedLanguage(settings, key); mapped != kLangNone)
    return searched(familyOf(mapped)) ? mapped : uint8_t{kLangNone};
  // The extra extensions of C++ and text come with any choice of languages beyond the design's.
  const bool extra = settings.languageSet != kLanguagesDesign;
  for (const LanguageRow* row = languageTable; row->id != kLangNone; ++row) {
    if (searched(row->family) && rowHolds(*row, key, extra))
      return row->id;
  }
  return kLangNone;
}

const char* languageName(int id) {
  const LanguageRow* row = languageRow(id);
  return row != nullptr ? row->name : "Unknown";
}

uint8_t familyOf(uint8_t id) {
  const LanguageRow* row = languageRow(id);
  return row != nullptr ? row->family : uint8_t{kLangNone};
}

uint8_t readingLanguage(const WalkOptions& settings, const std::string& path) {
  const uint8_t language = detectLanguage(settings, path);
  if (settings.filterLanguage != kLangNone && familyOf(language) != settings.filterLanguage)
    return kLangNone;
  return settings.forcedLanguage != kLangNone ? settings.forcedLanguage : language;
}

void examineFile(const Settings& settings, SearchState& state, ReadAhead* readAhead,
                 const std::string& folder, const std::string& name) {
  Reporter& reporter = state.reporter;
  std::string path = folder + name;
  uint8_t language = detectLanguage(settings, path);
  // The filter narrows the search by extension; files outside it are not part of the search at
  // all, so they are neither counted nor listed.
  if (settings.filterLanguage != kLangNone && familyOf(language) != settings.filterLanguage)
    return;
  reporter.addExamined(1);
  if (settings.forcedLanguage != kLangNone)
    language = settings.forcedLanguage;
  if (language == kLangNone) {
    reporter.addExcluded(path, "extension unknown");
    countLanguageNotSearched(settings, reporter, path);
    return;
  }

  std::string sameNameKey;
  if (settings.excludeSameNameFiles) {
    sameNameKey = upperAscii(std::string_view(name).substr(0, platform::kMaxPath));
    const auto earlier = state.sameNameFiles.find(sameNameKey);
    if (earlier != state.sameNameFiles.end()) {
      reporter.addExcluded(path, "same name as", earlier->second);
      return;
    }
  }

  FileDetails details;
  details.path = std::move(path);
  details.name = name;
  state.fileList.push_back(std::move(details));
  const auto fileIndex = static_cast<int32_t>(state.fileList.size() - 1);
  // The path itself is kept, not the file index: a file that proves to be a copy leaves the file
  // list again, but a later file of its name must still be told which file took the name.
  if (settings.excludeSameNameFiles) {
    state.sameNameFiles.emplace(std::move(sameNameKey), state.fileList.back().path);
  }
  readSourceFile(settings, state, readAhead, fileIndex, language);
}
