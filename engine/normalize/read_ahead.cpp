#include "engine/normalize/read_ahead.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "engine/normalize/lexer.h"
#include "engine/normalize/source_stream.h"
#include "platform/processors.h"

namespace {

// Why a file could not be opened, for the summary of what was not searched. The stream refuses a
// file that is not a regular one before trying to open it, which leaves no error number.
std::string openFailure(const std::string& path, int openErrno) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0)
    return std::strerror(errno);
  if (!S_ISREG(st.st_mode))
    return "not a regular file";
  return std::strerror(openErrno != 0 ? openErrno : EIO);
}

}  // namespace

unsigned helperThreads(const MatchOptions& settings) {
  const unsigned all = settings.jobs > 0 ? settings.jobs : platform::availableProcessors();
  return all - 1;
}

LexedFile lexFile(const Settings& settings, const std::string& path, uint8_t language) {
  LexedFile f;
  // One stream per thread, so that its buffer is allocated once, not once per file.
  thread_local SourceStream stream;
  struct Closer {
    SourceStream& stream;
    ~Closer() { stream.close(); }
  } closer{stream};
  if (!stream.open(path)) {
    f.outcome = LexedFile::Outcome::kCantOpen;
    f.openFailure = openFailure(path, errno);
    return f;
  }
  f.buffer = std::make_unique<RingBuffer>(settings, -1);
  const int32_t result = normalizeFile(settings, language, *f.buffer, stream);
  if (result != 0) {
    f.outcome = LexedFile::Outcome::kBinary;
    f.tooLong = result != kLexBinaryByte;
    f.buffer.reset();
  }
  return f;
}

ReadAhead::ReadAhead(const Settings& settings, unsigned threads)
    : settings_(settings), maxFilesAhead_(std::max<size_t>(8, kFilesAheadPerThread * threads)) {
  try {
    workers_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i)
      workers_.emplace_back([this] { work(); });
  } catch (...) {
    // Fewer threads (out of resources or memory): the ones made share the work, and with none
    // the reader reads every file itself, as it would with no read-ahead at all.
  }
}

ReadAhead::~ReadAhead() {
  stop();
}

void ReadAhead::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& worker : workers_)
    worker.join();
  workers_.clear();
  jobs_.clear();
  windowsAhead_ = 0;
}

void ReadAhead::plan(std::vector<Planned> files) {
  if (workers_.empty())
    return;
  {
    std::lock_guard lock(mutex_);
    dropFront(jobs_.size());
  }
  planMore(std::move(files));
}

void ReadAhead::planMore(std::vector<Planned> files) {
  if (workers_.empty() || files.empty())
    return;
  {
    std::lock_guard lock(mutex_);
    for (Planned& f : files)
      jobs_.push_back(Job{std::move(f), nextId_++, false, false, {}});
  }
  changed_.notify_all();
}

void ReadAhead::dropFront(size_t n) {
  for (; n > 0; --n) {
    if (jobs_.front().result.buffer)
      windowsAhead_ -= jobs_.front().result.buffer->windows.size();
    jobs_.pop_front();
  }
}

bool ReadAhead::take(const std::string& path, uint8_t language, LexedFile& result) {
  if (workers_.empty())
    return false;
  std::unique_lock lock(mutex_);
  size_t i = 0;
  while (i < jobs_.size() && (jobs_[i].file.path != path || jobs_[i].file.language != language))
    ++i;
  if (i == jobs_.size())
    return false;
  // Files planned before this one were not read after all.
  dropFront(i);
  Job& job = jobs_.front();
  const bool found = job.started;
  if (found) {
    changed_.wait(lock, [&job] { return job.done; });
    windowsAhead_ -= job.result.buffer ? job.result.buffer->windows.size() : 0;
    result = std::move(job.result);
  }
  jobs_.pop_front();
  lock.unlock();
  changed_.notify_all();
  if (found && result.error)
    std::rethrow_exception(result.error);
  return found;
}

bool ReadAhead::mayStartNext() const {
  // Workers begin jobs in plan order, so the started ones come first.
  size_t ahead = 0;
  for (const Job& job : jobs_) {
    if (!job.started)
      return ahead < maxFilesAhead_ && windowsAhead_ < kMaxWindowsAhead;
    ++ahead;
  }
  return false;
}

void ReadAhead::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || mayStartNext(); });
    if (stopping_)
      return;
    size_t i = 0;
    while (jobs_[i].started)
      ++i;
    jobs_[i].started = true;
    const uint64_t id = jobs_[i].id;
    const Planned file = jobs_[i].file;
    lock.unlock();
    LexedFile result;
    try {
      result = lexFile(settings_, file.path, file.language);
    } catch (...) {
      result = LexedFile();
      result.error = std::current_exception();
    }
    lock.lock();
    // The job may have been dropped meanwhile (re-planned, or passed over): then so is its result.
    for (Job& job : jobs_) {
      if (job.id != id)
        continue;
      if (result.buffer)
        windowsAhead_ += result.buffer->windows.size();
      job.result = std::move(result);
      job.done = true;
      break;
    }
    changed_.notify_all();
  }
}
