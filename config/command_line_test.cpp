/*
 * Tests the command-line parser through tables of inputs and the results expected from them. Each
 * row is parsed into a fresh CommandLineOptions whose searchPaths is first set to "left over". No
 * expected list holds that entry, so a parse must replace the search paths rather than append to
 * them, and after an error only the paths read before it remain. Further tests check that the text
 * form and the argument-list form agree, that the error hook decides the result, what each error's
 * detail line says, and how the help texts are laid out.
 */
#include "config/command_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "config/languages.h"

namespace {

// One case of the text-form table: the input, whether only paths are read, the expected code and
// search paths, and an optional check of other fields.
struct Row {
  const char* name;
  const char* text;
  bool pathsOnly;
  int32_t code;
  std::vector<std::string> paths;
  // Runs after the code and path comparisons, even when the parse failed, so it can show what a
  // failing parse left untouched (for example reportLines staying 0 after "-k x"); nullptr skips
  // it.
  std::function<void(const CommandLineOptions&)> check;
};

}  // namespace

TEST(CommandLineTest, Table) {
  // The rows fix the edge cases. A bare "-o" at the end gives kParseNoSearchPaths and leaves
  // outputFile empty, while a bare "-e" gives kParseBadFilterLanguage. Language names match in any
  // case ("C++", "c++") but "cpp" is refused. A count that meets a letter ("-k x") is an unknown
  // option. A tab splits tokens, and bytes above 127 pass into a path unchanged.
  const Row rows[] = {
      {"options and path",
       " -r -8 /src",
       false,
       0,
       {"/src"},
       [](const CommandLineOptions& s) {
         // "-r" turns recursion on, and a dash followed only by digits, such as "-8", is the
         // match-lines count.
         EXPECT_EQ(s.recurse, 1);
         EXPECT_EQ(s.matchLines, 8);
       }},
      {"later style wins",
       "-rk2v x",
       false,
       0,
       {"x"},
       [](const CommandLineOptions& s) { EXPECT_EQ(s.reportLines, 4); }},
      {"count after style",
       "-vk2 x",
       false,
       0,
       {"x"},
       [](const CommandLineOptions& s) { EXPECT_EQ(s.reportLines, 2); }},
      {"output with blank",
       "-o out.txt x",
       false,
       0,
       {"x"},
       [](const CommandLineOptions& s) { EXPECT_EQ(s.outputFile, "out.txt"); }},
      {"output joined",
       "-oout.txt x",
       false,
       0,
       {"x"},
       [](const CommandLineOptions& s) { EXPECT_EQ(s.outputFile, "out.txt"); }},
      {"output is an option text",
       "-o -r x",
       false,
       0,
       {"x"},
       [](const CommandLineOptions& s) {
         // "-o" takes the next token as its file name even when it starts with a dash, so "-r" is
         // never applied as an option and recurse stays 0.
         EXPECT_EQ(s.outputFile, "-r");
         EXPECT_EQ(s.recurse, 0);
       }},
      {"output at end",
       "-o",
       false,
       kParseNoSearchPaths,
       {},
       [](const CommandLineOptions& s) { EXPECT_EQ(s.outputFile, ""); }},
      {"unclosed output", "x -o \"out", false, kParseBadOutputFile, {"x"}, nullptr},
      {"language upper",
       "-lC++ x",
       false,
       0,
       {"x"},
       [](const CommandLineOptions& s) { EXPECT_EQ(s.forcedLanguage, kLangCpp); }},
      {"language spaced",
       "-l c++ x",
       false,
       0,
       {"x"},
       [](const CommandLineOptions& s) { EXPECT_EQ(s.forcedLanguage, kLangCpp); }},
      {"language quoted",
       "-l \"c++\" x",
       false,
       0,
       {"x"},
       [](const CommandLineOptions& s) { EXPECT_EQ(s.forcedLanguage, kLangCpp); }},
      {"filter delphi",
       "-eDelphi x",
       false,
       0,
       {"x"},
       [](const CommandLineOptions& s) { EXPECT_EQ(s.filterLanguage, kLangDelphi); }},
      {"new language forced",
       "-lPython x",
       false,
       0,
       {"x"},
       [](const CommandLineOptions& s) { EXPECT_EQ(s.forcedLanguage, kLangPython); }},
      {"new language filter",
       "-e objc x",
       false,
       0,
       {"x"},
       [](const CommandLineOptions& s) { EXPECT_EQ(s.filterLanguage, kLangObjC); }},
      {"unknown language", "-lcpp x", false, kParseBadForcedLanguage, {}, nullptr},
      {"unknown new-looking language", "-e pascal x", false, kParseBadFilterLanguage, {}, nullptr},
      {"absent filter language", "x -e", false, kParseBadFilterLanguage, {"x"}, nullptr},
      {"report lines",
       "-k 3 x",
       false,
       0,
       {"x"},
       [](const CommandLineOptions& s) { EXPECT_EQ(s.reportLines, 3); }},
      {"report lines then letter",
       "-k x",
       false,
       kParseUnknownOption,
       {},
       [](const CommandLineOptions& s) { EXPECT_EQ(s.reportLines, 0); }},
      {"quoted path with blanks",
       "-r \"/My Sources\" -b",
       false,
       0,
       {"/My Sources"},
       [](const CommandLineOptions& s) { EXPECT_EQ(s.reportStyle, kStyleBrief); }},
      {"unclosed path", "\"/a b", false, kParseBadSearchPath, {}, nullptr},
      {"paths only",
       "-r /a",
       true,
       0,
       {"-r", "/a"},
       [](const CommandLineOptions& s) { EXPECT_EQ(s.recurse, 0); }},
      {"trailing blanks", "x   ", false, 0, {"x"}, nullptr},
      {"blanks only", "   ", false, kParseEmptyCommandLine, {}, nullptr},
      {"empty", "", true, kParseEmptyCommandLine, {}, nullptr},
      {"no path", "-r", false, kParseNoSearchPaths, {}, nullptr},
      {"a server needs no path",
       "-r --lsp -12",
       false,
       0,
       {},
       [](const CommandLineOptions& s) {
         // A server request lets the parse succeed with no path at all: searchPaths ends empty,
         // and options after --lsp, such as "-12", still apply.
         EXPECT_EQ(s.server, kServerLsp);
         EXPECT_EQ(s.matchLines, 12);
       }},
      {"server with a value", "--mcp=x", false, kParseUnknownOption, {}, nullptr},
      {"lone dash", "- x", false, 0, {"x"}, nullptr},
      {"slash is a path", "/usr/src", false, 0, {"/usr/src"}, nullptr},
      {"bytes above 127", "caf\xe9/x", false, 0, {"caf\xe9/x"}, nullptr},
      {"tab splits", "a\tb", false, 0, {"a", "b"}, nullptr},
      {"help", "-h x", false, kParseHelp, {}, nullptr},
      {"help mark", "x -?", false, kParseHelp, {"x"}, nullptr},
      {"unknown option", "-q x", false, kParseUnknownOption, {}, nullptr},
      {"switches",
       "-mgdwu_ x",
       false,
       0,
       {"x"},
       [](const CommandLineOptions& s) {
         // All of "-mgdwu_" is one token: m, g, d and w leave these four fields at 0, u selects
         // the compiler report style, and the trailing '_' sets preprocessOnly.
         EXPECT_EQ(s.ignoreComments, 0);
         EXPECT_EQ(s.ignoreStrings, 0);
         EXPECT_EQ(s.excludeSameNameFiles, 0);
         EXPECT_EQ(s.compressWhiteSpace, 0);
         EXPECT_EQ(s.reportStyle, kStyleCompiler);
         EXPECT_EQ(s.preprocessOnly, 1);
       }},
      {"full",
       "-a x",
       false,
       0,
       {"x"},
       [](const CommandLineOptions& s) { EXPECT_EQ(s.reportLines, 999999); }},
      {"match lines 63",
       "-63 x",
       false,
       0,
       {"x"},
       [](const CommandLineOptions& s) { EXPECT_EQ(s.matchLines, 63); }},
      // A window of no lines, or a count that does not fit in 32 bits, is refused.
      {"match lines zero", "-0 x", false, kParseBadMatchLines, {}, nullptr},
      {"match lines overflow", "-4294967304 x", false, kParseBadMatchLines, {}, nullptr},
      {"long options",
       "--format=json --threshold=2.5 --baseline=\"old report.json\" --exclude=a --exclude=**/b "
       "--gitignore --jobs=8 -r x",
       false,
       0,
       {"x"},
       [](const CommandLineOptions& s) {
         // The text form strips the double quotes around the --baseline value. Each --exclude
         // appends its pattern in the order given, a bare --gitignore sets its flag to 1, and
         // --threshold keeps its fraction.
         EXPECT_EQ(s.reportFormat, kFormatJson);
         EXPECT_EQ(s.threshold, 2.5);
         EXPECT_EQ(s.baselineFile, "old report.json");
         EXPECT_EQ(s.excludePatterns, (std::vector<std::string>{"a", "**/b"}));
         EXPECT_EQ(s.gitignore, 1);
         EXPECT_EQ(s.jobs, 8u);
         EXPECT_EQ(s.recurse, 1);
       }},
      {"long option defaults",
       "x",
       false,
       0,
       {"x"},
       [](const CommandLineOptions& s) {
         // A plain path leaves the long-option fields as constructed: the text format, a threshold
         // below zero and a jobs count of 0.
         EXPECT_EQ(s.reportFormat, kFormatText);
         EXPECT_LT(s.threshold, 0);
         EXPECT_EQ(s.jobs, 0u);
       }},
      {"languages listed, any case, the last --languages wins",
       "--languages=all --languages=Python,go,CSS x",
       false,
       0,
       {"x"},
       [](const CommandLineOptions& s) {
         // Names match in any case and keep the order they were given in; this second --languages
         // replaces the earlier "all".
         EXPECT_EQ(s.languageSet, kLanguagesListed);
         EXPECT_EQ(s.listedLanguages, (std::vector<uint8_t>{kLangPython, kLangGo, kLangCss}));
       }},
      {"languages all",
       "--languages=all -e rust x",
       false,
       0,
       {"x"},
       [](const CommandLineOptions& s) {
         // "all" leaves listedLanguages empty, and -e still accepts a language beside it.
         EXPECT_EQ(s.languageSet, kLanguagesAll);
         EXPECT_TRUE(s.listedLanguages.empty());
         EXPECT_EQ(s.filterLanguage, kLangRust);
       }},
      {"languages design is the default",
       "x",
       false,
       0,
       {"x"},
       [](const CommandLineOptions& s) { EXPECT_EQ(s.languageSet, kLanguagesDesign); }},
      {"languages with a name left empty",
       "--languages=go,,rust x",
       false,
       kParseUnknownOption,
       {},
       nullptr},
      {"long help", "--help x", false, kParseLongHelp, {}, nullptr},
      {"version", "x --version", false, kParseVersion, {"x"}, nullptr},
      {"long options are paths in the path box", "--gitignore", true, 0, {"--gitignore"}, nullptr},
      {"double dash ends the options",
       "-r -- -b --help x -- -r",
       false,
       0,
       {"-b", "--help", "x", "--", "-r"},
       [](const CommandLineOptions& s) {
         // After "--", "-b" and "--help" are plain paths, so the style stays normal and no help
         // code is returned; the second "--" is a path too.
         EXPECT_EQ(s.recurse, 1);
         EXPECT_EQ(s.reportStyle, kStyleNormal);
       }},
      {"double dash and nothing after it", "-r --", false, kParseNoSearchPaths, {}, nullptr},
      {"double dash is a path in the path box", "-- -r", true, 0, {"--", "-r"}, nullptr},
      {"list languages", "--list-languages x", false, kParseListLanguages, {}, nullptr},
      {"config file named",
       "--config=team.conf x",
       false,
       0,
       {"x"},
       [](const CommandLineOptions& s) { EXPECT_EQ(s.configFile, "team.conf"); }},
      {"long names are lower case", "--JOBS=2 x", false, kParseUnknownOption, {}, nullptr},
  };
  // SCOPED_TRACE labels each failure with its row name. No ParseErrors is passed, so the value
  // returned is the bare code.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CommandLineOptions s;
    s.searchPaths = {"left over"};
    EXPECT_EQ(parseCommandLine(s, row.text, row.pathsOnly), row.code);
    EXPECT_EQ(s.searchPaths, row.paths);
    if (row.check)
      row.check(s);
  }
}

