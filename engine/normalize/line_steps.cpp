#include "engine/normalize/line_steps.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "config/languages.h"
#include "engine/detect/exact_lines.h"
#include "engine/detect/hash.h"
#include "engine/normalize/byte_classes.h"

namespace lex {

namespace {

constexpr std::array<bool, 256> kWordBytes = [] {
  std::array<bool, 256> t{};
  for (int b = 0; b < 256; ++b)
    t[b] = classOf(b) == kWord;
  return t;
}();

bool isWordByte(unsigned char b) {
  return kWordBytes[b];
}
bool isWhiteByte(unsigned char b) {
  return classOf(b) == kWhite;
}
// The end of the run of word bytes from text[i]: sixteen bytes at a time while they are there to
// read, as most names are shorter than that and a byte-wise loop mispredicts its exit once a name.
long wordEnd(const char* text, long n, long i) {
#if defined(__SSE2__)
  while (n - i >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    const auto other = static_cast<unsigned>(~maskOf(wordBytes(v))) & 0xFFFFu;
    if (other != 0)
      return i + __builtin_ctz(other);
    i += 16;
  }
#endif
  while (i < n && isWordByte(static_cast<unsigned char>(text[i])))
    ++i;
  return i;
}
bool isDigit(unsigned char b) {
  return b >= '0' && b <= '9';
}
unsigned char upper(unsigned char b) {
  return b >= 'a' && b <= 'z' ? static_cast<unsigned char>(b - 'a' + 'A') : b;
}

// One import-like statement of a row's list.
struct ImportForm {
  std::string start;  // the words the line starts with (or holds, for anywhere)
  bool anywhere = false;
  std::string alsoWord;  // a word the line holds as well; empty: none
  char notNext = 0;      // the byte that may not follow; 0: any
  bool semicolonEnd = false;
  char until = 0;  // the byte whose line ends the statement; 0: its own line, or its brackets
};

// The bits set of a sixteen-bit mask, by table: the build does not assume a processor that
// counts them in one instruction.
constexpr std::array<uint8_t, 256> kBitsOfByte = [] {
  std::array<uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b)
    t[b] = static_cast<uint8_t>((b & 1) + (b >> 1 & 1) + (b >> 2 & 1) + (b >> 3 & 1) +
                                (b >> 4 & 1) + (b >> 5 & 1) + (b >> 6 & 1) + (b >> 7 & 1));
  return t;
}();
int32_t bitsOf16(unsigned mask) {
  return kBitsOfByte[mask & 0xFFu] + kBitsOfByte[mask >> 8 & 0xFFu];
}

}  // namespace

int32_t countLineTokens(const char* text, long length) {
  int32_t tokens = 0;
  // Whether the byte before the next one read is a word byte.
  unsigned inWord = 0;
  long i = 0;
#if defined(__SSE2__)
  for (; length - i >= 16; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    const __m128i letter = inRange(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 'z');
    const __m128i word =
        _mm_or_si128(_mm_or_si128(letter, inRange(v, '0', '9')),
                     _mm_or_si128(inRange(v, 0x80, 0xFF), _mm_cmpeq_epi8(v, _mm_set1_epi8('_'))));
    const __m128i blank =
        _mm_or_si128(inRange(v, 0x09, 0x0D), _mm_cmpeq_epi8(v, _mm_set1_epi8(' ')));
    const auto w = static_cast<unsigned>(maskOf(word));
    const auto other = ~(w | static_cast<unsigned>(maskOf(blank))) & 0xFFFFu;
    const unsigned starts = w & ~(w << 1 | inWord);
    tokens += bitsOf16(starts) + bitsOf16(other);
    inWord = w >> 15;
  }
#endif
  for (; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const bool word = static_cast<unsigned>((c | 0x20) - 'a') <= 25u ||
                      static_cast<unsigned>(c - '0') <= 9u || c == '_' || c >= 0x80;
    if (word) {
      tokens += inWord == 0 ? 1 : 0;
      inWord = 1;
      continue;
    }
    inWord = 0;
    if (c != ' ' && (c < 0x09 || c > 0x0D))
      ++tokens;
  }
  return tokens;
}

