/*
 * Checks the language table's order, uniqueness and terminator row, then the two detectLanguage
 * overloads, languageName and the path-length bound. The LanguageExamine fixture then runs
 * examineFile on real files in a temporary folder, since each accepted file is read at once, and
 * checks the file list, the examined and excluded counts, the excluded list's text and the
 * same-name map. The detection tables trace one path each through name, --map, extension and
 * filter rules, naming the expected language by its constant or by languageByName.
 */
#include "engine/collect/language.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/detect/search_state.h"
#include "platform/fs.h"
#include "tests/test_support.h"

namespace {

namespace stdfs = std::filesystem;

// The design's six rows must come first and in this order, because detectLanguage(path) walks the
// table only while rows are design languages.
TEST(LanguageTable, RowsInOrderEndedByUnknown) {
  struct Row {
    uint8_t id;
    std::string name;
    std::string extensions;
  };
  const std::vector<Row> expected = {
      {kLangCpp, "C++", "?C?CPP?CXX?CC?HPP?H?"},    {kLangCSharp, "C#", "?CS?"},
      {kLangDelphi, "Delphi", "?PAS?DPR?DPK?INC?"}, {kLangJava, "Java", "?JAVA?JAD?JSL?"},
      {kLangText, "Plain Text", "?TXT?"},           {kLangVb, "VB", "?BAS?VBS?VB?CLS?FRM?"},
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(languageTable[i].id, expected[i].id);
    EXPECT_EQ(languageTable[i].name, expected[i].name);
    EXPECT_EQ(languageTable[i].extensions, expected[i].extensions);
  }
  // The languages beyond the six follow; the table ends with "Unknown".
  size_t n = expected.size();
  // The loop stops at the row whose id is kLangNone, so the table must end with one; every row
  // between the six and that end must lie outside the design set.
  while (languageTable[n].id != kLangNone) {
    EXPECT_FALSE(isDesignLanguage(languageTable[n].id)) << languageTable[n].name;
    ++n;
  }
  EXPECT_STREQ(languageTable[n].name, "Unknown");
  EXPECT_STREQ(languageTable[n].extensions, "");
}

// No extension belongs to two languages, so detection never depends on the table's order.
TEST(LanguageTable, EveryExtensionInOneRow) {
  std::map<std::string, std::string> owner;
  for (const LanguageRow* row = languageTable; row->id != kLangNone; ++row) {
    // allExtensions may be null and is then read as empty; a list such as "?CS?" is split between
    // successive '?'s from index 1, giving "CS".
    for (const char* list : {row->extensions, row->allExtensions}) {
      std::string text = list != nullptr ? list : "";
      size_t from = 1;
      for (size_t q = text.find('?', from); q != std::string::npos; q = text.find('?', from)) {
        const std::string extension = text.substr(from, q - from);
        // emplace returns false in second when an earlier row already owns the extension, and
        // owner[extension] then names that row in the message.
        EXPECT_TRUE(owner.emplace(extension, row->name).second)
            << extension << " in " << row->name << " and " << owner[extension];
        from = q + 1;
      }
    }
  }
}

// At least 150 languages, each with one identifier of its own outside the stored record's range
// and one name; the window keeps such an identifier in its store, so a row may never take
// another's.
TEST(LanguageTable, IdentifiersAndNamesAreUnique) {
  std::map<int, std::string> ids;
  std::map<std::string, std::string> names;
  size_t languages = 0;
  for (const LanguageRow* row = languageTable; row->id != kLangNone; ++row) {
    SCOPED_TRACE(row->name);
    EXPECT_TRUE(ids.emplace(row->id, row->name).second) << "id " << int{row->id};
    // An identifier is either one of the design's languages or at least 16, and 255 is never used.
    EXPECT_TRUE(isDesignLanguage(row->id) || row->id >= 16);
    EXPECT_NE(row->id, 255);
    ASSERT_NE(row->extensions, nullptr);
    // A row needs extensions or file names; with neither, no path could ever be detected as it.
    EXPECT_TRUE(*row->extensions != '\0' || row->fileNames != nullptr);
    // A row without an option name is a dialect and must point to another row as its family; a row
    // with one is its own family and its option name must be new.
    if (row->optionName == nullptr) {
      EXPECT_NE(row->family, row->id);
      continue;
    }
    EXPECT_EQ(row->family, row->id);
    EXPECT_TRUE(names.emplace(row->optionName, row->name).second) << row->optionName;
    ++languages;
  }
  EXPECT_GE(languages, 150u);
}

TEST(LanguageName, NamesEveryIdAndUnknownForTheRest) {
  EXPECT_STREQ(languageName(kLangCpp), "C++");
  EXPECT_STREQ(languageName(kLangJava), "Java");
  EXPECT_STREQ(languageName(kLangCSharp), "C#");
  EXPECT_STREQ(languageName(kLangDelphi), "Delphi");
  EXPECT_STREQ(languageName(kLangVb), "VB");
  EXPECT_STREQ(languageName(kLangText), "Plain Text");
  // 0, identifiers no row holds, and values outside uint8_t's range such as -1 all fall back to
  // "Unknown".
  for (int id : {0, 7, 255, -1})
    EXPECT_STREQ(languageName(id), "Unknown") << id;
}

TEST(LanguageDetect, ByLastExtension) {
  struct Row {
    const char* name;
    std::string path;
    uint8_t language;
  };
  const Row rows[] = {
      {"lower case", "main.cpp", kLangCpp},
      {"upper case", "MAIN.CPP", kLangCpp},
      {"mixed case", "Main.Cpp", kLangCpp},
      {"last extension counts", "archive.tar.h", kLangCpp},
      {"with folders", "/home/me/src/Form1.frm", kLangVb},
      {"c", "a.c", kLangCpp},
      {"cc", "a.CC", kLangCpp},
      {"cxx", "a.cxx", kLangCpp},
      {"hpp", "a.hpp", kLangCpp},
      {"c sharp", "Program.cs", kLangCSharp},
      {"delphi unit", "Unit1.pas", kLangDelphi},
      {"delphi include", "defs.inc", kLangDelphi},
      {"java", "Main.java", kLangJava},
      {"jsl", "x.jsl", kLangJava},
      {"text", "readme.txt", kLangText},
      {"vb class", "Module.cls", kLangVb},
      {"vbs", "run.vbs", kLangVb},
      {"no dot", "Makefile", kLangNone},
      {"trailing dot", "main.", kLangNone},
      {"dot only in a folder", "/src.d/main", kLangNone},
      {"dot in a folder before a backslash", "src.d\\main", kLangNone},
      {"no partial match, longer", "main.cppx", kLangNone},
      {"no partial match, shorter", "main.cp", kLangNone},
      {"no match across extensions", "main.c?cpp", kLangNone},
      {"no match of a question mark", "main.?", kLangNone},
      {"nine bytes never match", "x.cppcppcp", kLangNone},
      {"hidden file is its extension", ".h", kLangCpp},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(detectLanguage(row.path), row.language);
  }
}

// Which languages are searched: the design's six by default, all with --languages=all, the
// listed ones, or the filter language alone, whatever --languages says.
TEST(LanguageDetect, BySelectedLanguages) {
  // A default Settings searches the design's six, with no map, filter or forced language.
  Settings design;
  Settings all;
  all.languageSet = kLanguagesAll;
  Settings listed;
  listed.languageSet = kLanguagesListed;
  listed.listedLanguages = {kLangPython, kLangCss, kLangCpp};
  Settings filterPython;
  filterPython.filterLanguage = kLangPython;
  Settings filterCppAll = all;
  filterCppAll.filterLanguage = kLangCpp;
  struct Row {
    const char* name;
    const Settings& settings;
    std::string path;
    uint8_t language;
  };
  // In design mode the call takes the plain detection path, so no file names are checked:
  // "Makefile" is unknown and "CMakeLists.txt" falls to its extension, text. "Makefile.old" fails
  // because a name is compared whole. "app.Dockerfile" has a 10-byte extension, within the limit
  // of 16, while "propertiesxxxxx" is 15 bytes and needs a row holding it. With the filter the
  // extension "h" still decides once no searched row holds the name "CMakeLists.h".
  const Row rows[] = {
      {"design: the six", design, "a.cpp", kLangCpp},
      {"design: no python", design, "a.py", kLangNone},
      {"design: no extra c++", design, "a.hh", kLangNone},
      {"design: no extra text", design, "a.md", kLangNone},
      {"all: python", all, "tool.PY", kLangPython},
      {"all: still the six", all, "Unit1.pas", kLangDelphi},
      {"all: extra c++", all, "a.h++", kLangCpp},
      {"all: extra text", all, "README.md", kLangText},
      {"all: scss is the css dialect", all, "a.scss", kLangCssLineComments},
      {"all: css", all, "a.css", kLangCss},
      {"all: unknown stays unknown", all, "a.xyz", kLangNone},
      {"listed: python", listed, "a.pyi", kLangPython},
      {"listed: dialect of a listed language", listed, "a.less", kLangCssLineComments},
      {"listed: extra c++", listed, "a.tcc", kLangCpp},
      {"listed: not listed", listed, "a.go", kLangNone},
      {"listed: a design language not listed", listed, "a.java", kLangNone},
      {"filter: its own language", filterPython, "a.py", kLangPython},
      {"filter: nothing else", filterPython, "a.cpp", kLangNone},
      {"filter with all: extra c++", filterCppAll, "a.ipp", kLangCpp},
      {"filter with all: nothing else", filterCppAll, "a.rs", kLangNone},
      {"all: a file name", all, "/src/Makefile", languageByName("make")},
      {"all: a file name in any case", all, "src/GNUMAKEFILE", languageByName("make")},
      {"all: a file name wins over its extension", all, "CMakeLists.txt", languageByName("cmake")},
      {"all: a name is whole", all, "Makefile.old", kLangNone},
      {"all: a name is the last component", all, "Makefile/a.cpp", kLangCpp},
      {"all: a name of no extension", all, "meson.build", languageByName("meson")},
      {"all: an extension of ten bytes", all, "app.Dockerfile", languageByName("dockerfile")},
      {"all: an extension of seventeen bytes", all, "a.propertiesxxxxx", kLangNone},
      {"design: no file names", design, "Makefile", kLangNone},
      {"design: a name's extension", design, "CMakeLists.txt", kLangText},
      {"filter: a name's extension", filterCppAll, "CMakeLists.h", kLangCpp},
  };
  // SCOPED_TRACE names the failing row, since several rows share one path.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(detectLanguage(row.settings, row.path), row.language);
  }
}