// The program's arguments, each one token. Options group inside an argument as in the text
// form; a value at the end of its argument is the next argument; quotes and blanks are bytes.
TEST(CommandLineTest, ArgumentListTable) {
  // Rows for the argument-list form, which needs no pathsOnly flag because parseArguments always
  // reads options.
  const struct {
    const char* name;
    std::vector<std::string> args;
    int32_t code;
    std::vector<std::string> paths;
    std::function<void(const CommandLineOptions&)> check;
  } rows[] = {
      {"options and path",
       {"-r", "-8", "/src"},
       0,
       {"/src"},
       [](const CommandLineOptions& s) {
         // The same result as the text row " -r -8 /src", now with each token as its own argument.
         EXPECT_EQ(s.recurse, 1);
         EXPECT_EQ(s.matchLines, 8);
       }},
      {"letters group",
       {"-rb", "x"},
       0,
       {"x"},
       [](const CommandLineOptions& s) {
         // Letters group inside one argument: r sets recursion and b selects the brief style.
         EXPECT_EQ(s.recurse, 1);
         EXPECT_EQ(s.reportStyle, kStyleBrief);
       }},
      {"language joined",
       {"-ec++", "x"},
       0,
       {"x"},
       [](const CommandLineOptions& s) { EXPECT_EQ(s.filterLanguage, kLangCpp); }},
      {"language in the next argument",
       {"-e", "c++", "x"},
       0,
       {"x"},
       [](const CommandLineOptions& s) { EXPECT_EQ(s.filterLanguage, kLangCpp); }},
      {"absent language", {"x", "-l"}, kParseBadForcedLanguage, {"x"}, nullptr},
      {"unknown language", {"-lcpp", "x"}, kParseBadForcedLanguage, {}, nullptr},
      {"empty count: its quotes are an unknown option",
       {"-k", "", "x"},
       kParseUnknownOption,
       {},
       nullptr},
      {"count joined",
       {"-k3", "x"},
       0,
       {"x"},
       [](const CommandLineOptions& s) { EXPECT_EQ(s.reportLines, 3); }},
      {"count in the next argument, then a letter",
       {"-k", "3r", "x"},
       0,
       {"x"},
       [](const CommandLineOptions& s) {
         // The count is read from the start of the next argument, and what follows the digits in
         // that argument is read as option letters, so "3r" sets three report lines and also
         // recursion.
         EXPECT_EQ(s.reportLines, 3);
         EXPECT_EQ(s.recurse, 1);
       }},
      {"count then a path is an unknown option",
       {"-k", "x"},
       kParseUnknownOption,
       {},
       [](const CommandLineOptions& s) { EXPECT_EQ(s.reportLines, 0); }},
      {"output joined",
       {"-ofile", "x"},
       0,
       {"x"},
       [](const CommandLineOptions& s) { EXPECT_EQ(s.outputFile, "file"); }},
      {"output in the next argument, an option text",
       {"-o", "-r", "x"},
       0,
       {"x"},
       [](const CommandLineOptions& s) {
         // As in the text form, the argument after "-o" is taken whole as the file name, so "-r"
         // is not applied.
         EXPECT_EQ(s.outputFile, "-r");
         EXPECT_EQ(s.recurse, 0);
       }},
      {"output with a blank and a quote",
       {"-o", "my \"report\".txt", "x"},
       0,
       {"x"},
       [](const CommandLineOptions& s) { EXPECT_EQ(s.outputFile, "my \"report\".txt"); }},
      {"output at the end", {"-o"}, kParseNoSearchPaths, {}, nullptr},
      {"output opening a quote it never closes",
       {"x", "-o", "\"out"},
       kParseBadOutputFile,
       {"x"},
       nullptr},
      {"path with a quote and a blank", {"-3", "a\"b c/x.cpp"}, 0, {"a\"b c/x.cpp"}, nullptr},
      {"path between quotes keeps them", {"\"x\""}, 0, {"\"x\""}, nullptr},
      {"path opening a quote it never closes", {"\"x"}, kParseBadSearchPath, {}, nullptr},
      {"tab inside a path", {"a\tb"}, 0, {"a\tb"}, nullptr},
      {"empty argument", {""}, 0, {""}, nullptr},
      {"dash argument with a blank is a path",
       {"-r b"},
       0,
       {"-r b"},
       [](const CommandLineOptions& s) { EXPECT_EQ(s.recurse, 0); }},
      {"long option value with blanks and quotes",
       {"--baseline=old \"report\".json", "--exclude=\"a", "x"},
       0,
       {"x"},
       [](const CommandLineOptions& s) {
         // Blanks and double quotes inside a long option's value stay as bytes, and an unclosed
         // quote in the --exclude value is accepted, unlike an unclosed quote in a path or output
         // name.
         EXPECT_EQ(s.baselineFile, "old \"report\".json");
         EXPECT_EQ(s.excludePatterns, std::vector<std::string>{"\"a"});
       }},
      {"double dash ends the options",
       {"-r", "--", "-b", "--help"},
       0,
       {"-b", "--help"},
       [](const CommandLineOptions& s) { EXPECT_EQ(s.reportStyle, kStyleNormal); }},
      {"no arguments", {}, kParseEmptyCommandLine, {}, nullptr},
      {"help", {"-h", "x"}, kParseHelp, {}, nullptr},
      {"unknown option", {"-q", "x"}, kParseUnknownOption, {}, nullptr},
  };
  // Mirrors the text-table loop: a fresh record seeded with "left over" and the bare code, since
  // no hook is given.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    CommandLineOptions s;
    s.searchPaths = {"left over"};
    EXPECT_EQ(parseArguments(s, row.args), row.code);
    EXPECT_EQ(s.searchPaths, row.paths);
    if (row.check)
      row.check(s);
  }
}