// A row's words, read once from its lists.
struct RowWords {
  bool hasKeywords = false;
  // Whether every keyword is one token: letters, digits and '_' only.
  bool keywordsOneToken = true;
  // Keywords as the line holds them (upper case for a folding row), by a hash of their length and
  // first and last bytes: most names fall in an empty bucket and compare no byte.
  static constexpr size_t kBuckets = 1024;
  static size_t bucketOf(const char* s, size_t n) {
    return (n * 257 + static_cast<unsigned char>(s[0]) * 31 +
            static_cast<unsigned char>(s[n - 1])) %
           kBuckets;
  }
  // The keywords, bucket by bucket; bucket b holds keywords[starts[b]] to keywords[starts[b + 1]].
  std::vector<std::string> keywords;
  std::vector<uint16_t> starts;
  std::vector<ImportForm> imports;
  bool fold = false;
  // The single bytes that open a string of the row's forms.
  std::array<bool, 256> quotes{};

  bool isKeyword(const char* s, size_t n) const {
    const size_t b = bucketOf(s, n);
    for (size_t k = starts[b]; k < starts[b + 1]; ++k) {
      if (keywords[k].size() == n && std::memcmp(keywords[k].data(), s, n) == 0)
        return true;
    }
    return false;
  }

  // Each keyword again, zero-padded to sixteen bytes (longer ones: empty), and its length.
  static constexpr size_t kPadded = 16;
  std::vector<std::array<char, kPadded>> padded;
  std::vector<uint8_t> lengths;
#if defined(__SSE2__)
  // isKeyword for a name with sixteen bytes to read from s on: the name, cut to its length, is
  // compared with a keyword in one go.
  bool isKeywordPadded(const char* s, size_t n) const {
    const size_t b = bucketOf(s, n);
    const size_t first = starts[b];
    const size_t last = starts[b + 1];
    if (first == last)
      return false;
    if (n > kPadded)
      return isKeyword(s, n);
    static constexpr std::array<char, 2 * kPadded> kCut = [] {
      std::array<char, 2 * kPadded> t{};
      for (size_t k = 0; k < kPadded; ++k)
        t[k] = static_cast<char>(0xFF);
      return t;
    }();
    const __m128i name =
        _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)),
                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(kCut.data() + kPadded - n)));
    for (size_t k = first; k < last; ++k) {
      const __m128i word = _mm_loadu_si128(reinterpret_cast<const __m128i*>(padded[k].data()));
      if (lengths[k] == n && _mm_movemask_epi8(_mm_cmpeq_epi8(word, name)) == 0xFFFF)
        return true;
    }
    return false;
  }
#endif
};

