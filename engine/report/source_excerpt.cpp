#include "engine/report/source_excerpt.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "config/languages.h"
#include "engine/collect/language.h"

namespace {

// Each read takes at most this many bytes minus one; a longer line is quoted in pieces.
constexpr int kReadBuffer = 3190;

std::string fourDigits(int64_t n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04d", static_cast<int>(n % 10000));
  return buf;
}

// Reads a file from a position on, a block at a time: a report quotes a few lines of each of
// many thousands of groups, so each quote costs one open, a read or two and a close, not a
// stream's buffer and a call per byte.
class BlockReader {
 public:
  BlockReader(const std::string& path, int64_t pos)
      : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)), pos_(pos) {}
  ~BlockReader() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  BlockReader(const BlockReader&) = delete;
  BlockReader& operator=(const BlockReader&) = delete;

  bool isOpen() const { return fd_ >= 0; }

  // Takes the bytes up to and including the next line feed, at most `limit` of them, or up to the
  // end of the file; appends them to `line` when it is given. Returns how many it took.
  size_t takeLine(size_t limit, std::string* line) {
    size_t taken = 0;
    while (taken < limit) {
      if (at_ == end_ && !fill())
        break;
      const size_t avail = std::min(end_ - at_, limit - taken);
      const char* from = block_ + at_;
      const auto* feed = static_cast<const char*>(std::memchr(from, '\n', avail));
      const size_t n = feed != nullptr ? static_cast<size_t>(feed - from) + 1 : avail;
      if (line != nullptr)
        line->append(from, n);
      at_ += n;
      taken += n;
      if (feed != nullptr)
        break;
    }
    return taken;
  }

 private:
  // A read error ends the text as the end of the file does.
  bool fill() {
    if (done_)
      return false;
    ssize_t n;
    do {
      n = ::pread(fd_, block_, sizeof block_, static_cast<off_t>(pos_));
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
      done_ = true;
      return false;
    }
    pos_ += n;
    at_ = 0;
    end_ = static_cast<size_t>(n);
    return true;
  }

  const int fd_;
  int64_t pos_;
  bool done_ = false;
  size_t at_ = 0;
  size_t end_ = 0;
  char block_[8192];
};

}  // namespace

std::string sourceExcerpt(const std::string& path, int64_t filePos, int32_t lineSpan,
                          int32_t reportLines, bool wholeLines) {
  std::string text;
  if (reportLines <= 0 || filePos < 0)
    return text;
  BlockReader file(path, filePos);
  if (!file.isOpen())
    return text;

  const int64_t span = lineSpan;
  const int64_t a = reportLines;
  // 2a + 2 < L, in 64 bits so that a huge reportLines does not wrap.
  const bool cut = 2 * a + 2 < span;
  const size_t pieceLimit = wholeLines ? SIZE_MAX : kReadBuffer - 1;
  std::string line;
  for (int64_t k = 1; k <= span; ++k) {
    // One read takes bytes up to and including the next line feed, at most pieceLimit of them, or
    // up to the end of the file. The lines left out are passed over, not copied.
    const bool quoted = !cut || k <= a || k > span - a;
    line.clear();
    if (file.takeLine(pieceLimit, quoted ? &line : nullptr) == 0)
      break;
    if (quoted) {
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
