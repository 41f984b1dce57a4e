// The token rules of the design's six languages (and of the rows that keep them): a two-byte
// opener is found when its second byte meets the first as the pending token, a string has no
// escapes and ends at its line break, and the byte after a skipped comment or string goes straight
// to the class logic without being looked at as an opener again.
#pragma once

#include <cstring>

#include "config/languages.h"
#include "engine/normalize/byte_classes.h"
#include "engine/normalize/lex_cursor.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lex {

inline bool hasForm(const LanguageRow* row, uint8_t kind, const char* open) {
  if (row == nullptr)
    return false;
  for (const LexForm* f = row->forms; f->kind != kFormEnd; ++f) {
    if (f->kind == kind && std::strcmp(f->open, open) == 0)
      return true;
  }
  return false;
}

// Skips to the byte `stop` (-1: none) or to a class below `minClass`. `replacement` (-1: none)
// stands for the skipped text when the stop byte is found.
[[gnu::always_inline]] inline void skipTo(Cursor& c, int stop, int minClass, int replacement) {
  for (;;) {
#if defined(__SSE2__)
    // Blocks holding neither the stop byte (never a letter, so folding does not change it) nor a
    // byte that ends the skip; with minClass kWhite that is a binary byte or a line break, so no
    // line break is passed over here.
    if (minClass == kWhite) {
      const __m128i stopByte = _mm_set1_epi8(static_cast<char>(stop));
      while (c.end - c.next >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.next));
        __m128i m = lineEndBytes(v);
        if (stop >= 0)
          m = _mm_or_si128(m, _mm_cmpeq_epi8(v, stopByte));
        const int bits = maskOf(m);
        if (bits != 0) {
          c.next += __builtin_ctz(static_cast<unsigned>(bits));
          break;
        }
        c.next += 16;
      }
    }
#endif
    // Passes over the buffered bytes that neither stop the skip nor end it, counting their line
    // breaks; read() then takes the next byte as before.
    while (c.next != c.end) {
      const unsigned e = c.table[*c.next + 1u];
      const int k = static_cast<int>(e >> 8);
      if (static_cast<int>(e & 0xFFu) == stop || k < minClass)
        break;
      ++c.next;
      if (k == kLineBreak) {
        ++c.lineCounter;
        c.nextLineStartPos = c.stream.positionAt(c.next);
      }
    }
    c.read();
    if (c.byte == stop && c.k != kEnd)
      break;
    if (c.k < minClass)
      return;
  }
  if (replacement >= 0) {
    c.byte = replacement;
    c.k = classOf(replacement);
  } else {
    c.read();
  }
}

// Skips a block comment up to the pair (x, y); the opener's asterisk counts as the byte before.
// It stands for a space, or for a line break when it spans lines.
[[gnu::always_inline]] inline void skipBlock(Cursor& c, int x, int y) {
  int replacement = ' ';
  int prev = '*';
  for (;;) {
#if defined(__SSE2__)
    // Blocks with no binary byte, line break or closing byte y: none of their bytes can close
    // the comment. The closer's first byte x is never a letter, so the last byte passed over
    // stands for itself as prev.
    {
      const __m128i closer = _mm_set1_epi8(static_cast<char>(y));
      bool passed = false;
      while (c.end - c.next >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.next));
        const int bits = maskOf(_mm_or_si128(lineEndBytes(v), _mm_cmpeq_epi8(v, closer)));
        if (bits != 0) {
          const int n = __builtin_ctz(static_cast<unsigned>(bits));
          if (n > 0) {
            c.next += n;
            passed = true;
          }
          break;
        }
        c.next += 16;
        passed = true;
      }
      if (passed)
        prev = c.next[-1];
    }
#endif
    // Passes over the buffered bytes that cannot close the comment or end the input, as the
    // loop below would, up to a line break, after which the blocks above go on; at the end of
    // the buffer, reads the next byte as before.
    bool passedLineBreak = false;
    while (c.next != c.end) {
      const unsigned e = c.table[*c.next + 1u];
      const int k = static_cast<int>(e >> 8);
      const int b = static_cast<int>(e & 0xFFu);
      if (k <= kBinary || (prev == x && b == y))
        break;
      ++c.next;
      prev = b;
      if (k == kLineBreak) {
        replacement = '\n';
        ++c.lineCounter;
        c.nextLineStartPos = c.stream.positionAt(c.next);
        passedLineBreak = true;
        break;
      }
    }
    if (passedLineBreak)
      continue;
    c.read();
    if (c.k == kLineBreak)
      replacement = '\n';
    if (prev == x && c.byte == y && c.k != kEnd)
      break;
    if (c.k <= kBinary)
      return;
    prev = c.byte;
  }
  c.byte = replacement;
  c.k = classOf(replacement);
}

// The openers a file's token rules know, from its row and the switches: a language of the
// design's token rules has a switch per opener it knows; an identifier no row holds has none.
struct DesignRules {
  DesignRules(const LanguageRow* row, bool comments, bool strings)
      : slashStar(comments && hasForm(row, kFormComment, "/*")),
        doubleSlash(comments && hasForm(row, kFormComment, "//")),
        braceParenStar(comments && hasForm(row, kFormComment, "{")),
        quoteComments(comments && hasForm(row, kFormComment, "'")),
        doubleQuoted(strings && hasForm(row, kFormString, "\"")),
        singleQuoted(strings && hasForm(row, kFormString, "'")) {}

  // Step 2, opener dispatch, for the delimiter that is current; `pending` is the pending token,
  // `tokLen` its length. True when a comment or string was skipped: whatever the skip leaves
  // current goes straight to the class logic, and the rest of its line may be plain.
  [[gnu::always_inline]] bool dispatch(Cursor& c, const char* pending, int& tokLen) const {
    const bool afterSlash = tokLen == 1 && pending[0] == '/';
    switch (c.byte) {
      case '"':
        if (doubleQuoted) {
          skipTo(c, '"', kWhite, -1);
          return true;
        }
        break;
      case '\'':
        if (singleQuoted) {
          skipTo(c, '\'', kWhite, -1);
          return true;
        }
        if (quoteComments) {
          skipTo(c, -1, kWhite, -1);
          return true;
        }
        break;
      case '/':
        if (doubleSlash && afterSlash) {
          tokLen = 0;  // p and q stay
          skipTo(c, -1, kWhite, -1);
          return true;
        }
        break;
      case '*':
        if (slashStar && afterSlash) {
          tokLen = 0;
          skipBlock(c, '*', '/');
          return true;
        }
        if (braceParenStar && tokLen == 1 && pending[0] == '(') {
          tokLen = 0;
          skipBlock(c, '*', ')');
          return true;
        }
        break;
      case '{':
        if (braceParenStar) {
          skipTo(c, '}', kLineBreak, ' ');
          return true;
        }
        break;
      default:
        break;
    }
    return false;
  }

  bool slashStar;
  bool doubleSlash;
  bool braceParenStar;
  bool quoteComments;
  bool doubleQuoted;
  bool singleQuoted;
};

}  // namespace lex
