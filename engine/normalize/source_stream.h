// A file read sequentially through a large buffer, one byte at a time, with no locking or
// allocation per byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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
  void close();
  bool isOpen() const { return fd_ >= 0; }

  // The next byte (0 to 255), or kEnd at the end of the file or after a read error.
  int get() {
    if (pos_ < len_) return buf_[pos_++];
    return refill();
  }
  // Byte offset of the next byte get() returns.
  int64_t position() const { return base_ + static_cast<int64_t>(pos_); }

 private:
  int refill();

  static constexpr size_t kBufferSize = 1 << 16;
  int fd_ = -1;
  unsigned char* buf_ = nullptr;
  size_t pos_ = 0;
  size_t len_ = 0;
  int64_t base_ = 0;  // file offset of buf_[0]
  bool atEnd_ = false;
};