namespace {

RowWords wordsOf(const LanguageRow& row) {
  RowWords w;
  w.fold = row.foldCase;
  if (row.keywords != nullptr) {
    w.hasKeywords = true;
    std::array<std::vector<std::string>, RowWords::kBuckets> buckets;
    std::string_view list(row.keywords);
    while (!list.empty()) {
      const size_t space = list.find(' ');
      std::string word(list.substr(0, space));
      list = space == std::string_view::npos ? std::string_view() : list.substr(space + 1);
      if (word.empty())
        continue;
      if (countLineTokens(word.data(), static_cast<long>(word.size())) != 1)
        w.keywordsOneToken = false;
      if (row.foldCase)
        std::transform(word.begin(), word.end(), word.begin(), [](char c) {
          return static_cast<char>(upper(static_cast<unsigned char>(c)));
        });
      buckets[RowWords::bucketOf(word.data(), word.size())].push_back(std::move(word));
    }
    w.starts.push_back(0);
    for (std::vector<std::string>& bucket : buckets) {
      for (std::string& word : bucket) {
        std::array<char, RowWords::kPadded> pad{};
        if (word.size() <= RowWords::kPadded)
          std::memcpy(pad.data(), word.data(), word.size());
        w.padded.push_back(pad);
        w.lengths.push_back(static_cast<uint8_t>(std::min<size_t>(word.size(), UINT8_MAX)));
        w.keywords.push_back(std::move(word));
      }
      w.starts.push_back(static_cast<uint16_t>(w.keywords.size()));
    }
  }
  if (row.imports != nullptr) {
    std::string_view list(row.imports);
    while (!list.empty()) {
      const size_t mark = list.find('?');
      std::string_view entry = list.substr(0, mark);
      list = mark == std::string_view::npos ? std::string_view() : list.substr(mark + 1);
      if (entry.empty())
        continue;
      ImportForm f;
      if (entry.size() > 1 && entry[0] == '*') {
        f.anywhere = true;
        entry.remove_prefix(1);
      }
      const size_t amp = entry.find('&', 1);
      if (amp != std::string_view::npos) {
        f.alsoWord = entry.substr(amp + 1);
        entry = entry.substr(0, amp);
      }
      if (entry.size() > 2 && entry[entry.size() - 2] == '!') {
        f.notNext = entry.back();
        entry.remove_suffix(2);
      } else if (entry.size() > 2 && entry[entry.size() - 2] == '~') {
        f.until = entry.back();
        entry.remove_suffix(2);
      } else if (entry.size() > 1 && entry.back() == ';') {
        f.semicolonEnd = true;
        entry.remove_suffix(1);
      }
      f.start = entry;
      w.imports.push_back(std::move(f));
    }
  }
  for (const LexForm* f = row.forms; f != nullptr && f->kind != kFormEnd; ++f) {
    if (f->kind == kFormString && f->open[0] != 0 && f->open[1] == 0)
      w.quotes[static_cast<unsigned char>(f->open[0])] = true;
  }
  return w;
}

const RowWords* rowWords(const LanguageRow* row) {
  static const std::unordered_map<const LanguageRow*, RowWords> all = [] {
    std::unordered_map<const LanguageRow*, RowWords> m;
    for (const LanguageRow* r = languageTable;; ++r) {
      m.emplace(r, wordsOf(*r));
      if (r->id == kLangNone)
        break;
    }
    return m;
  }();
  static const RowWords none;
  const auto it = all.find(row);
  return it != all.end() ? &it->second : &none;
}

bool sameByte(unsigned char a, unsigned char b, bool fold) {
  return fold ? upper(a) == upper(b) : a == b;
}

// Matches `start` at text[at]: white space in the line is passed over between words, and between a
// word and a byte that is not one; a word of the pattern must end where the line's word does.
// Returns the offset after the match, or -1.
long matchAt(const char* text, long n, long at, const std::string& start, bool fold) {
  long i = at;
  unsigned char prev = 0;
  for (size_t k = 0; k < start.size(); ++k) {
    const auto pc = static_cast<unsigned char>(start[k]);
    if (pc == ' ') {
      while (i < n && isWhiteByte(static_cast<unsigned char>(text[i])))
        ++i;
      prev = pc;
      continue;
    }
    if (k > 0 && (!isWordByte(prev) || !isWordByte(pc))) {
      while (i < n && isWhiteByte(static_cast<unsigned char>(text[i])))
        ++i;
    }
    if (i >= n || !sameByte(static_cast<unsigned char>(text[i]), pc, fold))
      return -1;
    ++i;
    prev = pc;
  }
  if (isWordByte(prev) && i < n && isWordByte(static_cast<unsigned char>(text[i])))
    return -1;
  return i;
}

bool holdsWord(const char* text, long n, long from, const std::string& word, bool fold) {
  for (long i = from; i < n; ++i) {
    if (i > 0 && isWordByte(static_cast<unsigned char>(text[i - 1])) &&
        isWordByte(static_cast<unsigned char>(word[0])))
      continue;
    if (matchAt(text, n, i, word, fold) >= 0)
      return true;
  }
  return false;
}

int bracketBalance(const char* text, long n) {
  int depth = 0;
  for (long i = 0; i < n; ++i) {
    switch (text[i]) {
      case '(':
      case '[':
      case '{':
        ++depth;
        break;
      case ')':
      case ']':
      case '}':
        --depth;
        break;
      default:
        break;
    }
  }
  return depth;
}

}  // namespace

