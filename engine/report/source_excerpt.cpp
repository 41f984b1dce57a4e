#include "engine/report/source_excerpt.h"

#include <cstdio>
#include <memory>

#include "config/languages.h"
#include "engine/collect/language.h"

namespace {

// Each read takes at most this many bytes minus one; a longer line is quoted in pieces.
constexpr int kReadBuffer = 3190;

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

std::string fourDigits(int64_t n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04d", static_cast<int>(n % 10000));
  return buf;
}

}  // namespace

std::string sourceExcerpt(const std::string& path, int64_t filePos, int32_t lineSpan,
                          int32_t reportLines, bool wholeLines) {
  std::string text;
  if (reportLines <= 0)
    return text;
  std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f)
    return text;
  if (fseeko(f.get(), static_cast<off_t>(filePos), SEEK_SET) != 0)
    return text;

  const int64_t span = lineSpan;
  const int64_t a = reportLines;
  // 2a + 2 < L, in 64 bits so that a huge reportLines does not wrap.
  const bool cut = 2 * a + 2 < span;
  const size_t pieceLimit = wholeLines ? SIZE_MAX : kReadBuffer - 1;
  std::string line;
  for (int64_t k = 1; k <= span; ++k) {
    // One read takes bytes up to and including the next line feed, at most pieceLimit of them, or
    // up to the end of the file.
    line.clear();
    int c = 0;
    while (line.size() < pieceLimit && (c = getc_unlocked(f.get())) != EOF) {
      line += static_cast<char>(c);
      if (c == '\n')
        break;
    }
    if (line.empty())
      break;
    if (!cut || k <= a || k > span - a) {
      text += fourDigits(k);
      text += ' ';
      text += line;
    }
    if (cut && k == a) {
      const int64_t skipped = span - 2 * a;
      text +=
          "..." + std::to_string(skipped) + (skipped == 1 ? " line" : " lines") + " skipped...\r\n";
    }
  }
  return text;
}

bool quotesWholeLines(const WalkOptions& settings, const std::string& path) {
  const uint8_t language = readingLanguage(settings, path);
  return language != kLangNone && !isDesignLanguage(language);
}
