// Whole reports of the real fmat over a generated tree of a few thousand files, in every style
// and with any number of threads, compared with digests recorded from a known-good engine. Any
// change to the engine's speed-ups must leave every byte of every report as it was; a digest that
// moves here is a report that changed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "tests/test_support.h"

using testing_support::runFmat;
using testing_support::TempDir;

namespace {

// A small generator of our own: the tree must be the same on every machine and with every
// standard library, which the library's distributions do not promise.
class Prng {
 public:
  explicit Prng(uint64_t seed) : state_(seed) {}
  // splitmix64.
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A number from 0 to n - 1.
  uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }
  bool chance(uint32_t percent) { return below(100) < percent; }

 private:
  uint64_t state_;
};

enum class Family { kC, kDelphi, kVb, kText };

struct Kind {
  const char* extension;
  Family family;
};

const Kind kKinds[] = {
    {".cpp", Family::kC},      {".h", Family::kC},      {".c", Family::kC},
    {".java", Family::kC},     {".cs", Family::kC},     {".pas", Family::kDelphi},
    {".inc", Family::kDelphi}, {".vb", Family::kVb},    {".bas", Family::kVb},
    {".txt", Family::kText},   {".xyz", Family::kText},
};

const char* const kWords[] = {"alpha", "beta", "gamma", "delta", "count", "total", "item",
                              "node",  "next", "value", "index", "size",  "left",  "right",
                              "Begin", "End",  "x",     "y",     "i",     "n",     "buf"};
const char* const kOps[] = {" = ", " + ", " - ", " * ", " < ", ", ", " == ", " := ", "->", "."};

std::string word(Prng& r) {
  std::string w = kWords[r.below(sizeof kWords / sizeof kWords[0])];
  if (r.chance(60))
    w += std::to_string(r.below(400));
  return w;
}

// One source line of the family, before any decoration.
std::string codeLine(Prng& r, Family f) {
  switch (r.below(12)) {
    case 0:
      return "}";
    case 1:
      return f == Family::kDelphi ? "begin" : "{";
    case 2:
      return "return " + word(r) + ";";
    default:
      break;
  }
  std::string line(r.below(3) * 2, ' ');
  const int terms = 1 + static_cast<int>(r.below(5));
  for (int t = 0; t < terms; ++t) {
    if (t > 0)
      line += kOps[r.below(sizeof kOps / sizeof kOps[0])];
    line += word(r);
    if (r.chance(10))
      line += f == Family::kDelphi ? " 'str " + word(r) + "'" : " \"str " + word(r) + "\"";
    if (r.chance(8))
      line += "(" + word(r) + ")";
  }
  if (r.chance(15))
    line += "\t ";
  return line + (f == Family::kText ? "" : ";");
}

// A trailing or standalone comment in the family's syntax; empty for plain text.
std::string comment(Prng& r, Family f, bool multiLine) {
  const std::string body = word(r) + " " + word(r);
  switch (f) {
    case Family::kC:
      if (multiLine)
        return "/* " + body + "\n   " + word(r) + " */";
      return r.chance(50) ? "// " + body : "/* " + body + " */";
    case Family::kDelphi:
      if (multiLine)
        return r.chance(50) ? "{ " + body + "\n " + word(r) + " }" : "(* " + body + "\n *)";
      return r.chance(50) ? "{ " + body + " }" : "// " + body;
    case Family::kVb:
      return "' " + body;
    case Family::kText:
      return "";
  }
  return "";
}

struct Fragment {
  Family family;
  std::vector<std::string> lines;
};

class TreeGenerator {
 public:
  explicit TreeGenerator(const TempDir& dir) : dir_(dir), r_(20240611) {}

  void generate() {
    makeFragments();
    for (int i = 0; i < 2400; ++i)
      writeFile(i);
    writeOddFiles();
  }

 private:
  void makeFragments() {
    const int lengths[] = {1, 2, 3, 5, 7, 8, 9, 12, 16, 20, 31, 40, 62, 63, 64, 70, 130};
    const Family families[] = {Family::kC, Family::kDelphi, Family::kVb, Family::kText};
    for (int i = 0; i < 360; ++i) {
      Fragment f;
      f.family = families[r_.below(4)];
      const int n = lengths[r_.below(sizeof lengths / sizeof lengths[0])];
      for (int k = 0; k < n; ++k)
        f.lines.push_back(codeLine(r_, f.family));
      fragments_.push_back(std::move(f));
    }
  }

