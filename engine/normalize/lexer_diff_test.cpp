// The lexer against the plain byte-at-a-time lexer it was derived from, kept here as the
// reference: the block-wise passes over runs, comments and strings must change nothing, neither a
// line, nor where it began, nor the result.
#include "engine/normalize/lexer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "config/languages.h"
#include "engine/detect/ring_buffer.h"
#include "engine/normalize/source_stream.h"
#include "tests/test_support.h"

namespace reference {
namespace {

// Character classes. The codes are ordered: the skips compare them.
enum : int {
  kEnd = 0,
  kBinary = 1,
  kLineBreak = 2,
  kWhite = 3,
  kDelimiter = 4,
  kWord = 5,
};

// Length of the token and line buffers; a token or line never reaches it.
constexpr int kBufSize = 3200;

constexpr int classOf(int byte) {
  if (byte <= 0x08)
    return kBinary;
  if (byte == 0x0A)
    return kLineBreak;
  if (byte <= 0x20)
    return kWhite;
  if ((byte >= 0x21 && byte <= 0x23) || (byte >= 0x25 && byte <= 0x2F) ||
      (byte >= 0x3A && byte <= 0x40) || (byte >= 0x5B && byte <= 0x5E) ||
      (byte >= 0x7B && byte <= 0x7E))
    return kDelimiter;
  return kWord;
}

// One lookup per byte gives both the class (high byte) and the byte as the line takes it (low
// byte: upper-cased when folding case). Entry 0 stands for the end of input, entry b + 1 for the
// byte b.
using Table = std::array<uint16_t, 257>;

constexpr Table makeTable(bool foldCase) {
  Table t{};
  t[0] = static_cast<uint16_t>(kEnd << 8);
  for (int b = 0; b < 256; ++b) {
    int out = b;
    if (foldCase && b >= 'a' && b <= 'z')
      out = b - 'a' + 'A';
    t[b + 1] = static_cast<uint16_t>(classOf(b) << 8 | out);
  }
  return t;
}

constexpr Table kPlainTable = makeTable(false);
constexpr Table kFoldTable = makeTable(true);

}  // namespace

int32_t normalizeFileByBytes(const Settings& settings, uint8_t language, BasicRingBuffer& sink,
                             SourceStream& stream) {
  // Lexical switches, fixed for the whole file.
  const bool cFamily = language == kLangCpp || language == kLangJava || language == kLangCSharp;
  const bool comments = settings.ignoreComments != 0;
  const bool strings = settings.ignoreStrings != 0;
  const bool slashStar = comments && cFamily;
  const bool doubleSlash = comments && (cFamily || language == kLangDelphi);
  const bool braceParenStar = comments && language == kLangDelphi;
  const bool quoteComments = comments && language == kLangVb;
  const bool doubleQuoted = strings && (cFamily || language == kLangVb);
  const bool singleQuoted = strings && language == kLangDelphi;
  const bool compress = settings.compressWhiteSpace != 0;
  const uint16_t* const table =
      (language == kLangDelphi || language == kLangVb) ? kFoldTable.data() : kPlainTable.data();

  // The read position, kept in registers: the unread bytes of the stream's buffer.
  SourceStream::Span input = stream.unread();
  const unsigned char* next = input.next;
  const unsigned char* end = input.end;

  // The current byte (as the line takes it) and its class; the classes of the pending token (p)
  // and of the token before it (q).
  int byte = 0;
  int k = kEnd;
  int p = kWhite;
  int q = kDelimiter;

  // Line breaks consumed, and the offset just after the most recent one. Unsigned, so that a file
  // of more than 2^31 lines wraps instead of overflowing.
  uint32_t lineCounter = 0;
  int64_t nextLineStartPos = stream.positionAt(next);
  // Where the line being built began (its own source line, so reports quote the right place), and
  // where the line after the pending line-break token begins: the source line after that break, or
  // the line on which a block comment that stands for the break ended.
  int32_t lineNo = 1;
  int64_t linePos = nextLineStartPos;
  int32_t followNo = 1;
  int64_t followPos = nextLineStartPos;

  // The line, and the pending token right behind it: a token is either appended to the line or
  // dropped, so building it in place saves copying it. Fixed arrays, nothing is allocated per
  // token or line; each part stays below kBufSize.
  char line[2 * kBufSize];
  int lineLen = 0;
  int tokLen = 0;

  // Reads one byte: its table entry gives the byte and its class. A line break moves the
  // counters.
  auto read = [&]() {
    unsigned index;
    if (next != end) [[likely]] {
      index = *next++ + 1u;
    } else {
      input = stream.fill();
      next = input.next;
      end = input.end;
      index = next != end ? *next++ + 1u : 0u;
    }
    const unsigned e = table[index];
    byte = static_cast<int>(e & 0xFFu);
    k = static_cast<int>(e >> 8);
    if (k == kLineBreak) {
      ++lineCounter;
      nextLineStartPos = stream.positionAt(next);
    }
  };

  // Skip to the byte `stop` (-1: none) or to a class below `minClass`. `replacement` (-1: none)
  // stands for the skipped text when the stop byte is found.
  auto skipTo = [&](int stop, int minClass, int replacement) {
    for (;;) {
      // Passes over the buffered bytes that neither stop the skip nor end it, counting their line
      // breaks; read() then takes the next byte as before.
      while (next != end) {
        const unsigned e = table[*next + 1u];
        const int c = static_cast<int>(e >> 8);
        if (static_cast<int>(e & 0xFFu) == stop || c < minClass)
          break;
        ++next;
        if (c == kLineBreak) {
          ++lineCounter;
          nextLineStartPos = stream.positionAt(next);
        }
      }
      read();
      if (byte == stop && k != kEnd)
        break;
      if (k < minClass)
        return;
    }
    if (replacement >= 0) {
      byte = replacement;
      k = classOf(replacement);
    } else {
      read();
    }
  };

  // Skip a block comment up to the pair (x, y); the opener's asterisk counts as the byte before.
  // It stands for a space, or for a line break when it spans lines.
  auto skipBlock = [&](int x, int y) {
    int replacement = ' ';
    int prev = '*';
    for (;;) {
      // Passes over the buffered bytes that cannot close the comment or end the input, as the
      // loop below would, then reads the next byte as before.
      while (next != end) {
        const unsigned e = table[*next + 1u];
        const int c = static_cast<int>(e >> 8);
        const int b = static_cast<int>(e & 0xFFu);
        if (c <= kBinary || (prev == x && b == y))
          break;
        ++next;
        if (c == kLineBreak) {
          replacement = '\n';
          ++lineCounter;
          nextLineStartPos = stream.positionAt(next);
        }
        prev = b;
      }
      read();
      if (k == kLineBreak)
        replacement = '\n';
      if (prev == x && byte == y && k != kEnd)
        break;
      if (k <= kBinary)
        return;
      prev = byte;
    }
    byte = replacement;
    k = classOf(replacement);
  };

  auto tokenIs = [&](char c) { return tokLen == 1 && line[lineLen] == c; };

  int32_t result = 0;
  read();
  for (;;) {
    // Step 1 has read the current byte. The hot path first: a word or white-space byte that
    // extends its token (class logic a). These classes open nothing and are neither binary nor
    // end, so steps 2 and 3 have nothing to do.
    if (k == p && (k == kWord || k == kWhite)) {
      if (tokLen + 1 >= kBufSize) {
        result = kLexLongToken;
        break;
      }
      line[lineLen + tokLen++] = static_cast<char>(byte);
      // The rest of the run straight from the buffer; a byte that would make the token too long
      // is left to read() and the test above.
      while (next != end && tokLen + 1 < kBufSize) {
        const unsigned e = table[*next + 1u];
        if (static_cast<int>(e >> 8) != k)
          break;
        line[lineLen + tokLen++] = static_cast<char>(e & 0xFFu);
        ++next;
      }
      read();
      continue;
    }

    if (k == kDelimiter) {
      // Step 2, opener dispatch. Whatever a skip leaves current goes straight to the class logic.
      switch (byte) {
        case '"':
          if (doubleQuoted)
            skipTo('"', kWhite, -1);
          break;
        case '\'':
          if (singleQuoted) {
            skipTo('\'', kWhite, -1);
          } else if (quoteComments) {
            skipTo(-1, kWhite, -1);
          }
          break;
        case '/':
          if (doubleSlash && tokenIs('/')) {
            tokLen = 0;  // p and q stay
            skipTo(-1, kWhite, -1);
          }
          break;
        case '*':
          if (slashStar && tokenIs('/')) {
            tokLen = 0;
            skipBlock('*', '/');
          } else if (braceParenStar && tokenIs('(')) {
            tokLen = 0;
            skipBlock('*', ')');
          }
          break;
        case '{':
          if (braceParenStar)
            skipTo('}', kLineBreak, ' ');
          break;
        default:
          break;
      }
    } else if (k == kBinary) {
      // Step 3.
      result = kLexBinaryByte;
      break;
    } else if (k == kEnd) {
      // Step 3, end of input: the pending token completes the line, unless it is white space, a
      // line break, a binary byte or the end. An empty file emits nothing.
      if (tokLen != 0) {
        if (p == kWord || p == kDelimiter) {
          if (lineLen + tokLen >= kBufSize) {
            result = kLexLongLineToken;
            break;
          }
          lineLen += tokLen;
        }
        sink.addLine(lineNo, linePos, lineLen, line);
      }
      break;
    }

    // Step 4, class logic.
    if (k == p && k != kDelimiter && k != kLineBreak) {
      // a: the byte extends the pending token (a binary byte or the end left by a skip).
      if (tokLen + 1 >= kBufSize) {
        result = kLexLongToken;
        break;
      }
      line[lineLen + tokLen++] = static_cast<char>(byte);
      read();
      continue;
    }
    if (p == kWhite && compress) {
      // b: the pending white space is dropped; one space separates two tokens that need it.
      if (q != kDelimiter && q != kLineBreak && k != kDelimiter && k != kLineBreak) {
        if (lineLen + 1 >= kBufSize) {
          result = kLexLongLineSpace;
          break;
        }
        line[lineLen++] = ' ';
      }
    } else if (tokLen != 0) {
      // c: the pending token is flushed: a line break emits the line, other tokens join it.
      if (p == kLineBreak) {
        sink.addLine(lineNo, linePos, lineLen, line);
        lineLen = 0;
        lineNo = followNo;
        linePos = followPos;
      } else {
        if (lineLen + tokLen >= kBufSize) {
          result = kLexLongLineToken;
          break;
        }
        lineLen += tokLen;
      }
    }
    // The current byte starts the new pending token.
    line[lineLen] = static_cast<char>(byte);
    tokLen = 1;
    if (k == kLineBreak) {
      followNo = static_cast<int32_t>(lineCounter + 1u);
      followPos = nextLineStartPos;
    }
    q = p;
    p = k;
    read();
  }

  // The stream stays open, positioned after the last byte read. (An exception from the sink
  // leaves its position behind; the caller then only closes it.)
  stream.setNext(next);
  return result;
}
}  // namespace reference

