// A file read sequentially through a large buffer, one byte at a time, with no locking or
// allocation per byte.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class SourceStream {
 public:
  static constexpr int kEnd = -1;

  SourceStream() = default;
  ~SourceStream();
  SourceStream(const SourceStream&) = delete;
  SourceStream& operator=(const SourceStream&) = delete;

  // Opens a regular file for reading. False when it cannot be opened or is not a regular file
  // (a FIFO, socket or device is never opened: a FIFO would block forever).
  bool open(const std::string& path);
  // Reads `bytes` as the content of a file, through the same buffer and in the same pieces as a
  // file of those bytes would be read, so that a reader meets its piece boundaries at the same
  // places. The bytes must outlive the reading.
  void openBytes(std::string_view bytes);
  void close();
  bool isOpen() const { return fd_ >= 0 || inMemory_; }

  // The next byte (0 to 255), or kEnd at the end of the file or after a read error.
  int get() {
    if (pos_ < len_)
      return buf_[pos_++];
    return refill();
  }
  // Byte offset of the next byte get() returns.
  int64_t position() const { return base_ + static_cast<int64_t>(pos_); }

  // Bulk reading, for a loop that reads every byte of a file and keeps its read position in
  // registers (the stream's own fields would be reloaded and stored for every byte). unread()
  // gives the buffered bytes not yet read; the loop reads them itself, then calls fill() for the
  // next piece of the file, which also marks the whole current piece as read (an empty span: the
  // end of input, or a read error). setNext() hands the loop's position back to the stream.
  struct Span {
    const unsigned char* next;
    const unsigned char* end;
  };
  Span unread() const { return {buf_ + pos_, buf_ + len_}; }
  Span fill();
  // Keeps the unread bytes from `next` on (and the byte before it) and reads more of the file
  // behind them, so that a loop can look further ahead than its span reaches. The span returned
  // begins at the byte `next` pointed to; positions stay right.
  Span extend(const unsigned char* next);
  void setNext(const unsigned char* next) { pos_ = static_cast<size_t>(next - buf_); }
  // Whether the file holds `needle` anywhere, before any byte is read: the first piece is read into
  // the buffer (and read from there later), the rest is looked through without moving the read
  // position. False when something was read already.
  bool holds(const char* needle, size_t length);
  // Reads the file again from its start; false when it is not open.
  bool rewind();
  // The bytes read into the buffer at a time.
  static constexpr size_t kBufferSize = 1 << 16;
  // Bytes past the end of a span that may be read (their values mean nothing), so that a loop
  // can load a whole block of 16 bytes where fewer are left.
  static constexpr size_t kReadPadding = 64;
  // Counts the times the buffer's bytes were replaced or moved (fill, extend): what a loop learnt
  // about the bytes at an address holds while the count stays.
  uint32_t generation() const { return generation_; }
  // The offset of a byte of the current span (or of its end).
  int64_t positionAt(const unsigned char* at) const {
    return base_ + static_cast<int64_t>(at - buf_);
  }

 private:
  int refill();
  // Makes the next piece of the file the buffer's content, none of it read; false at the end.
  bool load();
  // Marks the end of input after a read of `got` bytes of the `asked` when that is the end.
  void noteShortRead(size_t got, size_t asked);
  // Reads up to `n` bytes of the source from its read position into `to`, as read(2) does on the
  // file; pread(2) likewise, at offset `at`.
  ssize_t readSome(unsigned char* to, size_t n);
  ssize_t readSomeAt(unsigned char* to, size_t n, int64_t at) const;
  void allocateBuffer();

  int fd_ = -1;
  unsigned char* buf_ = nullptr;
  size_t pos_ = 0;
  size_t len_ = 0;
  int64_t base_ = 0;  // file offset of buf_[0]
  int64_t size_ = 0;  // the file's size when it was opened
  bool atEnd_ = false;
  uint32_t generation_ = 0;
  // openBytes: the bytes read in place of a file, and the offset of the next one to read.
  bool inMemory_ = false;
  std::string_view bytes_;
  size_t bytesRead_ = 0;
};