// --map reads an extension as a language, over the table's choice, but only where the search reads
// that language.
TEST(LanguageDetect, MappedExtensions) {
  const uint8_t python = languageByName("python");
  Settings design;
  // Mapped extensions are stored in upper case and compared with the key's upper-cased inside, so
  // "page.TpL" gives "TPL" and matches.
  design.extensionMap = {{"TPL", python}, {"INC", kLangCpp}};
  Settings all = design;
  all.languageSet = kLanguagesAll;
  // "defs.inc" is mapped to C++, whose family is not Delphi, so it is dropped although the table
  // alone would read it as Delphi.
  Settings filterDelphi = design;
  filterDelphi.filterLanguage = kLangDelphi;
  Settings filterPython = design;
  filterPython.filterLanguage = python;
  struct Row {
    const char* name;
    const Settings& settings;
    std::string path;
    uint8_t language;
  };
  const Row rows[] = {
      {"design: over the table", design, "defs.INC", kLangCpp},
      {"design: a language not searched", design, "page.tpl", kLangNone},
      {"design: other extensions as before", design, "Unit1.pas", kLangDelphi},
      {"all: in any case", all, "page.TpL", python},
      {"all: a file name still wins", all, "x/Makefile", languageByName("make")},
      {"filter: not the filter's language", filterDelphi, "defs.inc", kLangNone},
      {"filter: the filter's language", filterPython, "page.tpl", python},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(detectLanguage(row.settings, row.path), row.language);
  }
}