std::vector<LineRange> regionsOf(const std::vector<std::pair<int32_t, bool>>& markers) {
  std::vector<LineRange> regions;
  bool open = false;
  int32_t first = 0;
  for (const auto& [line, off] : markers) {
    if (off && !open) {
      open = true;
      first = line;
    } else if (!off && open) {
      open = false;
      regions.push_back({first, line});
    }
  }
  if (open)
    regions.push_back({first, INT32_MAX});
  return regions;
}

void MarkerSink::addLine(int32_t lineNo, int64_t, int32_t length, const char* text) {
  static constexpr char kWord[] = "FRAGMATCH:O";
  const long n = length;
  const long w = static_cast<long>(sizeof kWord - 1);
  for (long i = 0; i + w < n; ++i) {
    long k = 0;
    while (k < w && upper(static_cast<unsigned char>(text[i + k])) == kWord[k])
      ++k;
    if (k < w)
      continue;
    const unsigned char a = upper(static_cast<unsigned char>(text[i + w]));
    const unsigned char b = i + w + 1 < n ? upper(static_cast<unsigned char>(text[i + w + 1])) : 0;
    const unsigned char c = i + w + 2 < n ? upper(static_cast<unsigned char>(text[i + w + 2])) : 0;
    if (a == 'N' && !isWordByte(b))
      markers.emplace_back(lineNo, false);
    else if (a == 'F' && b == 'F' && !isWordByte(c))
      markers.emplace_back(lineNo, true);
  }
}

bool wantsLineSteps(const NormalizeOptions& settings) {
  return settings.ignoreImports != 0 || usesPlaceholders(settings);
}

LineSteps::LineSteps(const NormalizeOptions& settings, const LanguageRow* row,
                     BasicRingBuffer& sink, std::vector<LineRange> off, Scan scan)
    : BasicRingBuffer(settings),
      sink_(sink),
      words_(rowWords(row)),
      off_(std::move(off)),
      imports_(settings.ignoreImports != 0),
      names_(settings.ignoreIdentifiers != 0),
      literals_(settings.ignoreLiterals != 0),
      keptStrings_(settings.ignoreStrings == 0) {
  // A byte that starts no name, number, character literal or kept string is copied as it is.
  for (int b = 0; b < 256; ++b) {
    const auto c = static_cast<unsigned char>(b);
    plain_[c] = !isWordByte(c) && !(keptStrings_ && words_->quotes[c]) &&
                !(literals_ && c == '\'') && c != '.';
  }
#if defined(__SSE2__)
  wide_ = scan == Scan::kBest;
  for (int b = 0; b < 256 && keptStrings_; ++b) {
    if (words_->quotes[static_cast<size_t>(b)] && b != '"' && b != '\'' && b != '`')
      wide_ = false;
  }
#else
  (void)scan;
#endif
}

bool LineSteps::inRegion(int32_t lineNo) {
  while (nextRegion_ < off_.size() && off_[nextRegion_].last < lineNo)
    ++nextRegion_;
  return nextRegion_ < off_.size() && off_[nextRegion_].first <= lineNo;
}

bool LineSteps::isImport(const char* text, int32_t length) {
  const long n = length;
  if (importDepth_ > 0) {
    importDepth_ += bracketBalance(text, n);
    return true;
  }
  if (importUntil_ != 0) {
    if (std::memchr(text, importUntil_, static_cast<size_t>(n)) != nullptr)
      importUntil_ = 0;
    return true;
  }
  long lead = 0;
  while (lead < n && isWhiteByte(static_cast<unsigned char>(text[lead])))
    ++lead;
  if (lead == n)
    return false;
  const bool fold = words_->fold;
  for (const ImportForm& f : words_->imports) {
    long after = -1;
    if (f.anywhere) {
      for (long i = lead; i < n && after < 0; ++i) {
        if (i > 0 && isWordByte(static_cast<unsigned char>(text[i - 1])))
          continue;
        after = matchAt(text, n, i, f.start, fold);
      }
    } else {
      after = matchAt(text, n, lead, f.start, fold);
    }
    if (after < 0)
      continue;
    if (!f.alsoWord.empty() && !holdsWord(text, n, after, f.alsoWord, fold))
      continue;
    if (f.notNext != 0) {
      long i = after;
      while (i < n && isWhiteByte(static_cast<unsigned char>(text[i])))
        ++i;
      if (i < n && text[i] == f.notNext)
        continue;
    }
    if (f.semicolonEnd) {
      long e = n;
      while (e > after && isWhiteByte(static_cast<unsigned char>(text[e - 1])))
        --e;
      if (e == after || text[e - 1] != ';')
        continue;
    }
    if (f.until != 0) {
      if (std::memchr(text + after, f.until, static_cast<size_t>(n - after)) == nullptr)
        importUntil_ = f.until;
      return true;
    }
    importDepth_ = std::max(0, bracketBalance(text, n));
    return true;
  }
  return false;
}

