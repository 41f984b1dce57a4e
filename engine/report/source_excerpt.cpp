#include "engine/report/source_excerpt.h"

#include <cstdio>
#include <memory>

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
                          int32_t reportLines) {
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
  char buf[kReadBuffer];
  for (int64_t k = 1; k <= span; ++k) {
    // One read takes bytes up to and including the next line feed, at most kReadBuffer - 1 of
    // them, or up to the end of the file.
    size_t len = 0;
    int c = 0;
    while (len < kReadBuffer - 1 && (c = getc_unlocked(f.get())) != EOF) {
      buf[len++] = static_cast<char>(c);
      if (c == '\n')
        break;
    }
    if (len == 0)
      break;
    if (!cut || k <= a || k > span - a) {
      text += fourDigits(k);
      text += ' ';
      text.append(buf, len);
    }
    if (cut && k == a) {
      const int64_t skipped = span - 2 * a;
      text +=
          "..." + std::to_string(skipped) + (skipped == 1 ? " line" : " lines") + " skipped...\r\n";
    }
  }
  return text;
}