// The token floor a search applies: --min-tokens as given, 0 included; without it, a floor only
// when names or literals are read as placeholders.
TEST(CommandLineTest, EffectiveMinTokens) {
  // Each row is an argument list and the floor effectiveMinTokens should give for it.
  const struct {
    std::vector<std::string> args;
    int32_t floor;
  } rows[] = {
      {{"x"}, 0},
      {{"--ignore-imports", "--max-gap=3", "x"}, 0},
      {{"--min-tokens=20", "x"}, 20},
      {{"--ignore-identifiers", "x"}, kRenamedMinTokens},
      {{"--ignore-literals", "x"}, kRenamedMinTokens},
      {{"--ignore-identifiers", "--ignore-literals", "--ignore-imports", "x"}, kRenamedMinTokens},
      {{"--ignore-identifiers", "--min-tokens=0", "x"}, 0},
      {{"--min-tokens=7", "--ignore-literals", "x"}, 7},
      {{"--ignore-identifiers", "--min-tokens=1000000", "x"}, 1000000},
  };
  // An explicit --min-tokens wins whichever side of the ignore options it stands on, 0 included.
  // Otherwise only --ignore-identifiers or --ignore-literals bring in kRenamedMinTokens;
  // --ignore-imports and --max-gap do not.
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.args));
    CommandLineOptions s;
    // ASSERT stops the row here, because a floor read from a record that failed to parse would say
    // nothing.
    ASSERT_EQ(parseArguments(s, row.args), 0);
    EXPECT_EQ(effectiveMinTokens(s), row.floor);
  }
}