TEST(LanguageDetect, PathLengthBound) {
  const std::string tail = "/a.cpp";
  // fits is exactly platform::kMaxPath bytes long; one byte more makes extensionKey return an
  // empty key.
  const std::string fits = std::string(platform::kMaxPath - tail.size(), 'x') + tail;
  EXPECT_EQ(detectLanguage(fits), kLangCpp);
  EXPECT_EQ(detectLanguage("x" + fits), kLangNone);
}

// examineFile on real files, since each accepted file is read at once. Every file holds a line
// with its own name, so no two are copies of each other.
class LanguageExamine : public ::testing::Test {
 protected:
  // Clears the reporter's run counters and lists so that each test starts counting from zero.
  void SetUp() override { searchState.reporter.resetRunState(); }

  // Examines one file as the walk hands it over, with no read-ahead.
  void examine(const std::string& folder, const std::string& name) {
    // No read-ahead is passed, so each accepted file is read within this call.
    examineFile(settings, searchState, nullptr, folder, name);
  }

  // Creates `folder`/`name` under the root and returns the folder as examineFile takes it.
  std::string makeFile(const std::string& folder, const std::string& name) {
    const std::string dir = root + folder + "/";
    stdfs::create_directories(dir);
    std::ofstream(dir + name) << "line of " << folder << "/" << name << "\n";
    return dir;
  }

