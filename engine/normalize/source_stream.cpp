#include "engine/normalize/source_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

SourceStream::~SourceStream() {
  close();
  delete[] buf_;
}

void SourceStream::allocateBuffer() {
  // Memory exhaustion is an engine failure like any other: std::bad_alloc reaches the driver.
  if (buf_ == nullptr) {
    buf_ = new unsigned char[kBufferSize + kReadPadding];
    std::memset(buf_ + kBufferSize, 0, kReadPadding);
  }
}

bool SourceStream::open(const std::string& path) {
  close();
  // Look before opening: opening a FIFO would block, opening a device may have side effects.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return false;
  allocateBuffer();
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0)
    return false;
  // The path may have been replaced between the look and the open.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  // Most source files fit in one buffer and are read in one piece; only longer ones are worth a
  // word to the kernel's read-ahead.
#ifdef POSIX_FADV_SEQUENTIAL
  if (st.st_size > static_cast<off_t>(kBufferSize))
    (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
  fd_ = fd;
  size_ = static_cast<int64_t>(st.st_size);
  pos_ = 0;
  len_ = 0;
  base_ = 0;
  atEnd_ = false;
  return true;
}

void SourceStream::openBytes(std::string_view bytes) {
  close();
  allocateBuffer();
  inMemory_ = true;
  bytes_ = bytes;
  size_ = static_cast<int64_t>(bytes.size());
}

void SourceStream::close() {
  if (fd_ >= 0)
    ::close(fd_);
  fd_ = -1;
  inMemory_ = false;
  bytes_ = {};
  bytesRead_ = 0;
  size_ = 0;
  pos_ = 0;
  len_ = 0;
  base_ = 0;
  atEnd_ = false;
}

int SourceStream::refill() {
  if (!load())
    return kEnd;
  return buf_[pos_++];
}

SourceStream::Span SourceStream::fill() {
  pos_ = len_;
  if (!load())
    return {buf_, buf_};
  return {buf_, buf_ + len_};
}

SourceStream::Span SourceStream::extend(const unsigned char* next) {
  if (buf_ == nullptr)
    return {next, next};
  ++generation_;
  const unsigned char* from = next > buf_ ? next - 1 : next;
  const size_t keep = static_cast<size_t>(buf_ + len_ - from);
  const size_t dropped = static_cast<size_t>(from - buf_);
  if (dropped > 0) {
    std::memmove(buf_, from, keep);
    base_ += static_cast<int64_t>(dropped);
  }
  len_ = keep;
  pos_ = static_cast<size_t>(next - from);
  while (!atEnd_ && isOpen() && len_ < kBufferSize) {
    const ssize_t n = readSome(buf_ + len_, kBufferSize - len_);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      atEnd_ = true;
      break;
    }
    len_ += static_cast<size_t>(n);
    noteShortRead(static_cast<size_t>(n), kBufferSize - (len_ - static_cast<size_t>(n)));
    break;
  }
  return {buf_ + pos_, buf_ + len_};
}

bool SourceStream::load() {
  // Called only when the buffer is used up; position() stays right across the load.
  ++generation_;
  base_ += static_cast<int64_t>(len_);
  pos_ = 0;
  len_ = 0;
  if (atEnd_ || !isOpen())
    return false;
  ssize_t n;
  do {
    n = readSome(buf_, kBufferSize);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    // End of file, or a read error, which counts as the end of input.
    atEnd_ = true;
    return false;
  }
  len_ = static_cast<size_t>(n);
  noteShortRead(static_cast<size_t>(n), kBufferSize);
  return true;
}

void SourceStream::noteShortRead(size_t got, size_t asked) {
  // A regular file gives fewer bytes than asked only at its end. Once the size the file had when
  // it was opened is read, a short read is taken as that end, which spares the read that would
  // only return 0. A file that grew meanwhile gives more than that size and is read on.
  // A size of 0 says nothing (files the kernel makes up as they are read show 0).
  if (got < asked && size_ > 0 && base_ + static_cast<int64_t>(len_) >= size_)
    atEnd_ = true;
}

bool SourceStream::holds(const char* needle, size_t length) {
  if (!isOpen() || base_ != 0 || pos_ != 0 || length == 0)
    return false;
  if (len_ == 0 && !load())
    return false;
  if (::memmem(buf_, len_, needle, length) != nullptr)
    return true;
  if (atEnd_)
    return false;
  // The rest of the file, in pieces that overlap by the needle's length less one.
  std::vector<unsigned char> piece(kBufferSize);
  size_t kept = std::min(len_, length - 1);
  std::memcpy(piece.data(), buf_ + len_ - kept, kept);
  int64_t at = static_cast<int64_t>(len_);
  for (;;) {
    const ssize_t n = readSomeAt(piece.data() + kept, piece.size() - kept, at);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    const size_t have = kept + static_cast<size_t>(n);
    if (::memmem(piece.data(), have, needle, length) != nullptr)
      return true;
    at += n;
    kept = std::min(have, length - 1);
    std::memmove(piece.data(), piece.data() + have - kept, kept);
  }
}

bool SourceStream::rewind() {
  if (inMemory_)
    bytesRead_ = 0;
  else if (fd_ < 0 || ::lseek(fd_, 0, SEEK_SET) != 0)
    return false;
  ++generation_;
  pos_ = 0;
  len_ = 0;
  base_ = 0;
  atEnd_ = false;
  return true;
}

ssize_t SourceStream::readSome(unsigned char* to, size_t n) {
  if (!inMemory_)
    return ::read(fd_, to, n);
  const ssize_t got = readSomeAt(to, n, static_cast<int64_t>(bytesRead_));
  bytesRead_ += static_cast<size_t>(got);
  return got;
}

ssize_t SourceStream::readSomeAt(unsigned char* to, size_t n, int64_t at) const {
  if (!inMemory_)
    return ::pread(fd_, to, n, at);
  const size_t from = std::min(static_cast<size_t>(at), bytes_.size());
  const size_t count = std::min(n, bytes_.size() - from);
  if (count > 0)
    std::memcpy(to, bytes_.data() + from, count);
  return static_cast<ssize_t>(count);
}