// The two forms give the same record and result wherever an argument holds no blank or quote,
// which is every command line a shell splits for the user.
TEST(CommandLineTest, ArgumentListAgreesWithTheJoinedText) {
  // Several lines end in errors ("-0", the overflowing count, "-rz", "--jobs=0", "-r --", "-k
  // -r"), so the agreement also covers error codes, detail lines and the partly filled records
  // left behind.
  const std::vector<std::vector<std::string>> lines = {
      {"-rk2v", "x"},
      {"-vk2", "x", "y"},
      {"-mgdwu_", "-63", "x"},
      {"-lC++", "-eDelphi", "x"},
      {"-a", "-k", "5", "x"},
      {"-o", "out.txt", "-b", "x"},
      {"-", "x"},
      {"-0", "x"},
      {"-4294967304", "x"},
      {"x", "-?"},
      {"-rz", "x"},
      {"--format=json", "--jobs=8", "x"},
      {"--jobs=0", "x"},
      {"-r", "--"},
      {"--languages=all", "-e", "rust", "x"},
      {"-k", "-r"},
  };
  for (const auto& args : lines) {
    // Each argument is prefixed with one blank, so the text begins with a blank, as in " -rk2v x";
    // the text parser skips leading blanks.
    std::string text;
    for (const std::string& arg : args)
      text += " " + arg;
    SCOPED_TRACE(text);
    CommandLineOptions fromText, fromList;
    ParseErrors textErrors, listErrors;
    const int32_t textCode = parseCommandLine(fromText, text.c_str(), false, &textErrors);
    EXPECT_EQ(parseArguments(fromList, args, &listErrors), textCode);
    // The detail lines must match too, so both forms report the same offending text.
    EXPECT_EQ(listErrors.detail, textErrors.detail);
    EXPECT_EQ(fromList.searchPaths, fromText.searchPaths);
    EXPECT_EQ(fromList.recurse, fromText.recurse);
    EXPECT_EQ(fromList.reportStyle, fromText.reportStyle);
    EXPECT_EQ(fromList.reportLines, fromText.reportLines);
    EXPECT_EQ(fromList.matchLines, fromText.matchLines);
    EXPECT_EQ(fromList.outputFile, fromText.outputFile);
    EXPECT_EQ(fromList.forcedLanguage, fromText.forcedLanguage);
    EXPECT_EQ(fromList.filterLanguage, fromText.filterLanguage);
    EXPECT_EQ(fromList.ignoreComments, fromText.ignoreComments);
    EXPECT_EQ(fromList.preprocessOnly, fromText.preprocessOnly);
    EXPECT_EQ(fromList.reportFormat, fromText.reportFormat);
    EXPECT_EQ(fromList.jobs, fromText.jobs);
    EXPECT_EQ(fromList.languageSet, fromText.languageSet);
  }
}

