// The source reader: one file in, normalized lines out.
#pragma once

#include <cstdint>
#include <string_view>

#include "config/settings.h"

class BasicRingBuffer;
class SourceStream;

// Results of normalizeFile other than 0 (the whole file was read): the file is not text.
enum : int32_t {
  kLexBinaryByte = -1,     // a byte 0x00 to 0x08
  kLexLongToken = -2,      // a token reached the line limit
  kLexLongLineSpace = -3,  // the line reached the line limit by adding a space
  kLexLongLineToken = -4,  // the line would reach the line limit by adding a token
};

// The length that no token or normalized line of `language` reaches: 3,200 bytes for the six
// design languages, whose reports keep that limit; 1 MiB + 1 for the others, so that a minified
// script or a generated table is read whole.
int32_t lexLineLimit(uint8_t language);

// Reads `stream` to its end and hands each normalized line to `sink`, under the lexical rules of
// `language` and the normalisation switches of `settings`. Each line carries the number (from 1)
// and start offset of the source line on which it began. Returns 0 or a negative code above.
int32_t normalizeFile(const NormalizeOptions& settings, uint8_t language, BasicRingBuffer& sink,
                      SourceStream& stream);

// normalizeFile over `bytes` as the whole content of a file: no file is written or read.
int32_t normalizeBytes(const NormalizeOptions& settings, uint8_t language, BasicRingBuffer& sink,
                       std::string_view bytes);

// How normalizeFile takes the runs of a line that hold no opener: not at all (every byte through
// the token machine), with the instructions every processor of the platform has, or with the best
// this processor has (what normalizeFile does). All three give the same lines; the tests and
// benchmarks hold them to each other.
enum class PlainRuns { kNone, kBaseline, kBest };
int32_t normalizeFileWith(PlainRuns runs, const NormalizeOptions& settings, uint8_t language,
                          BasicRingBuffer& sink, SourceStream& stream);
