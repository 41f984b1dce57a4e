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
#include <sstream>
#include <string>
#include <vector>

#include "config/settings.h"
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

// The corpus, once per process, in a temporary file.
struct Corpus {
  std::string text;
  std::string path;
  Corpus() : text(loadCorpus()) {
    path = (fs::temp_directory_path() / ("fmat-bench-" + std::to_string(getpid()) + ".c")).string();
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

void BM_Lexer(benchmark::State& state) {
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
    const int32_t result = normalizeFile(settings, kLangCpp, sink, stream);
    benchmark::DoNotOptimize(result);
    lines = sink.lines;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(c.text.size()));
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_Lexer)->Unit(benchmark::kMillisecond);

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