TEST(CommandLineTest, HookDecidesTheResult) {
  std::string lastMessage, lastDetail;
  // The hook captures the message and detail by reference and returns ten times the code, which
  // makes its return value visible as the parse result.
  ParseErrors errors{[&](Settings&, int32_t code, const char* message, const std::string& detail) {
                       lastMessage = message;
                       lastDetail = detail;
                       return code * 10;
                     },
                     {}};
  CommandLineOptions s;
  // "-z" is kParseUnknownOption (-9), which the hook turns into -90; the message is the bare text,
  // while the detail adds the quoted token.
  EXPECT_EQ(parseCommandLine(s, "-z", false, &errors), -90);
  EXPECT_EQ(lastMessage, "Unknown option");
  EXPECT_EQ(lastDetail, "Unknown option \"-z\"");
  // The same ParseErrors is reused, and the empty text gives kParseEmptyCommandLine (-8), so -80.
  EXPECT_EQ(parseCommandLine(s, "", false, &errors), -80);
  EXPECT_EQ(lastMessage, "Empty command line");
  // A parse without a hook returns the code itself.
  EXPECT_EQ(parseCommandLine(s, "-z", false), kParseUnknownOption);
}

// Every error names what the user typed, so that a one-line message can say what was wrong.
TEST(CommandLineTest, ErrorDetailNamesTheOffendingText) {
  // Each row pairs a command line with the expected code and the exact detail line.
  const struct {
    const char* text;
    int32_t code;
    const char* detail;
  } rows[] = {
      {"-q x", kParseUnknownOption, "Unknown option \"-q\""},
      {"-rz x", kParseUnknownOption, "Unknown option \"-z\""},
      {"-lpascal x", kParseBadForcedLanguage, "Invalid forced language \"pascal\""},
      {"x -e", kParseBadFilterLanguage, "Invalid filter language"},
      {"-0 x", kParseBadMatchLines, "Invalid match lines count \"0\""},
      {"x -o \"out", kParseBadOutputFile, "Invalid output file name \"\"out\""},
      {"\"/a b", kParseBadSearchPath, "Invalid search path \"\"/a b\""},
      {"-r", kParseNoSearchPaths, "No search paths specified"},
      {"--nope x", kParseUnknownOption, "Unknown option \"--nope\""},
      {"--jobs=0 x", kParseUnknownOption,
       "--jobs: invalid value \"0\" (accepted: a whole number from 1 to 1024)"},
      {"--jobs x", kParseUnknownOption,
       "--jobs: invalid value \"\" (accepted: a whole number from 1 to 1024)"},
      {"--threshold=100.5 x", kParseUnknownOption,
       "--threshold: invalid value \"100.5\" (accepted: a percentage from 0 to 100)"},
      {"--threshold=1e1 x", kParseUnknownOption,
       "--threshold: invalid value \"1e1\" (accepted: a percentage from 0 to 100)"},
      {"--threshold=-1 x", kParseUnknownOption,
       "--threshold: invalid value \"-1\" (accepted: a percentage from 0 to 100)"},
      {"--format=xml x", kParseUnknownOption,
       "--format: invalid value \"xml\" (accepted: text, json, sarif, gcc, html, markdown or "
       "codeclimate)"},
      {"--exclude= x", kParseUnknownOption,
       "--exclude: invalid value \"\" (accepted: a pattern of *, ? and ** (any run of folders))"},
      {"--languages=python,pascal x", kParseUnknownOption,
       "--languages: invalid value \"python,pascal\" (accepted: design, all, or names from the "
       "Languages list, joined by commas)"},
      {"--languages x", kParseUnknownOption,
       "--languages: invalid value \"\" (accepted: design, all, or names from the Languages "
       "list, joined by commas)"},
      {"--gitignore=yes x", kParseUnknownOption,
       "--gitignore: invalid value \"yes\" (accepted: no value)"},
      {"--baseline=\"a b", kParseUnknownOption, "Unknown option \"--baseline=\"a b\""},
      {"-h x", kParseHelp, ""},
      {"x", 0, ""},
  };
  // A fresh ParseErrors per row, so no detail carries over; both the help request and a clean
  // parse leave the detail empty.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    CommandLineOptions s;
    ParseErrors errors;
    // The detail quotes the text as typed, quotes included: "x -o \"out" gives ""out" in the
    // detail. A grouped token reports only the bad letter ("-rz" gives "-z"), and an unclosed
    // quote in a long option is reported as an unknown option naming the whole token.
    EXPECT_EQ(parseCommandLine(s, row.text, false, &errors), row.code);
    EXPECT_EQ(errors.detail, row.detail);
  }
}