  // Creates the files `names` in `folder`, then examines them in that order; returns the folder.
  std::string examineAll(const std::string& folder, const std::vector<std::string>& names) {
    std::string dir;
    for (const std::string& name : names)
      dir = makeFile(folder, name);
    for (const std::string& name : names)
      examine(dir, name);
    return dir;
  }

  std::vector<std::string> acceptedPaths() const {
    std::vector<std::string> paths;
    for (const FileDetails& file : searchState.fileList)
      paths.push_back(file.path);
    return paths;
  }

  // dir is declared before root, and members are initialised in declaration order, so root can
  // take dir.path().
  testing_support::TempDir dir;
  const std::string root = dir.path();
  Settings settings;
  SearchState searchState;
};

TEST_F(LanguageExamine, AcceptedFileIsListedWithPathAndName) {
  const std::string dir = makeFile("src", "Main.Java");
  examine(dir, "Main.Java");
  ASSERT_EQ(searchState.fileList.size(), 1u);
  EXPECT_EQ(searchState.fileList[0].path, dir + "Main.Java");
  EXPECT_EQ(searchState.fileList[0].name, "Main.Java");
  EXPECT_EQ(searchState.reporter.examinedCount, 1);
  EXPECT_EQ(searchState.reporter.excludedList, "");
}

TEST_F(LanguageExamine, UnknownExtensionIsCountedAndExcluded) {
  const std::string dir = makeFile("src", "Makefile");
  examine(dir, "Makefile");
  EXPECT_TRUE(searchState.fileList.empty());
  EXPECT_EQ(searchState.reporter.examinedCount, 1);
  // The default design mode knows no file names, so Makefile is counted as examined and excluded
  // with one line in the excluded list.
  EXPECT_EQ(searchState.reporter.excludedCount, 1);
  EXPECT_EQ(searchState.reporter.excludedList,
            "Excluded file " + dir + "Makefile - extension unknown\r\n");
}

// The summary of what was not searched names the language a file name or --map gives.
TEST_F(LanguageExamine, UnsearchedLanguageOfANameOrMapIsCounted) {
  // Makefile is found among make's file names and page.tpl is mapped to python; neither language
  // is searched in design mode, so each is counted under its option name.
  settings.extensionMap = {{"TPL", languageByName("python")}};
  const std::string dir = examineAll("src", {"Makefile", "page.tpl"});
  EXPECT_EQ(searchState.reporter.excludedCount, 2);
  EXPECT_EQ(searchState.reporter.skipped.languages,
            (std::map<std::string, int64_t>{{"make", 1}, {"python", 1}}));
}

TEST_F(LanguageExamine, FilterLeavesNoTraceOfOtherLanguages) {
  // The filter returns before addExamined, so main.cpp and Makefile raise no count and add no line
  // to the excluded list.
  settings.filterLanguage = kLangJava;
  const std::string dir = examineAll("src", {"main.cpp", "Makefile", "App.java"});
  EXPECT_EQ(acceptedPaths(), std::vector<std::string>{dir + "App.java"});
  EXPECT_EQ(searchState.reporter.examinedCount, 1);
  EXPECT_EQ(searchState.reporter.excludedCount, 0);
  EXPECT_EQ(searchState.reporter.excludedList, "");
}

TEST_F(LanguageExamine, ForcedLanguageTakesEveryFile) {
  // The forced language replaces the detected one after counting, so files of no known extension,
  // even "notes.", are accepted.
  settings.forcedLanguage = kLangText;
  const std::string dir = examineAll("src", {"Makefile", "a.cpp", "notes."});
  EXPECT_EQ(acceptedPaths(),
            (std::vector<std::string>{dir + "Makefile", dir + "a.cpp", dir + "notes."}));
  EXPECT_EQ(searchState.reporter.examinedCount, 3);
  EXPECT_EQ(searchState.reporter.excludedList, "");
}

TEST_F(LanguageExamine, FilterChoosesByExtensionBeforeTheForcedLanguage) {
  settings.forcedLanguage = kLangText;
  // The filter is checked against the detected language before forcing: b.txt is text and c has
  // none, so only a.h passes and is then read as text.
  settings.filterLanguage = kLangCpp;
  const std::string dir = examineAll("src", {"a.h", "b.txt", "c"});
  EXPECT_EQ(acceptedPaths(), std::vector<std::string>{dir + "a.h"});
  EXPECT_EQ(searchState.reporter.examinedCount, 1);
  EXPECT_EQ(searchState.reporter.excludedList, "");
}

