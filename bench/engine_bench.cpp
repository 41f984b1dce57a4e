// Micro-benchmarks of the two hot paths of a search: the lexer (bytes of source per second) and
// window hashing (normalized lines per second).
//
// The corpus is every C/C++ file below $FMAT_BENCH_CORPUS (up to 64 MiB), or, without it, the
// engine's own sources repeated to a few MiB. The source is written to one temporary file and
// read from the page cache, so the lexer benchmark measures the lexer, not the disk.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "config/languages.h"
#include "config/settings.h"
#include "engine/collect/language.h"
#include "engine/detect/ring_buffer.h"
#include "engine/detect/search_state.h"
#include "engine/normalize/lexer.h"
#include "engine/normalize/source_stream.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxCorpus = size_t{64} << 20;
constexpr size_t kMinCorpus = size_t{8} << 20;

bool isCSource(const fs::path& p) {
  static const char* const kExtensions[] = {".c", ".h", ".cpp", ".cc", ".cxx", ".hpp"};
  const std::string e = p.extension().string();
  return std::any_of(std::begin(kExtensions), std::end(kExtensions),
                     [&](const char* x) { return e == x; });
}

std::string readWhole(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string loadCorpus() {
  const char* env = std::getenv("FMAT_BENCH_CORPUS");
  const fs::path root = env && *env ? fs::path(env) : fs::path(FMAT_SOURCE_DIR) / "engine";
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file() && isCSource(e.path()))
      files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  std::string corpus;
  while (corpus.size() < kMinCorpus && !files.empty()) {
    for (const fs::path& p : files) {
      corpus += readWhole(p);
      if (corpus.size() >= kMaxCorpus)
        return corpus;
    }
  }
  return corpus;
}

// A temporary file of this process, named by `suffix`.
std::string benchTempPath(const std::string& suffix) {
  return (fs::temp_directory_path() / ("fmat-bench-" + std::to_string(getpid()) + suffix)).string();
}

// The corpus, once per process, in a temporary file.
struct Corpus {
  std::string text;
  std::string path;
  Corpus() : text(loadCorpus()) {
    path = benchTempPath(".c");
    std::ofstream(path, std::ios::binary) << text;
  }
  ~Corpus() { std::remove(path.c_str()); }
};

const Corpus& corpus() {
  static const Corpus c;
  return c;
}

// Takes the lexer's lines and does nothing with them but count.
class CountingSink : public BasicRingBuffer {
 public:
  explicit CountingSink(const Settings& s) : BasicRingBuffer(s) {}
  void addLine(int32_t, int64_t, int32_t length, const char*) override {
    ++lines;
    bytes += length;
  }
  int64_t lines = 0;
  int64_t bytes = 0;
};

Settings defaultSettings() {
  Settings s;
  s.reset();
  return s;
}

// `runs`: how plain runs are taken (none: the token machine alone).
void BM_Lexer(benchmark::State& state, PlainRuns runs) {
  const Corpus& c = corpus();
  const Settings settings = defaultSettings();
  int64_t lines = 0;
  for (auto _ : state) {
    SourceStream stream;
    if (!stream.open(c.path)) {
      state.SkipWithError("cannot open the corpus file");
      return;
    }
    CountingSink sink(settings);
    const int32_t result = normalizeFileWith(runs, settings, kLangCpp, sink, stream);
    benchmark::DoNotOptimize(result);
    lines = sink.lines;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(c.text.size()));
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK_CAPTURE(BM_Lexer, , PlainRuns::kBest)->Name("BM_Lexer")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Lexer, Baseline, PlainRuns::kBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Lexer, ByTokens, PlainRuns::kNone)->Unit(benchmark::kMillisecond);

// The lexer on each language beyond the six, on its real sources where the machine has them:
// every file of the language below the folders of $FMAT_BENCH_LANG_ROOTS (colon-separated; by
// default the Debian source packages that bench/run.sh installs and /usr/share), up to 64 MiB.
// A language with less than 1 MiB of its own is topped up with the C corpus read under its rules,
// and its label says so.
struct LanguageCorpus {
  std::string path;
  bool real = false;
};