long LineSteps::charLiteralEnd(const char* text, long n, long i) {
  // One byte, or an escape.
  if (i + 2 < n && text[i + 1] != '\\' && text[i + 2] == '\'')
    return i + 3;
  for (long k = i + 2; i + 1 < n && text[i + 1] == '\\' && k < n && k <= i + 10; ++k) {
    if (text[k] == '\'')
      return k + 1;
    if (isWhiteByte(static_cast<unsigned char>(text[k])))
      break;
  }
  return -1;
}

long LineSteps::numberEnd(const char* text, long n, long i, long e, bool dot) const {
  // The whole number: a fraction, an exponent's sign, separators and suffixes are its own.
  const bool hex =
      !dot && text[i] == '0' && e > i + 1 && upper(static_cast<unsigned char>(text[i + 1])) == 'X';
  for (;;) {
    if (e + 1 < n && (text[e] == '.' || text[e] == '\'') &&
        isDigit(static_cast<unsigned char>(text[e + 1]))) {
      ++e;
    } else if (e + 1 < n && e > i && (text[e] == '+' || text[e] == '-') &&
               isDigit(static_cast<unsigned char>(text[e + 1])) &&
               (hex ? upper(static_cast<unsigned char>(text[e - 1])) == 'P'
                    : upper(static_cast<unsigned char>(text[e - 1])) == 'E')) {
      ++e;
    } else {
      break;
    }
    while (e < n && isWordByte(static_cast<unsigned char>(text[e])))
      ++e;
  }
  return e;
}

void LineSteps::placeholders(const char* text, int32_t length) {
  if (wide_)
    keptStrings_ ? placeholdersWide<true>(text, length) : placeholdersWide<false>(text, length);
  else
    placeholdersBytewise(text, length);
}

void LineSteps::placeholdersBytewise(const char* text, int32_t length) {
  const long n = length;
  // The line never grows: a name, a number or a character literal becomes one byte.
  if (out_.size() < static_cast<size_t>(n))
    out_.resize(static_cast<size_t>(n));
  char* o = out_.data();
  const bool names = names_ && words_->hasKeywords;
  long i = 0;
  while (i < n) {
    if (plain_[static_cast<unsigned char>(text[i])]) {
      do {
        *o++ = text[i++];
      } while (i < n && plain_[static_cast<unsigned char>(text[i])]);
      continue;
    }
    const auto b = static_cast<unsigned char>(text[i]);
    if (keptStrings_ && words_->quotes[b]) {
      // A string kept whole stays as it is, up to its closing quote on this line.
      const void* close = std::memchr(text + i + 1, b, static_cast<size_t>(n - i - 1));
      const long e = close != nullptr ? static_cast<const char*>(close) - text + 1 : n;
      std::memcpy(o, text + i, static_cast<size_t>(e - i));
      o += e - i;
      i = e;
      continue;
    }
    if (literals_ && b == '\'') {
      // A character literal the row does not drop as a string.
      const long e = charLiteralEnd(text, n, i);
      if (e > 0) {
        *o++ = kLiteralPlaceholder;
        i = e;
        continue;
      }
    }
    // A number may start at its dot; without the literal switch the dot is copied like any byte.
    const bool dotNumber =
        literals_ && b == '.' && i + 1 < n && isDigit(static_cast<unsigned char>(text[i + 1])) &&
        (i == 0 || (!isWordByte(static_cast<unsigned char>(text[i - 1])) && text[i - 1] != '.'));
    if (!isWordByte(b) && !dotNumber) {
      *o++ = static_cast<char>(b);
      ++i;
      continue;
    }
    long e = wordEnd(text, n, dotNumber ? i + 1 : i);
    if (dotNumber || (literals_ && isDigit(b))) {
      e = numberEnd(text, n, i, e, dotNumber);
      *o++ = kLiteralPlaceholder;
    } else if (names && !isDigit(b) && !words_->isKeyword(text + i, static_cast<size_t>(e - i))) {
      *o++ = kNamePlaceholder;
    } else {
      std::memcpy(o, text + i, static_cast<size_t>(e - i));
      o += e - i;
    }
    i = e;
  }
  outLength_ = static_cast<int32_t>(o - out_.data());
  outTokens_ = countLineTokens(out_.data(), outLength_);
}

