#include "config/languages.h"

#include <gtest/gtest.h>

#include <string>

// Beyond the six as well: an identifier stays with its language (the window stores it).
TEST(LanguagesTest, NamesInAnyCase) {
  const struct {
    const char* name;
    uint8_t id;
  } rows[] = {
      {"c++", kLangCpp},
      {"C#", kLangCSharp},
      {"TEXT", kLangText},
      {"python", kLangPython},
      {"Python", kLangPython},
      {"objc", kLangObjC},
      {"r", kLangR},
      {"css", kLangCss},
      {"cpp", kLangNone},
      {"YAML", 44},
      {"plsql", 65},
      {"QSharp", 99},
      {"", kLangNone},
      {"pythonx", kLangNone},
      {"Plain Text", kLangNone},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(languageByName(row.name), row.id);
  }
}

// "  name  .ext .ext" lines after a heading, every line ended by CR LF; a dialect's extensions
// are listed with its language, which a completion script reads the names from.
TEST(LanguagesTest, HelpListsEveryNameWithItsExtensions) {
  const std::string help = languagesHelp();
  EXPECT_EQ(help.rfind("Languages:\r\n  c++  .c .cpp .cxx .cc .hpp .h\r\n  c#  .cs\r\n", 0), 0u);
  EXPECT_NE(help.find("\r\n  css  .css .scss .less\r\n"), std::string::npos);
  EXPECT_NE(help.find("\r\n  python  .py .pyi\r\n"), std::string::npos);
  // File names follow the extensions; a language may have names only.
  EXPECT_NE(help.find("\r\n  make  .mk .mak .make Makefile GNUmakefile\r\n"), std::string::npos);
  EXPECT_NE(help.find("\r\n  meson  meson.build meson_options.txt meson.options\r\n"),
            std::string::npos);
  size_t lines = 0;
  for (size_t at = 0; (at = help.find("\r\n", at)) != std::string::npos; at += 2)
    ++lines;
  size_t named = 0;
  for (const LanguageRow* row = languageTable; row->id != kLangNone; ++row)
    named += row->optionName != nullptr ? 1 : 0;
  EXPECT_EQ(lines, named + 1);
  EXPECT_EQ(help.find('\n'), help.find("\r\n") + 1);
  EXPECT_EQ(help.back(), '\n');
}
