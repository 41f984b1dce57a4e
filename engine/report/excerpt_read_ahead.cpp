#include "engine/report/excerpt_read_ahead.h"

#include <utility>

ExcerptReadAhead::ExcerptReadAhead(const std::vector<const DupInfo*>& groups, Quote quote,
                                   unsigned threads)
    : groups_(groups), quote_(std::move(quote)) {
  try {
    workers_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i)
      workers_.emplace_back([this] { work(); });
  } catch (...) {
    // Fewer threads (out of resources or memory): take() quotes what no worker began.
  }
}

ExcerptReadAhead::~ExcerptReadAhead() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& worker : workers_)
    worker.join();
}

std::string ExcerptReadAhead::take(size_t i) {
  std::unique_lock lock(mutex_);
  if (next_ == base_) {
    // No worker has begun this group: quote it here rather than wait for one.
    base_ = next_ = i + 1;
    lock.unlock();
    return quote_(*groups_[i]);
  }
  // While a worker quotes this group, the writer quotes the next one no one has begun, rather
  // than wait: with few processors the writer is the second quoter.
  while (!slots_.front().done) {
    if (mayStartNext())
      quoteNext(lock);
    else
      changed_.wait(lock);
  }
  Slot slot = std::move(slots_.front());
  slots_.pop_front();
  ++base_;
  bytesAhead_ -= slot.text.size();
  lock.unlock();
  changed_.notify_all();
  if (slot.error)
    std::rethrow_exception(slot.error);
  return std::move(slot.text);
}

bool ExcerptReadAhead::mayStartNext() const {
  return next_ < groups_.size() && next_ - base_ < kMaxGroupsAhead && bytesAhead_ < kMaxBytesAhead;
}

void ExcerptReadAhead::quoteNext(std::unique_lock<std::mutex>& lock) {
  const size_t i = next_++;
  slots_.emplace_back();
  lock.unlock();
  Slot result;
  try {
    result.text = quote_(*groups_[i]);
  } catch (...) {
    result.text.clear();
    result.error = std::current_exception();
  }
  lock.lock();
  // Slots are only ever taken from the front once done, so slot i is still in place.
  Slot& slot = slots_[i - base_];
  bytesAhead_ += result.text.size();
  slot = std::move(result);
  slot.done = true;
  changed_.notify_all();
}

void ExcerptReadAhead::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || mayStartNext(); });
    if (stopping_)
      return;
    quoteNext(lock);
  }
}