namespace {

struct Line {
  int32_t no;
  int64_t pos;
  std::string text;
  bool operator==(const Line&) const = default;
};

class CaptureSink : public BasicRingBuffer {
 public:
  explicit CaptureSink(const Settings& settings) : BasicRingBuffer(settings) {}
  void addLine(int32_t lineNo, int64_t filePos, int32_t length, const char* text) override {
    lines.push_back({lineNo, filePos, std::string(text, static_cast<size_t>(length))});
  }
  std::vector<Line> lines;
};

class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint32_t below(uint32_t n) {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>((state_ >> 33) % n);
  }

 private:
  uint64_t state_;
};

// Source-like bytes: words, white space and line breaks, openers and closers of every language,
// now and then a binary or high byte, and long runs of one byte so that blocks are passed whole.
std::string randomSource(Random& random) {
  static const std::string kPieces[] = {
      "int",  "x",    "Foo_Bar$9", "  ", "\t", "\n", "\r\n", " ", "/",        "*", "/*",   "*/",
      "//",   "\"",   "'",         "{",  "}",  "(*", "*)",   "(", ")",        ";", "\\",   "\xE4",
      "\x7F", "\x01", "\x0B",      "a",  "Z",  "_",  "`",    "9", "\x20\x0A", "=", "\"\n", "#"};
  const uint32_t pieces = 1 + random.below(random.below(8) == 0 ? 2000 : 200);
  std::string s;
  for (uint32_t i = 0; i < pieces; ++i) {
    if (random.below(10) == 0) {
      static const char kRunBytes[] = {'a', 'Q', '7', ' ', '\t', '*', '/', '"', '\n', '-', '\xC3'};
      const uint32_t len = random.below(random.below(20) == 0 ? 3300 : 60);
      s.append(len, kRunBytes[random.below(sizeof kRunBytes)]);
    } else {
      s += kPieces[random.below(sizeof kPieces / sizeof kPieces[0])];
    }
  }
  return s;
}

