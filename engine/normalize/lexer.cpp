// The driver: one file through the token machine. The machine's steps are small inlined methods
// over one object whose state stays in registers; the forms machine, the quick pass, the plain-line
// packer and the design's token rules each live in their own file.
#include "engine/normalize/lexer.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "config/languages.h"
#include "engine/detect/ring_buffer.h"
#include "engine/normalize/byte_classes.h"
#include "engine/normalize/design_rules.h"
#include "engine/normalize/form_machine.h"
#include "engine/normalize/lex_cursor.h"
#include "engine/normalize/line_steps.h"
#include "engine/normalize/plain_lines.h"
#include "engine/normalize/quick_drop.h"
#include "engine/normalize/source_stream.h"

namespace lex {

// The languages beyond the six read a line of up to 1 MiB whole: minified scripts, bundles and
// generated tables are text with very long lines. A line or token that reaches this length ends the
// file's reading as too long.
constexpr int kLongLimit = (1 << 20) + 1;

namespace {

// The long lines' buffer: the line and the pending token behind it, each below kLongLimit, and
// room for the blocks written past them. One per thread, made when a thread first needs it, so a
// search of the six alone never allocates it.
char* longLineBuffer() {
  thread_local std::unique_ptr<char[]> buffer;
  if (!buffer)
    buffer.reset(new char[2 * static_cast<size_t>(kLongLimit) + 64]);
  return buffer.get();
}

// The token machine of one file: kGeneric for the rows that list their forms, kLong for the line
// limit of the languages beyond the six. run() makes one on its frame and inlines every step, so
// that its fields live in registers; the forms machine gets copies of the Cursor it derives from.
template <bool kGeneric, bool kLong>
class TokenMachine : private Cursor {
 public:
  static int32_t run(const NormalizeOptions& settings, const LanguageRow* row,
                     BasicRingBuffer& sink, SourceStream& stream, PlainRuns runs);

 private:
  static constexpr int kLimit = kLong ? kLongLimit : kBufSize;
  // What dropInLoop() made of a stop of a plain run.
  enum Seen { kDropped, kPlain, kMachine };

  TokenMachine(const NormalizeOptions& settings, const LanguageRow* row, BasicRingBuffer& sink,
               SourceStream& stream, const uint16_t* table, const DesignRules& rules,
               FormState& forms, const PlainLines& plain, const PlainLines& hereLines,
               const std::array<bool, 256>& backOver, bool backUp, char* line, bool plainRuns)
      : Cursor{stream, table, nullptr, nullptr, 0, 0, 0, kEnd},
        row_(row),
        sink_(sink),
        rules_(rules),
        forms_(forms),
        plain_(plain),
        hereLines_(hereLines),
        backOver_(backOver),
        backUp_(backUp),
        compress_(settings.compressWhiteSpace != 0),
        comments_(settings.ignoreComments != 0),
        strings_(settings.ignoreStrings != 0),
        fold_(table == kFoldTable.data()),
        lastOfUnderscore_(table == kTickTable.data() ? 0x5F : 0x60),
        plainRuns_(plainRuns),
        line_(line) {
    const SourceStream::Span input = stream.unread();
    next = input.next;
    end = input.end;
    nextLineStartPos = stream.positionAt(next);
    linePos_ = nextLineStartPos;
    followPos_ = nextLineStartPos;
    forms_.startPos = nextLineStartPos;
  }

  [[gnu::always_inline]] inline int32_t loop();
  [[gnu::always_inline]] inline bool extendRun();
  [[gnu::always_inline]] inline bool formsStep();
  [[gnu::always_inline]] inline void finishInput();
  [[gnu::always_inline]] inline bool extendToken();
  [[gnu::always_inline]] inline bool startToken();
  [[gnu::always_inline]] inline bool mayTakePlainRuns() const;
  [[gnu::always_inline]] inline bool inHereBody() const;
  [[gnu::always_inline]] inline bool hereMayEnd(const unsigned char* s) const;
  [[gnu::always_inline]] inline void takePlainRuns();
  [[gnu::always_inline]] inline void writeRun(const unsigned char* s, long n, uint64_t white,
                                              uint64_t word, bool masksWhole, bool wholeToBreak);
  [[gnu::always_inline]] inline void passLineBreakInRun(const unsigned char* at);
  [[gnu::always_inline]] inline Seen dropInLoop(const unsigned char* at, PlainLines::Window& window,
                                                bool& stoppedByForm);
  [[gnu::always_inline]] inline bool passRunForm(PlainLines::Window& window);