std::vector<std::string> languageRoots() {
  const char* env = std::getenv("FMAT_BENCH_LANG_ROOTS");
  std::string list = env && *env
                         ? env
                         : "/usr/share/go-1.19/src:/usr/src/rustc-1.63.0:/usr/lib/python3.11:"
                           "/usr/share/nodejs/typescript:/usr/share";
  std::vector<std::string> roots;
  size_t from = 0;
  while (from <= list.size()) {
    const size_t colon = std::min(list.find(':', from), list.size());
    if (colon > from)
      roots.push_back(list.substr(from, colon - from));
    from = colon + 1;
  }
  return roots;
}

// Every file of the roots with its language under --languages=all, listed once per process.
const std::vector<std::pair<uint8_t, fs::path>>& languageFiles() {
  static const std::vector<std::pair<uint8_t, fs::path>> files = [] {
    Settings all;
    all.languageSet = kLanguagesAll;
    std::vector<std::pair<uint8_t, fs::path>> found;
    for (const std::string& root : languageRoots()) {
      std::error_code ec;
      for (auto it = fs::recursive_directory_iterator(
               root, fs::directory_options::skip_permission_denied, ec);
           !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec))
          found.emplace_back(familyOf(detectLanguage(all, it->path().string())), it->path());
      }
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
  }();
  return files;
}

// True when the lexer reads the whole file without an error.
bool lexesWhole(const std::string& path, uint8_t language) {
  const Settings settings = defaultSettings();
  SourceStream stream;
  CountingSink sink(settings);
  return stream.open(path) && normalizeFile(settings, language, sink, stream) == 0;
}

// The text without its lines of more than 3,000 bytes, which stay below the lexer's line limit
// whatever white space they hold.
std::string withoutLongLines(const std::string& text) {
  constexpr size_t kLongLine = 3000;
  std::string kept;
  size_t from = 0;
  while (from < text.size()) {
    const size_t lineBreak = std::min(text.find('\n', from), text.size());
    const size_t next = std::min(lineBreak + 1, text.size());
    if (lineBreak - from <= kLongLine)
      kept.append(text, from, next - from);
    from = next;
  }
  return kept;
}

// The text before its first line that begins with a marker after which the language has only data
// (Perl's __END__ and __DATA__), ended by a line break. The files are joined into one corpus: a
// data tail left in would make the rest of the corpus a comment, so a language would be measured on
// its first file.
std::string withoutDataTail(const std::string& text, uint8_t language) {
  size_t cut = text.size();
  const LanguageRow* const row = languageRow(language);
  for (const LexForm* f = row != nullptr ? row->forms : nullptr;
       f != nullptr && f->kind != kFormEnd; ++f) {
    if ((f->flags & kFormPart) != kPartDataEnd)
      continue;
    const std::string marker = f->open;
    size_t at = text.find("\n" + marker);
    if (text.compare(0, marker.size(), marker) == 0)
      at = 0;
    else if (at != std::string::npos)
      ++at;
    cut = std::min(cut, at);
  }
  std::string kept = text.substr(0, cut);
  if (!kept.empty() && kept.back() != '\n')
    kept += '\n';
  return kept;
}

const LanguageCorpus& languageCorpus(uint8_t language) {
  static std::map<uint8_t, LanguageCorpus> made;
  LanguageCorpus& c = made[language];
  if (!c.path.empty())
    return c;
  // Only text that the lexer reads whole, and without the lines over 3,000 bytes of any file (a
  // minified script; the Unicode tables inside node-typescript's compiler bundles, a few lines in
  // a hundred thousand): the C++ rules stop at such a line, and a build whose languages read long
  // lines would otherwise measure other bytes than one whose languages do not.
  const std::string scratch = benchTempPath("-lines");
  std::string text;
  for (const auto& [id, file] : languageFiles()) {
    if (id != language || text.size() >= kMaxCorpus)
      continue;
    const std::string shorter = withoutDataTail(withoutLongLines(readWhole(file)), language);
    std::ofstream(scratch, std::ios::binary) << shorter;
    if (lexesWhole(scratch, language))
      text += shorter;
  }
  std::remove(scratch.c_str());
  c.real = text.size() >= (size_t{1} << 20);
  if (!c.real)
    text += corpus().text;
  // The C sources hold this program's own, and with them the word that marks regions off: a file
  // that holds it is read three times. Real files seldom hold it, and one corpus of many files
  // would hold it for all of them: it is spelt otherwise, the same length, so that the rows are
  // measured reading the text once.
  for (size_t at = text.find("fragmatch:o"); at != std::string::npos;
       at = text.find("fragmatch:o", at))
    text[at + 9] = '_';
  c.path = benchTempPath("-" + std::to_string(language));
  std::ofstream(c.path, std::ios::binary) << text;
  return c;
}