TEST(CommandLineTest, LongOptionsHelpListsEveryOption) {
  // Each searched entry starts with two blanks and ends with a blank after the option form, so a
  // match pins the exact spelling of the option.
  const std::string help = longOptionsHelp();
  for (const char* line :
       {"  --format=text|json|sarif|gcc|html|markdown|codeclimate  ", "  --link=TEMPLATE ",
        "  --threshold=P ", "  --baseline=FILE ", "  --exclude=GLOB ", "  --gitignore ",
        "  --jobs=N ", "  --help ", "  --version ", "  --languages=design|all|NAME,... "}) {
    // The streamed text names the entry that was not found.
    EXPECT_NE(help.find(line), std::string::npos) << line;
  }
  // Holds only when the first '\n' comes right after a '\r', so the first line ends in CR LF;
  // later lines are not checked here.
  EXPECT_EQ(help.find('\n'), help.find("\r\n") + 1);
}

TEST(CommandLineTest, UsageTextHasTwentyFourCrLfLines) {
  const std::string usage = kUsageText;
  int lines = 0;
  // Stops one byte before the end so that usage[i + 1] is always in range; a '\r' in the last byte
  // would go unchecked.
  for (size_t i = 0; i + 1 < usage.size(); ++i) {
    if (usage[i] == '\r') {
      EXPECT_EQ(usage[i + 1], '\n');
      ++lines;
    }
  }
  // Each CR followed by LF counts as one line.
  EXPECT_EQ(lines, 24);
  // The usage text must carry this example of a quoted path holding blanks, with its backslashes
  // as written.
  EXPECT_NE(usage.find("  fmatcl \"C:\\Documents and Settings\\*.txt\"\r\n"), std::string::npos);
  EXPECT_EQ(usage.find("-_"), std::string::npos);  // the dump option stays undocumented
}