template <bool kKeptStrings>
void LineSteps::placeholdersWide(const char* line, int32_t length) {
#if defined(__SSE2__)
  const auto n = static_cast<long>(length);
  // Sixteen bytes are read from any offset of the line and written to any of the output: both
  // have room after the end, and the blanks after the line are no word's and count as no token.
  constexpr size_t kRoom = 16;
  if (in_.size() < static_cast<size_t>(n) + kRoom)
    in_.resize(static_cast<size_t>(n) + kRoom);
  if (out_.size() < static_cast<size_t>(n) + kRoom)
    out_.resize(static_cast<size_t>(n) + kRoom);
  std::memcpy(in_.data(), line, static_cast<size_t>(n));
  std::memset(in_.data() + n, ' ', kRoom);
  const char* text = in_.data();
  char* const out = out_.data();
  const auto load = [&](long at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
  };
  const auto store = [&](long at, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), v);
  };
  // Of the bytes that are no word's, only the quotes that open a kept string and the apostrophe
  // of a character literal ask for a look.
  const __m128i quote = _mm_set1_epi8(kKeptStrings ? '"' : 0);
  const __m128i apostrophe = _mm_set1_epi8(kKeptStrings || literals_ ? '\'' : 0);
  const __m128i tick = _mm_set1_epi8(kKeptStrings ? '`' : 0);
  const __m128i space = _mm_set1_epi8(' ');
  const bool names = names_ && words_->hasKeywords;
  // The tokens of the line that goes out, as countLineTokens counts them: a byte copied is no
  // word's and counts unless blank, a placeholder counts one, a word copied counts its own.
  int32_t tokens = 0;
  long i = 0;
  long o = 0;
  while (i < n) {
    // The bytes up to the next word or quote are copied as they are: sixteen at a time, of which
    // those after it are written over next.
    const __m128i v = load(i);
    store(o, v);
    const auto words = static_cast<unsigned>(maskOf(wordBytes(v)));
    // Without kept strings only the apostrophe is looked for.
    const __m128i quotes =
        kKeptStrings
            ? _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, apostrophe)),
                           _mm_cmpeq_epi8(v, tick))
            : _mm_cmpeq_epi8(v, apostrophe);
    // The last of the sixteen bytes is looked at in any case: the masks know what it is, and a
    // word that starts right after it is then read from its own first byte.
    const unsigned stops = words | static_cast<unsigned>(maskOf(quotes)) | 0x8000u;
    const auto blank = static_cast<unsigned>(
        maskOf(_mm_or_si128(inRange(v, 0x09, 0x0D), _mm_cmpeq_epi8(v, space))));
    const int skip = __builtin_ctz(stops);
    tokens += bitsOf16(~blank & ((1u << skip) - 1));
    i += skip;
    o += skip;
    if (i >= n)
      break;
    const auto b = static_cast<unsigned char>(text[i]);
    // A back quote is a word byte, but where a word would start with it, it opens a kept string.
    if ((words >> skip & 1u) == 0 || (kKeptStrings && words_->quotes[b])) {
      long e = -1;
      if (kKeptStrings && words_->quotes[b]) {
        // A string kept whole stays as it is, up to its closing quote on this line.
        const void* close = std::memchr(text + i + 1, b, static_cast<size_t>(n - i - 1));
        e = close != nullptr ? static_cast<const char*>(close) - text + 1 : n;
        std::memcpy(out + o, text + i, static_cast<size_t>(e - i));
        tokens += countLineTokens(text + i, e - i);
        o += e - i;
      } else if (literals_ && b == '\'' && (e = charLiteralEnd(text, n, i)) > 0) {
        out[o++] = kLiteralPlaceholder;
        ++tokens;
      } else {
        e = i + 1;
        out[o++] = static_cast<char>(b);
        tokens += static_cast<int32_t>(~blank >> skip & 1u);
      }
      i = e;
      continue;
    }
    // The word's end: mostly in the same sixteen bytes; the blanks after the line end the last.
    long e;
    if (const unsigned ends = (~words & 0xFFFFu) >> skip; ends != 0) {
      e = i + __builtin_ctz(ends);
    } else {
      e = i - skip + 16;
      for (;;) {
        const auto other = static_cast<unsigned>(~maskOf(wordBytes(load(e)))) & 0xFFFFu;
        if (other != 0) {
          e += __builtin_ctz(other);
          break;
        }
        e += 16;
      }
    }
    if (isDigit(b) && literals_) {
      // A number may start at the dot before it, which went out as a plain byte.
      const bool dot =
          i > 0 && text[i - 1] == '.' &&
          (i == 1 || (!isWordByte(static_cast<unsigned char>(text[i - 2])) && text[i - 2] != '.'));
      if (dot) {
        --o;
        --tokens;
      }
      e = numberEnd(text, n, dot ? i - 1 : i, e, dot);
      out[o++] = kLiteralPlaceholder;
      ++tokens;
    } else if (names && !isDigit(b) &&
               !words_->isKeywordPadded(text + i, static_cast<size_t>(e - i))) {
      out[o++] = kNamePlaceholder;
      ++tokens;
    } else {
      for (long k = i; k < e; k += 16)
        store(o + (k - i), load(k));
      // A keyword's tokens are known; a number or a name kept is counted.
      tokens +=
          names && !isDigit(b) && words_->keywordsOneToken ? 1 : countLineTokens(text + i, e - i);
      o += e - i;
    }
    i = e;
  }
  // The last sixteen bytes copied may have run past the line's end.
  outLength_ = static_cast<int32_t>(o - (i - n));
  outTokens_ = tokens;
