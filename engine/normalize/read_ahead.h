// Reading files ahead on worker threads while the main thread matches.
//
// The folder walk knows, when it reaches a folder, which of its files it will most likely read
// next. It plans them here; worker threads open, normalize and hash them, each taking the next
// planned file not yet begun, into ring buffers. When the walk then reads a file, it takes the
// worker's result instead of reading the file itself. Everything that depends on the search so far
// (exclusions, file indices, the copy check, matching, counters, cancelling, every Reporter call)
// stays on the main thread and happens exactly when and as it would without the workers, so the
// report is the same for any number of them: a planned file that the walk does not read after all
// (excluded, cancelled) is simply dropped, and a failure of a worker (out of memory) shows only if
// and when the walk takes that file.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/settings.h"
#include "engine/detect/ring_buffer.h"

// A file normalized into its ring buffer, as the main thread would have read it.
struct LexedFile {
  enum class Outcome { kOk, kCantOpen, kBinary };
  Outcome outcome = Outcome::kOk;
  // With kCantOpen, the system's reason; with kBinary, whether a length limit (rather than a
  // control byte) made the file not text.
  std::string openFailure;
  bool tooLong = false;
  // Windows and content hash; file index -1 until the reader knows the file's index.
  std::unique_ptr<RingBuffer> buffer;
  // What reading threw (out of memory), to be thrown again where the file is taken.
  std::exception_ptr error;
};

// The threads beside the main one that settings.jobs asks for: jobs - 1, or one fewer than the
// processors available when jobs is 0.
unsigned helperThreads(const MatchOptions& settings);

// Opens, normalizes and hashes the file, with no effect on the search state.
LexedFile lexFile(const Settings& settings, const std::string& path, uint8_t language);

class ReadAhead {
 public:
  struct Planned {
    std::string path;
    uint8_t language = 0;
  };

  // Starts `threads` workers, or as many as can be made; with none, every take() finds nothing.
  ReadAhead(const Settings& settings, unsigned threads);
  // Stops the workers; unused results are dropped.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Replaces whatever was planned and not yet taken with `files`, in the order they are expected.
  void plan(std::vector<Planned> files);
  // Adds `files` behind those planned, expected after them.
  void planMore(std::vector<Planned> files);
  // The result for the file, when it was planned (earlier planned files are dropped); false when
  // it was not, or no worker has begun it (the caller reads the file itself then). Throws
  // what reading the file threw.
  bool take(const std::string& path, uint8_t language, LexedFile& result);
  // Ends the workers at once, e.g. before the process exits.
  void stop();

 private:
  struct Job {
    Planned file;
    uint64_t id = 0;
    bool started = false;
    bool done = false;
    LexedFile result;
  };
  // Workers this far ahead wait: a few files each, and a few MB of windows in all, whatever their
  // number, so that memory stays a matter of the lines searched.
  static constexpr size_t kFilesAheadPerThread = 4;
  static constexpr size_t kMaxWindowsAhead = size_t{1} << 17;

  void work();
  bool mayStartNext() const;
  // Drops the first n jobs. REQUIRES: the lock is held.
  void dropFront(size_t n);

  // The search's record, which outlives its read-ahead.
  const Settings& settings_;
  size_t maxFilesAhead_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  // Planned files in order; the front ones may be started or done.
  std::deque<Job> jobs_;
  uint64_t nextId_ = 0;
  // Windows of the finished jobs not yet taken.
  size_t windowsAhead_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};