// -e css takes the .scss and .less dialect too, and names it CSS.
TEST_F(LanguageExamine, FilterOnALanguageTakesItsDialect) {
  // familyOf(kLangCssLineComments) is kLangCss, so a.scss passes the CSS filter while c.html does
  // not.
  settings.filterLanguage = kLangCss;
  const std::string dir = examineAll("web", {"a.scss", "b.css", "c.html"});
  EXPECT_EQ(acceptedPaths(), (std::vector<std::string>{dir + "a.scss", dir + "b.css"}));
  EXPECT_EQ(searchState.reporter.examinedCount, 2);
  EXPECT_STREQ(languageName(kLangCssLineComments), "CSS");
}

TEST_F(LanguageExamine, SameNameRuleKeepsTheFirstFilesPath) {
  const std::string first = makeFile("one", "util.h");
  // All three names give the key "UTIL.H", since the key is the file name in upper case.
  const std::string second = makeFile("two", "UTIL.H");
  const std::string third = makeFile("three", "Util.h");
  examine(first, "util.h");
  examine(second, "UTIL.H");
  examine(third, "Util.h");
  EXPECT_EQ(acceptedPaths(), std::vector<std::string>{first + "util.h"});
  EXPECT_EQ(searchState.reporter.examinedCount, 3);
  EXPECT_EQ(searchState.reporter.excludedList,
            "Excluded file " + second + "UTIL.H - same name as " + first + "util.h\r\n" +
                "Excluded file " + third + "Util.h - same name as " + first + "util.h\r\n");
  // Only the first file's entry is stored; later files of the same key are excluded before they
  // could add one.
  EXPECT_EQ(searchState.sameNameFiles,
            (std::map<std::string, std::string>{{"UTIL.H", first + "util.h"}}));
}

TEST_F(LanguageExamine, SameNameRuleOffReadsBoth) {
  // With the rule off, no key is computed or stored, so the map stays empty.
  settings.excludeSameNameFiles = 0;
  const std::string first = makeFile("one", "util.h");
  const std::string second = makeFile("two", "UTIL.H");
  examine(first, "util.h");
  examine(second, "UTIL.H");
  EXPECT_EQ(acceptedPaths(), (std::vector<std::string>{first + "util.h", second + "UTIL.H"}));
  EXPECT_TRUE(searchState.sameNameFiles.empty());
  EXPECT_EQ(searchState.reporter.excludedList, "");
}

TEST_F(LanguageExamine, NameStaysTakenByAFileThatCouldNotBeRead) {
  // Registered, then gone before it was read: it cannot be opened, yet it keeps its name.
  const std::string first = root + "one/";
  const std::string second = makeFile("two", "gone.txt");
  // examineFile registers the name before readSourceFile is called, so the failure to open does
  // not free the name.
  examine(first, "gone.txt");
  examine(second, "gone.txt");
  EXPECT_EQ(searchState.reporter.excludedList,
            "Excluded file " + first + "gone.txt - can't open\r\n" + "Excluded file " + second +
                "gone.txt - same name as " + first + "gone.txt\r\n");
}

TEST_F(LanguageExamine, NameStaysTakenByAFileRemovedAsACopy) {
  // b/two.txt is a copy of a/one.txt and leaves the file list again; the name it registered must
  // still name it, not whatever file now stands at its old index.
  stdfs::create_directories(root + "a");
  stdfs::create_directories(root + "b");
  std::ofstream(root + "a/one.txt") << "same text\n";
  std::ofstream(root + "b/two.txt") << "same text\n";
  const std::string third = makeFile("c", "TWO.txt");
  makeFile("d", "other.txt");
  examine(root + "a/", "one.txt");
  examine(root + "b/", "two.txt");
  examine(root + "d/", "other.txt");
  examine(third, "TWO.txt");
  EXPECT_EQ(acceptedPaths(), (std::vector<std::string>{root + "a/one.txt", root + "d/other.txt"}));
  EXPECT_EQ(searchState.reporter.excludedList,
            "Excluded file " + root + "b/two.txt - copy of " + root + "a/one.txt\r\n" +
                "Excluded file " + third + "TWO.txt - same name as " + root + "b/two.txt\r\n");
}

}  // namespace