#else
  placeholdersBytewise(line, length);
#endif
}

void LineSteps::addLine(int32_t lineNo, int64_t filePos, int32_t length, const char* text) {
  if (!off_.empty() && inRegion(lineNo)) {
    sink_.breakRun();
    sink_.skipLine(lineNo);
    return;
  }
  if (imports_ && isImport(text, length)) {
    sink_.skipLine(lineNo);
    return;
  }
  if (!names_ && !literals_) {
    sink_.addLine(lineNo, filePos, length, text);
    return;
  }
  // The file's own text decides whether it is a copy of another. The sink keeps its second hash,
  // over the text with placeholders, so the pair still tells apart files of different shapes.
  placeholders(text, length);
  const bool separate = !cfg.compressWhiteSpace;
  if (length != 0 || separate) {
    // One pass over the line's bytes serves both its own hash and the file's.
    const uint32_t own = crc32cContinue(0, text, static_cast<size_t>(length));
    sink_.exactLine(lineNo, exactLineHashOf(own, length), outTokens_);
    exactCrc_ = crc32cCombine(exactCrc_, own, static_cast<size_t>(length));
    if (separate)
      exactCrc_ = crc32cContinue(exactCrc_, " \n", 2);
  }
  sink_.addLine(lineNo, filePos, outLength_, out_.data());
}

void LineSteps::finish() {
  if (names_ || literals_)
    sink_.exactContent(exactCrc_);
}

}  // namespace lex