  const LanguageRow* const row_;
  BasicRingBuffer& sink_;
  const DesignRules& rules_;
  FormState& forms_;
  const PlainLines& plain_;
  // The lines of a here-document followed as they are read open nothing: only their line breaks
  // stop a run.
  const PlainLines& hereLines_;
  // The bytes a plain run gives back before a stop, so that an opener that begins with a word
  // (a prefix, r"...", r#"...") is the token machine's to see from the start of that word.
  const std::array<bool, 256>& backOver_;
  const bool backUp_;
  const bool compress_;
  const bool comments_;
  const bool strings_;
  const bool fold_;
  const int lastOfUnderscore_;
  const bool plainRuns_;

  // The classes of the pending token (p) and of the token before it (q); the current byte and
  // its class are the Cursor's.
  int p_ = kWhite;
  int q_ = kDelimiter;
  // Where the line being built began (its own source line, so reports quote the right place), and
  // where the line after the pending line-break token begins: the source line after that break, or
  // the line on which a block comment that stands for the break ended.
  int32_t lineNo_ = 1;
  int64_t linePos_ = 0;
  int32_t followNo_ = 1;
  int64_t followPos_ = 0;
  // The line, and the pending token right behind it: a token is either appended to the line or
  // dropped, so building it in place saves copying it. Nothing is allocated per token or line;
  // each part stays below kLimit.
  char* const line_;
  int lineLen_ = 0;
  int tokLen_ = 0;
  // Set when a comment or string was skipped: the rest of its line may be plain.
  bool resume_ = false;
  // Set when the plain runs leave a current byte that no read gave (one standing for a form).
  bool currentKept_ = false;
  // In takePlainRuns(), a stop at which nothing opened: the next run takes it as a plain byte.
  const unsigned char* passed = nullptr;
  int32_t result_ = 0;
};

template <bool kGeneric, bool kLong>
int32_t TokenMachine<kGeneric, kLong>::run(const NormalizeOptions& settings, const LanguageRow* row,
                                           BasicRingBuffer& sink, SourceStream& stream,
                                           PlainRuns runs) {
  // Lexical switches, fixed for the whole file, from the language's row.
  const LanguageRow* const formsRow = kGeneric ? row : nullptr;
  const bool comments = settings.ignoreComments != 0;
  const bool strings = settings.ignoreStrings != 0;
  const DesignRules rules(kGeneric ? nullptr : row, comments, strings);
  // Where a back quote opens a form, it is a delimiter: as a word byte it would go on the word
  // before it (tag`...`) or end a kept one unseen inside a word (`a`), and never be looked at.
  bool tickDelimits = false;
  for (const LexForm* f = formsRow != nullptr ? formsRow->forms : nullptr;
       f != nullptr && f->kind != kFormEnd; ++f)
    tickDelimits = tickDelimits || f->open[0] == '`';
  const uint16_t* const table = row != nullptr && row->foldCase ? kFoldTable.data()
                                : tickDelimits                  ? kTickTable.data()
                                                                : kPlainTable.data();

  FormState forms(formsRow, comments, strings);
  PlainLines plain =
      plainLinesOf(formsRow, rules.doubleQuoted, rules.singleQuoted || rules.quoteComments,
                   rules.doubleSlash, rules.slashStar, rules.braceParenStar);
#if defined(FMAT_SHUFFLES)
  plain.useShuffles(runs == PlainRuns::kBest && settings.compressWhiteSpace != 0 && haveShuffles());
#endif
  // The runs take a back quote for a word byte: where it delimits, the token machine reads it.
  PlainLines hereLines;
  if (tickDelimits)
    hereLines.add('`');
  hereLines.useShuffles(plain.shuffles());
  bool backUp = false;
  std::array<bool, 256> backOver{};
  if (kGeneric) {
    backUp = row->stringPrefixes != nullptr;
    // A word byte that opens a form is where the runs stop short of the word it goes on; a back
    // quote the row's table makes a delimiter goes on no word.
    for (const LexForm* f = row->forms; f->kind != kFormEnd; ++f) {
      if ((table[static_cast<unsigned char>(f->open[0]) + 1u] >> 8) == kWord) {
        backUp = true;
        if (f->level != 0)
          backOver[static_cast<unsigned char>(f->level)] = true;
      }
    }
    for (int b = 0; b < 256; ++b)
      backOver[b] = backOver[b] || classOf(b) == kWord;
  }

  char stackLine[kLong ? 1 : 2 * kBufSize];
  TokenMachine machine(settings, row, sink, stream, table, rules, forms, plain, hereLines, backOver,
                       backUp, kLong ? longLineBuffer() : stackLine, runs != PlainRuns::kNone);
  return machine.loop();
}

template <bool kGeneric, bool kLong>
int32_t TokenMachine<kGeneric, kLong>::loop() {
  read();
  for (;;) {
    // Step 1 has read the current byte. The hot path first: a word or white-space byte that
    // extends its token.
    if (k == p_ && (k == kWord || k == kWhite)) {
      if (!extendRun())
        break;
      continue;
    }
    // Only a byte that may begin a token gets this far: a word byte that continues a word took
    // the path above. A dropped form leaves another byte current, which is examined afresh.
    if (kGeneric && (k == kDelimiter || k == kWord) &&
        (forms_.kept.form != nullptr || forms_.opens[static_cast<unsigned>(byte)]) && formsStep()) {
      resume_ = true;
      continue;
    }
    if (k == kDelimiter) {
      // Step 2, opener dispatch. Whatever a skip leaves current goes straight to the class logic.
      if (!kGeneric && rules_.dispatch(*this, line_ + lineLen_, tokLen_))
        resume_ = true;
    } else if (k == kBinary) {
      // Step 3.
      result_ = kLexBinaryByte;
      break;
    } else if (k == kEnd) {
      finishInput();
      break;
    }
    // Step 4, class logic.
    if (k == p_ && k != kDelimiter && k != kLineBreak) {
      if (!extendToken())
        break;
      continue;
    }
    if (!startToken())
      break;
    if (mayTakePlainRuns())
      takePlainRuns();
  }
  // The stream stays open, positioned after the last byte read. (An exception from the sink
  // leaves its position behind; the caller then only closes it.)
  stream.setNext(next);
  return result_;
}

// Class logic a for a word or white-space byte: these classes open nothing and are neither binary
// nor end, so steps 2 and 3 have nothing to do. False when the token grows too long.
template <bool kGeneric, bool kLong>
bool TokenMachine<kGeneric, kLong>::extendRun() {
  if (tokLen_ + 1 >= kLimit) {
    result_ = kLexLongToken;
    return false;
  }
  line_[lineLen_ + tokLen_++] = static_cast<char>(byte);
#if defined(__SSE2__)
  // Whole blocks of the run first. A block is stored even when the run ends inside it: the line
  // buffer has room behind the token, and the bytes past the run are overwritten later.
  const bool upper = k == kWord && fold_;
  while (end - next >= 16 && tokLen_ + 16 < kLimit) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(next));
    const int m = maskOf(k == kWord ? wordBytes(v, lastOfUnderscore_) : whiteBytes(v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(line_ + lineLen_ + tokLen_),
                     upper ? upperCased(v) : v);
    if (m == 0xFFFF) {
      tokLen_ += 16;
      next += 16;
      continue;
    }
    const int n = __builtin_ctz(static_cast<unsigned>(~m));
    tokLen_ += n;
    next += n;
    break;
  }
#endif
  // The rest of the run straight from the buffer; a byte that would make the token too long is
  // left to read() and the test above.
  while (next != end && tokLen_ + 1 < kLimit) {
    const unsigned e = table[*next + 1u];
    if (static_cast<int>(e >> 8) != k)
      break;
    line_[lineLen_ + tokLen_++] = static_cast<char>(e & 0xFFu);
    ++next;
  }
  read();
  return true;
}

// The listed forms at the current byte. The state goes over by value, so that the loop's stays in
// registers. True when a form was dropped and another byte is current.
template <bool kGeneric, bool kLong>
bool TokenMachine<kGeneric, kLong>::formsStep() {
  Cursor c{stream, table, next, end, lineCounter, nextLineStartPos, byte, k};
  const bool dropped = formStep(c, forms_, p_, line_ + lineLen_, lineLen_, tokLen_);
  next = c.next;
  end = c.end;
  lineCounter = c.lineCounter;
  nextLineStartPos = c.nextLineStartPos;
  byte = c.byte;
  k = c.k;
  return dropped;
}

// Step 3, end of input: the pending token completes the line, unless it is white space, a line
// break, a binary byte or the end. An empty file emits nothing.
template <bool kGeneric, bool kLong>
void TokenMachine<kGeneric, kLong>::finishInput() {
  if (tokLen_ == 0)
    return;
  if (p_ == kWord || p_ == kDelimiter) {
    if (lineLen_ + tokLen_ >= kLimit) {
      result_ = kLexLongLineToken;
      return;
    }
    lineLen_ += tokLen_;
  }
  sink_.addLine(lineNo_, linePos_, lineLen_, line_);
}

// Class logic a: the byte extends the pending token (a binary byte or the end left by a skip).
template <bool kGeneric, bool kLong>
bool TokenMachine<kGeneric, kLong>::extendToken() {
  if (tokLen_ + 1 >= kLimit) {
    result_ = kLexLongToken;
    return false;
  }
  line_[lineLen_ + tokLen_++] = static_cast<char>(byte);
  read();
  return true;
}

// Class logic b and c, then the current byte starts the new pending token and the next is read.
// False when the line grows too long.
template <bool kGeneric, bool kLong>
bool TokenMachine<kGeneric, kLong>::startToken() {
  if (p_ == kWhite && compress_) {
    // b: the pending white space is dropped; one space separates two tokens that need it.
    if (q_ != kDelimiter && q_ != kLineBreak && k != kDelimiter && k != kLineBreak) {
      if (lineLen_ + 1 >= kLimit) {
        result_ = kLexLongLineSpace;
        return false;
      }
      line_[lineLen_++] = ' ';
    }
  } else if (tokLen_ != 0) {
    // c: the pending token is flushed: a line break emits the line, other tokens join it.
    if (p_ == kLineBreak) {
      sink_.addLine(lineNo_, linePos_, lineLen_, line_);
      lineLen_ = 0;
      lineNo_ = followNo_;
      linePos_ = followPos_;
    } else {
      if (lineLen_ + tokLen_ >= kLimit) {
        result_ = kLexLongLineToken;
        return false;
      }
      lineLen_ += tokLen_;
    }
  }
  line_[lineLen_] = static_cast<char>(byte);
  tokLen_ = 1;
  if (k == kLineBreak) {
    followNo_ = static_cast<int32_t>(lineCounter + 1u);
    followPos_ = nextLineStartPos;
  }
  q_ = p_;
  p_ = k;
  read();
  return true;
}

// Whether the plain runs from here may be taken whole: whole lines after a line break, and the
// rest of a line after a comment or string, outside any form kept in the line but a here-document
// whose lines are followed.
template <bool kGeneric, bool kLong>
bool TokenMachine<kGeneric, kLong>::mayTakePlainRuns() const {
  return plainRuns_ && (p_ == kLineBreak || resume_) && k > kBinary && p_ > kBinary &&
         q_ > kBinary &&
         (!kGeneric || ((forms_.kept.form == nullptr || inHereBody()) &&
                        stream.positionAt(next - 1) >= forms_.kept.quietUntil));
}

// True at the start of a line of a here-document whose lines are followed as they are read (one
// too long to measure): nothing opens on its lines, and only its word at a line's start ends it.
template <bool kGeneric, bool kLong>
bool TokenMachine<kGeneric, kLong>::inHereBody() const {
  const Kept& kept = forms_.kept;
  return kept.form != nullptr && (kept.form->flags & kFormPart) == kPartHereDoc &&
         p_ == kLineBreak && lineCounter != kept.line;
}

// Whether the line that begins at `s` may hold the word that ends the here-document followed:
// its first byte, after the white space an indented word may stand behind, is the word's first.
// The forms machine looks at such a line; every other line is plain.
template <bool kGeneric, bool kLong>
bool TokenMachine<kGeneric, kLong>::hereMayEnd(const unsigned char* s) const {
  const HereWord& w = forms_.hereWord;
  while (w.indented && s != end && classAt(*s) == kWhite)
    ++s;
  return s == end || *s == static_cast<unsigned char>(w.text[0]);
}

// Takes the plain runs from the current byte on, each as the token machine would have built it.
// The loop walks the buffer itself and leaves the first byte it does not take to read() again.
template <bool kGeneric, bool kLong>
void TokenMachine<kGeneric, kLong>::takePlainRuns() {
  resume_ = false;
  --next;
  if (k == kLineBreak)
    --lineCounter;
  // In a here-document's lines only a line that may end it is the forms machine's.
  const bool hereBody = kGeneric && forms_.kept.form != nullptr;
  const PlainLines& lines = hereBody ? hereLines_ : plain_;
  PlainLines::Window window;
  bool stoppedByForm = false;
  // A stop at which nothing opened: the next run takes it as a plain byte.
  passed = nullptr;
  while (next != end) {
    const unsigned char* const s = next;
    if (hereBody && p_ == kLineBreak && hereMayEnd(s))
      break;
    uint64_t white = 0;
    uint64_t word = 0;
    bool masksWhole = false;
    const bool passFirst = s == passed;
    const long stop = passFirst ? lines.stopPast(window, s, end, white, word, masksWhole)
                      : p_ == kLineBreak && lines.opensAtLineStart(*s)
                          ? 0
                          : lines.stopAt(window, s, end, white, word, masksWhole);
    if (stop < 0)
      break;
    const bool lineBreak = s[stop] == '\n';
    long n = stop;
    if (!lineBreak && backUp_ && !hereBody) {
      while (n > (passFirst ? 1 : 0) && backOver_[s[n - 1]])
        --n;
    }
    // An empty run: the stop, or the word before it, begins the next token right away. A word
    // that goes on is the machine's.
    const bool empty = n == 0 && !lineBreak;
    if (empty && (!kGeneric || (p_ == kWord && classAt(*s) == kWord)))
      break;
    // A pending delimiter and the run's first byte may be a pair of the token rules.
    if (!kGeneric && p_ == kDelimiter && tokLen_ == 1 &&
        plain_.isPair(static_cast<unsigned char>(line_[lineLen_]), *s))
      break;
    if (empty) {
      // Nothing to take: at a line's start the pending line break waits for a byte.
    } else if (p_ == kLineBreak) {
      // The first byte of a line completes the pending one.
      sink_.addLine(lineNo_, linePos_, lineLen_, line_);
      lineNo_ = followNo_;
      linePos_ = followPos_;
      lineLen_ = 0;
      tokLen_ = 0;
    } else if (lineLen_ + tokLen_ + n > PlainLines::kMaxLength) {
      break;
    }
    const bool wholeToBreak = lineBreak && n == stop;
    if (n != 0)
      writeRun(s, n, white, word, masksWhole, wholeToBreak);
    if (wholeToBreak) {
      passLineBreakInRun(s + n);
      continue;
    }
    next = s + n;
    // A comment or string of the listed forms that opens here and is dropped is passed over in
    // the loop, as formStep() would: the pending token stays, and the byte after it is looked
    // at afresh.
    if (!kGeneric || hereBody)
      break;
    if (n == stop && forms_.runForms[*next] != kNoRunForm && passRunForm(window)) {
      if (next == passed)
        continue;
      // Its line break ends the line as a run of its own would (a line that was all comment
      // waits for the next one's first byte).
      if (p_ != kLineBreak && lineLen_ + tokLen_ <= PlainLines::kMaxLength)
        passLineBreakInRun(next);
      continue;
    }
    const Seen seen = dropInLoop(next, window, stoppedByForm);
    // After a backed-over word the machine looks at its stop: nothing opened at the word.
    if (seen == kMachine || (seen == kPlain && n != stop))
      break;
    if (seen == kPlain) {
      passed = next;
      continue;
    }
    if (stoppedByForm) {
      currentKept_ = true;
      break;
    }
    // A form that ends in a word byte (`...` in Perl) leaves a token beginning after it, where
    // the window's masks see the rest of a word: they are taken afresh from there. (A window the
    // form's refill dropped is fresh already, and the byte before `next` may lie in the buffer
    // before.)
    if (plain_.hasWordStarts() && window.base != nullptr && classAt(next[-1]) == kWord)
      window = PlainLines::Window();
  }
  if (currentKept_) {
    currentKept_ = false;
    resume_ = true;
  } else {
    read();
  }
}

// Writes the plain run s[0, n) where its text goes: behind the pending token, which it completes,
// or, for pending white space that is dropped, in its place. Its last token becomes the pending
// one, unless the line break that follows completes it as well (wholeToBreak).
template <bool kGeneric, bool kLong>
void TokenMachine<kGeneric, kLong>::writeRun(const unsigned char* s, long n, uint64_t white,
                                             [[maybe_unused]] uint64_t word,
                                             [[maybe_unused]] bool masksWhole, bool wholeToBreak) {
  const bool dropWhite = p_ == kWhite && compress_;
  const int out = dropWhite ? lineLen_ : lineLen_ + tokLen_;
  char* const to = line_ + out;
  int written;
  if (compress_) {
    const unsigned spaced =
        (dropWhite && q_ == kWord) || (p_ == kWord && classAt(s[0]) == kWhite) ? 1u : 0u;
#if defined(FMAT_SHUFFLES)
    if (masksWhole && plain_.shuffles()) {
      written = fold_ ? squeezedRunShuffled<true>(s, n, white, word, spaced, to)
                      : squeezedRunShuffled<false>(s, n, white, word, spaced, to);
    } else
#endif
    {
      written = fold_ ? squeezedRun<true>(s, n, white, spaced, to)
                      : squeezedRun<false>(s, n, white, spaced, to);
    }
  } else {
    written = fold_ ? copiedRun<true>(s, n, to) : copiedRun<false>(s, n, to);
  }
  const int total = out + written;
  const int c = classAt(s[n - 1]);
  if (wholeToBreak) {
    lineLen_ = total;
    tokLen_ = 0;
  } else {
    long from = n - 1;
    if (c != kDelimiter) {
      while (from > 0 && classAt(s[from - 1]) == c)
        --from;
    }
    if (from == 0 && c == p_ && c != kDelimiter) {
      tokLen_ += static_cast<int>(n);  // the pending token goes on; lineLen and q stay
    } else {
      q_ = from > 0 ? classAt(s[from - 1]) : p_;
      tokLen_ = static_cast<int>(n - from);
      lineLen_ = c == kWhite && compress_ ? total : total - tokLen_;
    }
  }
  p_ = c;
  // Pending white space that is dropped is never written, but the pair openers look at the
  // pending token's first byte: it has to be white, not what a packing left there.
  if (p_ == kWhite && compress_)
    line_[lineLen_] = ' ';
}

// The line break at `at`, which ends a plain run: the pending token joins the line (dropped white
// space aside), and the break becomes the pending token.
template <bool kGeneric, bool kLong>
void TokenMachine<kGeneric, kLong>::passLineBreakInRun(const unsigned char* at) {
  if (!(p_ == kWhite && compress_))
    lineLen_ += tokLen_;
  next = at + 1;
  ++lineCounter;
  nextLineStartPos = stream.positionAt(next);
  followNo_ = static_cast<int32_t>(lineCounter + 1u);
  followPos_ = nextLineStartPos;
  line_[lineLen_] = '\n';
  tokLen_ = 1;
  q_ = p_;
  p_ = kLineBreak;
}

// A form that the runs pass without the forms machine, at the stop `next` (the pending token
// complete): a comment to the line's end, after which `next` is its line break; a byte where it
// cannot open, or a form the switches keep that ends on its line, after which `next` is `passed`,
// a plain byte (a kept form's bytes are code, in which nothing opens). False when the forms
// machine has to look.
template <bool kGeneric, bool kLong>
bool TokenMachine<kGeneric, kLong>::passRunForm(PlainLines::Window& window) {
  const int64_t at = stream.positionAt(next);
  if (forms_.quietAt(at))
    return false;
  const unsigned kind = forms_.runForms[*next];
  if (kind == kLineCommentAtWordStart && !wordMayStart(p_, line_ + lineLen_, tokLen_)) {
    passed = next;
    return true;
  }
  if (kind == kKeptOnLine) {
    const Quick kept = passNested(row_->forms[forms_.runFormIndex[*next]], next + 1, end);
    if (kept.kind != Quick::kDropped)
      return false;
    forms_.kept.quietUntil = stream.positionAt(kept.to);
    passed = next;
    return true;
  }
  const unsigned char* const lineEnd = lineEndOf(next + 1, end);
  if (lineEnd == nullptr)
    return false;
  next = lineEnd;
  if (plain_.hasWordStarts() && window.base != nullptr && classAt(next[-1]) == kWord)
    window = PlainLines::Window();
  return true;
}

// Looks at a stop of a plain run, `at`, where a token begins (the pending one complete) as
// formStep() would. A form that opens there and is dropped is passed over: the loop goes on at the
// byte after it, unless that byte stands for the form or ends the input (stoppedByForm: it is
// current then). Otherwise nothing changes but where the buffer lies, and the byte is either plain
// after all or the token machine's.
template <bool kGeneric, bool kLong>
typename TokenMachine<kGeneric, kLong>::Seen TokenMachine<kGeneric, kLong>::dropInLoop(
    const unsigned char* at, PlainLines::Window& window, bool& stoppedByForm) {
  const unsigned e = table[*at + 1u];
  const int atClass = static_cast<int>(e >> 8);
  const int atByte = static_cast<int>(e & 0xFFu);
  const int64_t atPos = stream.positionAt(at);
  // A word byte that goes on the pending word begins no token: the machine's to read (a back
  // quote after a name where it is a word byte, a run that could not back over it).
  if ((atClass != kDelimiter && atClass != kWord) || (atClass == kWord && p_ == kWord) ||
      forms_.kept.form != nullptr)
    return kMachine;
  if (!forms_.opens[atByte])
    return kPlain;
  // Where nothing opens (a here-document's lines, the rest of an opener kept in the line), the
  // byte is plain, as formStep() would find it, unless the runs would take it for a word byte
  // where the row's table makes it a delimiter (a back quote).
  if (forms_.quietAt(atPos))
    return classAt(*at) == atClass ? kPlain : kMachine;
  const bool lineStart = p_ == kLineBreak || atPos == forms_.startPos;
  const Quick quick =
      quickDrop(forms_, at, end, p_, line_ + lineLen_, lineLen_, tokLen_, lineStart);
  if (quick.kind == Quick::kNothing)
    return kPlain;
  if (quick.kind != Quick::kAsk) {
    next = quick.to;
    if (quick.kind == Quick::kComment) {
      byte = ' ';
      k = kWhite;
      stoppedByForm = true;
    }
    return kDropped;
  }
  const uint32_t generation = stream.generation();
  Cursor c{stream, table, at + 1, end, lineCounter, nextLineStartPos, atByte, atClass};
  const Opened o =
      findOpener(c, *row_, placeOf(p_, line_ + lineLen_, lineLen_, tokLen_, lineStart));
  bool dropped = false;
  bool real = true;
  if (o.form != nullptr && dropsKind(o.form->kind, comments_, strings_)) {
    real = dropForm(c, o);
    dropped = true;
  }
  if (stream.generation() != generation)
    window = PlainLines::Window();
  end = c.end;
  if (!dropped) {
    next = c.next - 1;  // the same byte, where the buffer now holds it
    return o.form == nullptr ? kPlain : kMachine;
  }
  next = c.next;
  lineCounter = c.lineCounter;
  nextLineStartPos = c.nextLineStartPos;
  byte = c.byte;
  k = c.k;
  if (!real || k <= kBinary) {
    stoppedByForm = true;
    return kDropped;
  }
  // Not read after all: the loop takes the byte from here.
  --next;
  if (k == kLineBreak)
    --lineCounter;
  return kDropped;
}

int32_t runMachine(const NormalizeOptions& settings, uint8_t language, const LanguageRow* row,
                   BasicRingBuffer& sink, SourceStream& stream, PlainRuns runs) {
  const bool generic = row != nullptr && row->rules == kRulesForms;
  if (isDesignLanguage(language))
    return generic ? TokenMachine<true, false>::run(settings, row, sink, stream, runs)
                   : TokenMachine<false, false>::run(settings, row, sink, stream, runs);
  return generic ? TokenMachine<true, true>::run(settings, row, sink, stream, runs)
                 : TokenMachine<false, true>::run(settings, row, sink, stream, runs);
}

// The regions a file marks off: the marker words that a comment holds are those that leave the
// lines when comments are dropped (string contents are kept both times, so that a quote in a
// comment does not hide the rest of it). Reads the file twice and leaves it at its start.
std::vector<LineRange> markedRegions(const NormalizeOptions& settings, uint8_t language,
                                     const LanguageRow* row, SourceStream& stream, PlainRuns runs) {
  NormalizeOptions kept = settings;
  kept.ignoreStrings = 0;
  kept.ignoreComments = 0;
  MarkerSink withComments(kept);
  (void)runMachine(kept, language, row, withComments, stream, runs);
  // Rewound whatever was found: the search reads the file again from its start.
  if (!stream.rewind() || withComments.markers.empty())
    return {};
  kept.ignoreComments = 1;
  MarkerSink withoutComments(kept);
  (void)runMachine(kept, language, row, withoutComments, stream, runs);
  if (!stream.rewind())
    return {};
  // Each marker word that is left without comments is taken out once, on its line.
  std::vector<std::pair<int32_t, bool>> inComments;
  std::vector<std::pair<int32_t, bool>>& outside = withoutComments.markers;
  for (const auto& m : withComments.markers) {
    const auto it = std::find(outside.begin(), outside.end(), m);
    if (it != outside.end())
      outside.erase(it);
    else
      inComments.push_back(m);
  }
  return regionsOf(inComments);
}

int32_t normalize(const NormalizeOptions& settings, uint8_t language, BasicRingBuffer& sink,
                  SourceStream& stream, PlainRuns runs) {
  const LanguageRow* const row = languageRow(language);
  // Marked regions are rare: a file that does not hold the marker word goes straight through.
  static constexpr char kMarker[] = "fragmatch:o";
  std::vector<LineRange> off;
  if (stream.holds(kMarker, sizeof kMarker - 1))
    off = markedRegions(settings, language, row, stream, runs);
  if (off.empty() && !wantsLineSteps(settings))
    return runMachine(settings, language, row, sink, stream, runs);
  LineSteps steps(settings, row, sink, std::move(off));
  const int32_t result = runMachine(settings, language, row, steps, stream, runs);
  steps.finish();
  return result;
}

}  // namespace

}  // namespace lex

int32_t lexLineLimit(uint8_t language) {
  return isDesignLanguage(language) ? lex::kBufSize : lex::kLongLimit;
}

int32_t normalizeFile(const NormalizeOptions& settings, uint8_t language, BasicRingBuffer& sink,
                      SourceStream& stream) {
  return lex::normalize(settings, language, sink, stream, PlainRuns::kBest);
}

int32_t normalizeBytes(const NormalizeOptions& settings, uint8_t language, BasicRingBuffer& sink,
                       std::string_view bytes) {
  SourceStream stream;
  stream.openBytes(bytes);
  return normalizeFile(settings, language, sink, stream);
}

int32_t normalizeFileWith(PlainRuns runs, const NormalizeOptions& settings, uint8_t language,
                          BasicRingBuffer& sink, SourceStream& stream) {
  return lex::normalize(settings, language, sink, stream, runs);
}