// Source-like bytes as above, with the openers, closers and string prefixes of every row.
std::string randomSourceOfEveryRow(Random& random) {
  static const std::vector<std::string> pieces = [] {
    std::vector<std::string> p = {"int", "x", "Foo_Bar$9", "  ",  "\t",   "\n",   "\r\n", " ",
                                  "(",   ")", ";",         "\\",  "\xE4", "\x01", "a",    "9",
                                  "=",   "$", "\n=",       "\n#", "r",    "b",    "f",    "x'"};
    for (const LanguageRow* row = languageTable; row->id != kLangNone; ++row) {
      for (const LexForm* f = row->forms; f->kind != kFormEnd; ++f) {
        p.emplace_back(f->open);
        if (*f->close != '\0')
          p.emplace_back(f->close);
      }
    }
    p.insert(p.end(), {"##", "==", "[[", "]]", "\"\"\"", "'''", "@\"", "<!--", "-->"});
    return p;
  }();
  const uint32_t count = 1 + random.below(random.below(8) == 0 ? 2000 : 200);
  std::string s;
  for (uint32_t i = 0; i < count; ++i) {
    if (random.below(12) == 0)
      s.append(random.below(random.below(20) == 0 ? 3300 : 70), "a \t*/-\n"[random.below(8)]);
    else
      s += pieces[random.below(static_cast<uint32_t>(pieces.size()))];
  }
  return s;
}

