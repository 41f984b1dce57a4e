// A whole search, both phases, over a few small files made from the input: the walk, reading,
// matching, grouping, ordering and the report with its quoted lines.
//
// Input: byte 0 gives the window length, byte 1 the switches, recursion and report style, byte 2
// the lines quoted per place, byte 3 the files' languages (its high bit: --languages=all); the rest
// holds up to four files, separated by zero bytes. The last file lies in a subfolder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "engine/detect/search_driver.h"
#include "engine/detect/search_state.h"
#include "fuzz/fuzz_check.h"

namespace {

constexpr size_t kMaxFiles = 4;
// The six, unknown, then languages and extensions that only --languages=all searches.
constexpr const char* kExtensions[] = {".cpp", ".java", ".cs", ".pas",  ".vb",   ".txt", ".x",
                                       ".py",  ".js",   ".go", ".rs",   ".rb",   ".sh",  ".pl",
                                       ".lua", ".sql",  ".hs", ".scss", ".html", ".hh",  ".md"};

class Capture : public ReportTarget {
 public:
  void write(std::string_view part) override { text.append(part); }
  std::string text;
};

// The folder the files are written to, one per process, removed when the fuzzer ends.
class SearchFolder {
 public:
  SearchFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/fmat-search-fuzz-XXXXXX";
    FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
    root = pattern + "/";
    FUZZ_CHECK(mkdir((root + "sub").c_str(), 0700) == 0);
  }
  ~SearchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  // Replaces the files of the last run by `files`.
  void put(const std::vector<std::string>& files, uint8_t languages) {
    for (const std::string& path : written)
      unlink(path.c_str());
    written.clear();
    for (size_t i = 0; i < files.size(); ++i) {
      const char* extension = kExtensions[(languages + 3 * i) % std::size(kExtensions)];
      const std::string path =
          root + (i + 1 == kMaxFiles ? "sub/" : "") + "f" + std::to_string(i) + extension;
      // A new file each time: truncating one in place makes some file systems write it out on
      // close, which slows the fuzzer a hundredfold.
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      FUZZ_CHECK(fd >= 0);
      const std::string& text = files[i];
      FUZZ_CHECK(text.empty() ||
                 write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()));
      close(fd);
      written.push_back(path);
    }
  }

  std::string root;
  std::vector<std::string> written;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4)
    return 0;
  static SearchFolder folder;
  static Capture capture;
  Settings settings;
  settings.reset();
  settings.matchLines = 1 + data[0] % 63;
  settings.compressWhiteSpace = data[1] & 1;
  settings.ignoreComments = (data[1] >> 1) & 1;
  settings.ignoreStrings = (data[1] >> 2) & 1;
  settings.recurse = (data[1] >> 3) & 1;
  settings.applyReportStyle(static_cast<uint8_t>((data[1] >> 4) % 5));
  settings.reportLines = data[2] == 255 ? 999999 : data[2] % 16;
  settings.searchPaths = {folder.root};
  settings.languageSet = (data[3] & 0x80) != 0 ? kLanguagesAll : kLanguagesDesign;
  // The renamed and near-miss modes, from the bits the line count leaves, with the token floor on
  // or off (on, it drops most groups of files this small).
  if (data[2] != 255) {
    settings.ignoreIdentifiers = (data[2] >> 4) & 1;
    settings.ignoreLiterals = (data[2] >> 5) & 1;
    settings.maxGap = (data[2] >> 6) & 1 ? 1 + data[0] / 64 : 0;
    settings.minTokens = (data[2] >> 7) & 1 ? kMinTokensUnset : 0;
  }

  std::vector<std::string> files(1);
  for (size_t i = 4; i < size; ++i) {
    if (data[i] == 0 && files.size() < kMaxFiles) {
      files.emplace_back();
    } else {
      files.back() += static_cast<char>(data[i]);
    }
  }
  folder.put(files, data[3]);

  capture.text.clear();
  Search search(settings, capture);
  const Reporter& reporter = search.reporter();
  const SearchState& state = search.state();
  FUZZ_CHECK(search.collect().isOk());
  // Every file found is either read or excluded with its reason.
  FUZZ_CHECK(reporter.examinedCount == reporter.filesCollected + reporter.excludedCount);
  FUZZ_CHECK(reporter.examinedCount <= static_cast<int32_t>(files.size()));
  // With placeholders the groups under the token floor leave the order but stay in the map.
  FUZZ_CHECK(usesPlaceholders(settings) ? state.groupOrder.size() <= state.groups.size()
                                        : state.groupOrder.size() == state.groups.size());

  // Every place lies inside a file that was read, and no two places of a group are the same.
  for (const auto& [key, group] : state.groups) {
    FUZZ_CHECK(group.places.size() >= 2);
    for (size_t i = 0; i < group.places.size(); ++i) {
      const FileStr& place = group.places[i];
      FUZZ_CHECK(place.fileIndex >= 0 &&
                 place.fileIndex < static_cast<int32_t>(state.fileList.size()));
      FUZZ_CHECK(place.lineNo >= 1 && place.lineSpan >= 1 && place.lineIndex >= 0);
      FUZZ_CHECK(place.filePos >= 0);
      for (size_t j = 0; j < i; ++j) {
        const FileStr& other = group.places[j];
        FUZZ_CHECK(other.fileIndex != place.fileIndex || other.lineIndex != place.lineIndex);
      }
    }
  }

  const size_t summaryEnd = capture.text.size();
  FUZZ_CHECK(search.report().isOk());
  // Groups are written only when there are some.
  FUZZ_CHECK(state.groupOrder.empty() == (capture.text.size() == summaryEnd));
  return 0;
}