  std::string folder() {
    static const char* const kFolders[] = {"src", "lib", "core", "util", "net", "io", "old"};
    std::string path = "tree/";
    const uint32_t depth = r_.below(5);
    for (uint32_t d = 0; d < depth; ++d)
      path += std::string(kFolders[r_.below(7)]) + std::to_string(r_.below(3)) + "/";
    return path;
  }

  // Decorates a line as it may appear in one copy: spacing, trailing comments, blank lines.
  void emit(std::string& out, const std::string& line, Family f, const std::string& eol) {
    if (r_.chance(5))
      out += eol;
    if (r_.chance(4)) {
      const std::string c = comment(r_, f, r_.chance(30));
      if (!c.empty())
        out += c + eol;
    }
    std::string text = line;
    if (r_.chance(6))
      text = "  " + text + "  ";
    if (r_.chance(5)) {
      const std::string c = comment(r_, f, false);
      if (!c.empty())
        text += " " + c;
    }
    out += text + eol;
  }

  std::string body(const Kind& kind) {
    const Family f = kind.family;
    const std::string eol = r_.chance(30) ? "\r\n" : "\n";
    std::string out;
    const int segments = 1 + static_cast<int>(r_.below(8));
    for (int s = 0; s < segments; ++s) {
      if (r_.chance(55)) {
        const Fragment& frag = fragments_[r_.below(static_cast<uint32_t>(fragments_.size()))];
        for (const std::string& l : frag.lines)
          emit(out, l, f, eol);
      } else if (r_.chance(5)) {
        // A run that repeats itself with a short period.
        const std::string a = codeLine(r_, f), b = codeLine(r_, f);
        for (int k = 0; k < 40; ++k)
          emit(out, k % 2 ? a : b, f, eol);
      } else {
        const int n = 1 + static_cast<int>(r_.below(25));
        for (int k = 0; k < n; ++k)
          emit(out, codeLine(r_, f), f, eol);
      }
    }
    if (r_.chance(20) && out.size() >= eol.size())
      out.resize(out.size() - eol.size());  // no final line break
    return out;
  }

  void writeFile(int i) {
    static const char* const kNames[] = {"main", "util", "list", "parser", "io",
                                         "net",  "Main", "data", "types",  "config"};
    const Kind& kind = kKinds[r_.below(sizeof kKinds / sizeof kKinds[0])];
    std::string name = kNames[r_.below(10)];
    // Some names repeat across folders, most are unique.
    if (r_.chance(80))
      name += std::to_string(i);
    const std::string path = folder() + name + kind.extension;
    std::string content;
    if (!written_.empty() && r_.chance(6)) {
      // A copy of an earlier file, exact or differing only in layout.
      content = written_[r_.below(static_cast<uint32_t>(written_.size()))];
      if (r_.chance(40))
        content = "\n" + content + "\n\n";
    } else {
      content = body(kind);
    }
    dir_.write(path, content);
    written_.push_back(content);
  }

  void writeOddFiles() {
    std::string binary;
    for (int b = 0; b < 256; ++b)
      binary += static_cast<char>(b);
    dir_.write("tree/bin/blob.c", binary);
    dir_.write("tree/bin/late_binary.cpp", "int a;\nint b;\n\x01\nint c;\n");
    dir_.write("tree/bin/long_line.cpp", "int a;\n" + std::string(4000, 'w') + ";\n");
    dir_.write("tree/bin/long_spaced.cpp", "int a;\n" + std::string(2000, ' ') + "x y\n");
    dir_.write("tree/empty.cpp", "");
    dir_.write("tree/only_comments.cpp", "// nothing\n/* here\n */\n");
    dir_.write("tree/only_comments2.java", "// nothing else\n");
    dir_.write("tree/no_extension", "int a;\n");
    std::string big;
    for (int k = 0; k < 3000; ++k)
      big += codeLine(r_, Family::kC) + (k % 7 ? "\n" : "\r\n");
    for (const std::string& l : fragments_[0].lines)
      big += l + "\n";
    dir_.write("tree/big/generated_big.cpp", big);
  }

  const TempDir& dir_;
  Prng r_;
  std::vector<Fragment> fragments_;
  std::vector<std::string> written_;
};

// Two independent 64-bit hashes and the length: simple, and far beyond any accidental match.
std::string digest(const std::string& text) {
  uint64_t fnv = 0xCBF29CE484222325ull;
  uint64_t mix = 0x243F6A8885A308D3ull;
  for (unsigned char c : text) {
    fnv = (fnv ^ c) * 0x100000001B3ull;
    mix = (mix + c + 1) * 0xC6A4A7935BD1E995ull;
    mix ^= mix >> 29;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%016llx%016llx/%zu", static_cast<unsigned long long>(fnv),
                static_cast<unsigned long long>(mix), text.size());
  return buf;
}

class ReportStabilityTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    TreeGenerator(*dir_).generate();
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  // The report with the two things that may vary between runs made steady: the elapsed time
  // and the temporary folder's name.
  static std::string steadyReport(const std::vector<std::string>& args) {
    std::vector<std::string> all = args;
    all.push_back("tree");
    const testing_support::RunResult run = runFmat(all, dir_->path());
    EXPECT_EQ(run.status, 0);
    // Standard error holds at most the summary of what was not searched.
    EXPECT_TRUE(std::regex_match(run.err, std::regex("(fmat: [0-9,]+ files? not searched: .*\n)?")))
        << run.err;
    std::string text = std::regex_replace(run.out, std::regex("Time spent [0-9]+ seconds?\\."),
                                          "Time spent 0 seconds.");
    const std::string root = dir_->path();
    for (size_t at = text.find(root); at != std::string::npos; at = text.find(root, at))
      text.replace(at, root.size(), "<ROOT>/");
    return text;
  }

  static TempDir* dir_;
};

TempDir* ReportStabilityTest::dir_ = nullptr;

struct Case {
  std::vector<std::string> args;
  const char* digest;
};

TEST_F(ReportStabilityTest, EveryStyleGivesTheRecordedReport) {
  const Case cases[] = {
      {{"-r", "-u"}, "fbb0fd85ad4e7e33ae9ffcd1b61b728b/1060308"},
      {{"-r", "-b"}, "4eb06d20d760571d0d2db68e446c9d79/335208"},
      {{"-r"}, "e36cc97b80ea55d5ec66db3eb10b41c5/761692"},
      {{"-r", "-v"}, "d600dbb25ec4bb80850a940368cdbf6c/807698"},
      {{"-r", "-a"}, "ad189bd0784227b27c61d81c0e8a2829/1635176"},
      {{"-r", "-d", "-a"}, "0517958575b3c94283209d3477952c70/1748884"},
      {{"-r", "-d", "-u"}, "0fa796b50c01fc80e388b988d28fc02a/1207293"},
      {{"-r", "-w", "-v"}, "17d748bb6f0a4042412db14526c7353a/1048096"},
      {{"-r", "-m", "-g", "-v"}, "8bf04de2e79d325ae6f572d749b4598b/2139283"},
      {{"-r", "-2", "-v"}, "ddf696142638187019fa85ed5a86e002/2070508"},
      {{"-r", "-1", "-d", "-b"}, "5f958868cd4e945229367e1455c32221/3010952"},
      {{"-r", "-63", "-a"}, "46a1a4b53b1169482f9f46f5240ddaee/647831"},
      {{"-r", "-ec++", "-v"}, "d30ffb178b5d28c1b9ee2e2f414c0490/163805"},
      {{"-r", "-ec++", "-d", "-u"}, "fd99dab5086c630f1f0f1a1c8f002ff0/250448"},
      {{"-r", "-edelphi", "-d", "-a"}, "7b82ee4fe2a9cbf9b1f0330a452fc778/422010"},
      {{"-r", "-evb", "-d", "-w", "-v"}, "d0331af0804a09b281109481eb4944d7/177854"},
      {{"-r", "-ltext", "-d", "-v"}, "2ec9ae191851cab20fb2455f3befd14e/2133576"},
      {{"-r", "-d", "-k2", "-a", "-12"}, "846137899b59b210a3478d55e999c1ac/1534128"},
  };
  const bool print = std::getenv("FMAT_PRINT_DIGESTS") != nullptr;
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& a : c.args)
      name += a + " ";
    // Files are read, normalized and quoted by as many threads as asked for, and the report must
    // not show how many: the command line as it stands (one thread per core), one thread alone,
    // two, and more threads than cores.
    for (const std::string jobs : {"", "--jobs=1", "--jobs=2", "--jobs=8"}) {
      SCOPED_TRACE(name + jobs);
      std::vector<std::string> args = c.args;
      if (!jobs.empty())
        args.push_back(jobs);
      const std::string report = steadyReport(args);
      EXPECT_GT(report.size(), 1000u);
      const std::string d = digest(report);
      if (print)
        std::printf("      {{%s%s}, \"%s\"},\n", name.c_str(), jobs.c_str(), d.c_str());
      EXPECT_EQ(d, c.digest);
    }
  }
}

}  // namespace