// Source-like bytes around the parts of the rows (regular expressions, quote-like operators,
// here-documents, strings that hold code): their openers among the neighbours that decide whether
// they open, a name before them, a delimiter after.
std::string randomSourceAroundParts(Random& random) {
  static const std::string kPieces[] = {
      "q",     "qq",       "qw",       "m",         "s",       "tr",       "y",       "t",
      "my",    "x",        "is",       "(",         ")",       "{",        "}",       "[",
      "]",     "<",        ">",        "/",         "|",       ",",        ";",       "=",
      "=>",    "->",       "-",        "::",        "$",       "@",        "%",       "%w",
      "\\",    "'",        "\"",       "`",         "#",       "#{",       "${",      "$(",
      "  ",    " ",        "\t",       "\n",        "\n",      "<<EOF",    "\nEOF\n", "<<'E'",
      "\nE\n", "\n=pod\n", "\n=cut\n", "split",     "return",  "if",       "\xE4",    "\x01",
      "9",     "*",        "?",        ":",         "<style>", "</style>", "<Script", "</script>",
      "<span", "<sub",     "<s",       "<!-- x -->"};
  const uint32_t count = 1 + random.below(random.below(8) == 0 ? 1500 : 150);
  std::string s;
  for (uint32_t i = 0; i < count; ++i) {
    if (random.below(15) == 0)
      s.append(random.below(random.below(20) == 0 ? 3300 : 80), "a \t*/-\nqsy"[random.below(11)]);
    else
      s += kPieces[random.below(sizeof kPieces / sizeof kPieces[0])];
  }
  return s;
}

// Now and then the source is moved behind plain lines so that the end of the stream's first
// buffer falls in its first bytes: the lexers then meet runs, openers and forms cut by a refill.
std::string sometimesAcrossARefill(Random& random, std::string source) {
  if (random.below(16) != 0)
    return source;
  std::string filler;
  const size_t size = SourceStream::kBufferSize - random.below(256);
  while (filler.size() < size)
    filler += "int x\n";
  filler.resize(size);
  return filler + source;
}

enum class Lexer { kByBytes, kByTokens, kBaseline, kShipped };

std::vector<Line> lex(Lexer lexer, const Settings& settings, uint8_t language,
                      const std::string& path, int32_t& result) {
  CaptureSink sink(settings);
  SourceStream stream;
  EXPECT_TRUE(stream.open(path));
  switch (lexer) {
    case Lexer::kByBytes:
      result = reference::normalizeFileByBytes(settings, language, sink, stream);
      break;
    case Lexer::kByTokens:
      result = normalizeFileWith(PlainRuns::kNone, settings, language, sink, stream);
      break;
    case Lexer::kBaseline:
      result = normalizeFileWith(PlainRuns::kBaseline, settings, language, sink, stream);
      break;
    case Lexer::kShipped:
      result = normalizeFile(settings, language, sink, stream);
      break;
  }
  return sink.lines;
}