struct RemoveLanguageCorpora {
  ~RemoveLanguageCorpora() {
    for (const LanguageRow* row = languageTable; row->id != kLangNone; ++row)
      std::remove(benchTempPath("-" + std::to_string(row->id)).c_str());
  }
} removeLanguageCorpora;

// `rules` is the language whose rules read the corpus of `language`: itself, or C++ for a
// reference that tells the cost of the rules from the cost of the text.
void BM_LexerLanguage(benchmark::State& state, uint8_t language, uint8_t rules) {
  const LanguageCorpus& c = languageCorpus(language);
  const Settings settings = defaultSettings();
  int64_t lines = 0;
  int64_t read = 0;
  for (auto _ : state) {
    SourceStream stream;
    if (!stream.open(c.path)) {
      state.SkipWithError("cannot open the corpus file");
      return;
    }
    CountingSink sink(settings);
    const int32_t result = normalizeFile(settings, rules, sink, stream);
    benchmark::DoNotOptimize(result);
    lines = sink.lines;
    // Under other rules the lexer may stop early (an overlong line): only what it read counts.
    read = stream.position();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * read);
  state.counters["lines"] = static_cast<double>(lines);
  state.SetLabel(c.real ? "own sources" : "with C sources");
}

const bool languagesRegistered = [] {
  for (const LanguageRow* row = languageTable; row->id != kLangNone; ++row) {
    if (isDesignLanguage(row->id) || row->optionName == nullptr)
      continue;
    benchmark::RegisterBenchmark((std::string("BM_LexerLanguage/") + row->optionName).c_str(),
                                 BM_LexerLanguage, row->id, row->id)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("BM_LexerLanguageAsCpp/") + row->optionName).c_str(),
                                 BM_LexerLanguage, row->id, uint8_t{kLangCpp})
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

// The corpus's normalized lines, collected once.
class CollectingSink : public BasicRingBuffer {
 public:
  explicit CollectingSink(const Settings& s) : BasicRingBuffer(s) {}
  void addLine(int32_t lineNo, int64_t filePos, int32_t length, const char* text) override {
    lines.emplace_back(text, static_cast<size_t>(length));
    numbers.push_back(lineNo);
    positions.push_back(filePos);
  }
  std::vector<std::string> lines;
  std::vector<int32_t> numbers;
  std::vector<int64_t> positions;
};

const CollectingSink& normalizedLines() {
  static const CollectingSink sink = [] {
    const Settings settings = defaultSettings();
    CollectingSink s(settings);
    SourceStream stream;
    if (stream.open(corpus().path))
      normalizeFile(settings, kLangCpp, s, stream);
    return s;
  }();
  return sink;
}

// Window hashing: every normalized line through a file's ring buffer, which keys every window.
// The corpus is fed as files of 4,000 lines, so the windows vector stays as large as a real
// file's.
void BM_WindowHashing(benchmark::State& state) {
  const CollectingSink& src = normalizedLines();
  Settings settings = defaultSettings();
  settings.matchLines = static_cast<int32_t>(state.range(0));
  constexpr size_t kFileLines = 4000;
  for (auto _ : state) {
    for (size_t first = 0; first < src.lines.size(); first += kFileLines) {
      RingBuffer buffer(settings, 0);
      const size_t last = std::min(src.lines.size(), first + kFileLines);
      for (size_t i = first; i < last; ++i) {
        const std::string& l = src.lines[i];
        buffer.addLine(src.numbers[i], src.positions[i], static_cast<int32_t>(l.size()), l.data());
      }
      benchmark::DoNotOptimize(buffer.windows.data());
      benchmark::DoNotOptimize(buffer.fileCrc);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(src.lines.size()));
}
BENCHMARK(BM_WindowHashing)->Arg(8)->Arg(63)->Unit(benchmark::kMillisecond);

}  // namespace