// The first line that differs, shown whole, with what the round read.
void expectSameLines(const std::vector<Line>& expected, const std::vector<Line>& got, int round,
                     uint8_t language, const Settings& settings, const std::string& source) {
  size_t i = 0;
  while (i < got.size() && i < expected.size() && got[i] == expected[i])
    ++i;
  if (i == got.size() && i == expected.size())
    return;
  auto show = [](const std::vector<Line>& lines, size_t at) {
    return at < lines.size() ? std::to_string(lines[at].no) + "@" + std::to_string(lines[at].pos) +
                                   " [" + lines[at].text + "]"
                             : std::string("(none)");
  };
  ADD_FAILURE() << "round " << round << ", language " << int{language} << ", comments "
                << int{settings.ignoreComments} << ", strings " << int{settings.ignoreStrings}
                << ", compress " << int{settings.compressWhiteSpace} << ", line " << i
                << "\n expected " << show(expected, i) << "\n got      " << show(got, i)
                << "\n source [" << source << "]";
}

void writeFile(const std::string& path, const std::string& source) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(source.data(), 1, source.size(), f), source.size());
  std::fclose(f);
}

// The rows with a form for which `wanted` holds.
template <typename Wanted>
std::vector<uint8_t> rowsWithAForm(Wanted wanted) {
  std::vector<uint8_t> rows;
  for (const LanguageRow* row = languageTable; row->id != kLangNone; ++row) {
    for (const LexForm* f = row->forms; f != nullptr && f->kind != kFormEnd; ++f) {
      if (wanted(*f)) {
        rows.push_back(row->id);
        break;
      }
    }
  }
  return rows;
}

// Lexes the file at `path` with random switches, in a random one of `languages`, by tokens and by
// both ways of taking plain runs (the one of every processor, and this processor's best), and
// expects the same lines of all three; `shown` is what a failure prints of the source.
void expectPlainRunsAgree(Random& random, const std::vector<uint8_t>& languages,
                          const std::string& path, int round, const std::string& shown) {
  Settings settings;
  settings.ignoreComments = random.below(4) != 0;
  settings.ignoreStrings = random.below(4) != 0;
  settings.compressWhiteSpace = random.below(3) != 0;
  const uint8_t language = languages[random.below(static_cast<uint32_t>(languages.size()))];
  int32_t expectedResult = 0;
  const std::vector<Line> expected =
      lex(Lexer::kByTokens, settings, language, path, expectedResult);
  for (const Lexer lexer : {Lexer::kBaseline, Lexer::kShipped}) {
    int32_t gotResult = 0;
    const std::vector<Line> got = lex(lexer, settings, language, path, gotResult);
    ASSERT_EQ(gotResult, expectedResult) << "round " << round << ", language " << int{language};
    expectSameLines(expected, got, round, language, settings, shown);
  }
}

// `rounds` rounds of expectPlainRunsAgree on a source that `makeSource` draws, sometimes cut where
// a buffer is refilled.
template <typename MakeSource>
void plainRunRounds(const std::vector<uint8_t>& languages, uint32_t seed, int rounds,
                    const MakeSource& makeSource) {
  const testing_support::TempDir dir;
  const std::string path = dir.path() + "f";
  Random random(seed);
  for (int round = 0; round < rounds && !::testing::Test::HasFailure(); ++round) {
    const std::string source = sometimesAcrossARefill(random, makeSource(random));
    writeFile(path, source);
    expectPlainRunsAgree(random, languages, path, round, source);
  }
}

TEST(LexerDifferentialTest, SameLinesAsTheByteAtATimeLexer) {
  const testing_support::TempDir dir;
  const std::string path = dir.path() + "f";
  Random random(20261216);
  for (int round = 0; round < 4000 && !::testing::Test::HasFailure(); ++round) {
    const std::string source = sometimesAcrossARefill(random, randomSource(random));
    writeFile(path, source);
    Settings settings;
    settings.ignoreComments = random.below(4) != 0;
    settings.ignoreStrings = random.below(4) != 0;
    settings.compressWhiteSpace = random.below(2) != 0;
    const auto language = static_cast<uint8_t>(kLangCpp + random.below(kLangText - kLangCpp + 1));
    int32_t expectedResult = 0;
    int32_t gotResult = 0;
    const std::vector<Line> expected =
        lex(Lexer::kByBytes, settings, language, path, expectedResult);
    const std::vector<Line> got = lex(Lexer::kShipped, settings, language, path, gotResult);
    ASSERT_EQ(gotResult, expectedResult) << "round " << round;
    expectSameLines(expected, got, round, language, settings, source);
  }
}

// Every row, the design's and the listed forms: the runs taken whole from their masks give the
// token machine's own lines, around every opener, prefix and closer any row knows.
TEST(LexerDifferentialTest, PlainRunsGiveTheTokenMachinesLines) {
  std::vector<uint8_t> languages;
  for (const LanguageRow* row = languageTable; row->id != kLangNone; ++row)
    languages.push_back(row->id);
  plainRunRounds(languages, 20261217, 6000, randomSourceOfEveryRow);
}

// The rows with parts, on sources dense with them: the plain runs stop where a part may open and
// give the token machine's lines.
TEST(LexerDifferentialTest, PlainRunsAroundPartsGiveTheTokenMachinesLines) {
  const std::vector<uint8_t> languages =
      rowsWithAForm([](const LexForm& f) { return (f.flags & kFormPart) != 0; });
  ASSERT_FALSE(languages.empty());
  plainRunRounds(languages, 20261218, 3000, randomSourceAroundParts);
}

// The rows with a one-byte comment to the line's end (assembly's ;, INI's ; and # where a word may
// begin) or a one-byte text (SQL's "quoted identifier"), which the runs pass without the forms:
// the token machine's lines, whatever stands before the byte, whether it opens or not, and
// whatever the switches keep.
TEST(LexerDifferentialTest, PlainRunsPassOneByteFormsAsTheTokenMachine) {
  const std::vector<uint8_t> languages = rowsWithAForm([](const LexForm& f) {
    return f.open[1] == '\0' &&
           (f.kind == kFormText || (f.kind == kFormComment && f.close[0] == '\0'));
  });
  ASSERT_FALSE(languages.empty());
  plainRunRounds(languages, 20261219, 1000, randomSourceOfEveryRow);
}

// Here-documents too long to measure, whose lines are followed as they are read, and short ones:
// the plain runs take their lines, and stop only where the word may end them, with the token
// machine's lines.
TEST(LexerDifferentialTest, PlainRunsInLongHereDocumentsGiveTheTokenMachinesLines) {
  const testing_support::TempDir dir;
  const std::string path = dir.path() + "f";
  const std::vector<uint8_t> languages =
      rowsWithAForm([](const LexForm& f) { return (f.flags & kFormPart) == kPartHereDoc; });
  ASSERT_FALSE(languages.empty());
  static const std::string kOpeners[] = {"cat <<EOF\n", "x = <<-EOF\n",  "y(<<~EOF) # c\n",
                                         "1<<EOF;\n",   "<<'EOF' \"q\n", "a <<EOF /* b\n"};
  // Lines of a body: plain ones, ones that begin like the word, comment and string openers, back
  // quotes, and the word itself, alone or indented.
  static const std::string kLines[] = {"plain words, (here) = 1;\n",
                                       "  a\tb  c\n",
                                       "\n",
                                       "   \n",
                                       "E\n",
                                       "EOFX\n",
                                       "EOF x\n",
                                       "# c\n",
                                       "\"quote\n",
                                       "'q\n",
                                       "`tick` x`y`\n",
                                       "see `gem x` here\n",
                                       "/* c */ d\n",
                                       "<<EOF\n",
                                       "$(x \"y\")\n",
                                       "q{a}\n",
                                       "\xE4\xB8\x80 w\n",
                                       "  EOF\n",
                                       "\tEOF\n",
                                       "EOF\r\n",
                                       "EOF\n"};
  constexpr size_t kQuiet = sizeof kLines / sizeof kLines[0] - 4;  // lines that never end it
  Random random(20261219);
  for (int round = 0; round < 120 && !::testing::Test::HasFailure(); ++round) {
    std::string source = randomSourceAroundParts(random);
    source += "\n" + kOpeners[random.below(sizeof kOpeners / sizeof kOpeners[0])];
    const size_t bodyFrom = source.size();
    // Every other round a short body, measured whole, whose lines the runs pass as quiet.
    const size_t bodyLength = round % 2 == 0 ? random.below(400) : kFormPartReach + 1;
    while (source.size() - bodyFrom < bodyLength)
      source += kLines[random.below(kQuiet)];
    if (round % 2 == 0)
      source += "EOF\n";
    for (uint32_t n = random.below(400); n > 0; --n)
      source += kLines[random.below(sizeof kLines / sizeof kLines[0])];
    source += randomSourceAroundParts(random);
    writeFile(path, source);
    expectPlainRunsAgree(random, languages, path, round, source.substr(0, 2000));
  }
}

}  // namespace
