/*
 * Batches the windows of accepted files and matches them on a pool of threads while the walk goes
 * on reading. add fills an open batch, and send queues it once it is large enough; waitUntil keeps
 * the queue short and hands back counts and errors. Thread 0 takes the front batch and reserves
 * index room alone. Then every thread links keys for its segment range, meets the others at the
 * barrier, pairs files it takes from a shared counter, and meets them again. Thread 0 then records
 * the fragments and pops the batch; guard turns any throw into a cancel that the walk rethrows.
 */
#include "engine/detect/window_matcher.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <system_error>
#include <utility>

#include "engine/detect/grouping.h"
#include "engine/detect/search_state.h"
#include "engine/detect/window_index.h"
#include "engine/normalize/read_ahead.h"

struct WindowMatcher::Batch {
  struct File {
    int32_t id;
    std::vector<FileStr> windows;
  };
  std::vector<File> files;
  size_t windows = 0;
  // Per file, its fragments in order.
  std::vector<std::vector<Fragment>> fragments;
  // Per thread, the keys it added to the index.
  std::vector<size_t> keysAdded;
  // The next file to pair.
  std::atomic<size_t> nextFile{0};
  // Set by record and added to fragmentsDone_ under the mutex.
  int32_t fragmentCount = 0;
};

WindowMatcher::WindowMatcher(const Settings& settings, SearchState& state)
    : state_(state), matchLines_(settings.matchLines) {
  // With no helpers nothing starts and state_.matcher stays unset, so the walk matches each file
  // itself.
  const unsigned helpers = helperThreads(settings);
  if (helpers == 0)
    return;
  // A thread beyond one per segment would own no keys.
  const unsigned count = std::min<unsigned>(helpers + 1, WindowIndex::kSegments);
  // The barrier counts every thread, thread 0 included, so each started thread must arrive at both
  // steps of every batch.
  steps_ = std::make_unique<std::barrier<>>(static_cast<std::ptrdiff_t>(count));
  threadCount_ = count;
  try {
    for (unsigned t = 0; t < count; ++t)
      threads_.emplace_back(&WindowMatcher::work, this, t);
  } catch (const std::system_error&) {
    // Too few threads to meet at every step: end those started and match on the walk's thread.
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : threads_)
      t.join();
    threads_.clear();
    threadCount_ = 0;
    return;
  }
  // Set only once all threads run.
  state_.matcher = this;
}

WindowMatcher::~WindowMatcher() {
  if (threadCount_ == 0)
    return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // cancel_ makes guard skip every step, so thread 0 drains the batches still queued without
    // matching them before it sees the empty queue.
    cancel_ = true;
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : threads_)
    t.join();
  state_.matcher = nullptr;
}

void WindowMatcher::add(int32_t id, std::vector<FileStr> windows) {
  if (!open_)
    open_ = std::make_unique<Batch>();
  // Counted before the vector is moved away.
  open_->windows += windows.size();
  open_->files.push_back({id, std::move(windows)});
  // For example, two files of 40000 windows make 80000 ≥ 65536 after the second, so both go in one
  // batch.
  if (open_->windows >= kBatchWindows)
    send();
}

void WindowMatcher::finish() {
  if (threadCount_ == 0)
    return;
  if (state_.reporter.cancelled)
    cancel_ = true;
  if (open_)
    send();
  waitUntil(0);
}

void WindowMatcher::send() {
  // Leaves room for this batch: with kMaxPending 2, one batch is being matched and at most one
  // waits.
  waitUntil(kMaxPending - 1);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.push_back(std::move(open_));
  }
  changed_.notify_all();
}

void WindowMatcher::waitUntil(size_t pending) {
  std::unique_lock<std::mutex> lock(mutex_);
  const auto done = [&] { return pending_.size() <= pending; };
  // The Reporter is the walk's: asked on this thread, between waits, so that a cancel (and the
  // user interface) is seen while a large batch is matched.
  while (!changed_.wait_for(lock, std::chrono::milliseconds(50), done)) {
    lock.unlock();
    const bool cancelled = state_.reporter.isCancelled();
    lock.lock();
    if (cancelled)
      cancel_ = true;
  }
  // Taken and reset under the lock so each count and error reaches the walk once.
  const int32_t fragments = std::exchange(fragmentsDone_, 0);
  const std::exception_ptr error = std::exchange(error_, nullptr);
  lock.unlock();
  state_.reporter.addFragments(fragments);
  if (error)
    std::rethrow_exception(error);
}

template <class Step>
void WindowMatcher::guard(Step step) {
  // Returning rather than throwing keeps the threads arriving at the barriers after a failure.
  if (cancel_.load(std::memory_order_relaxed))
    return;
  try {
    step();
  } catch (...) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the first error is kept.
    if (!error_)
      error_ = std::current_exception();
    cancel_ = true;
  }
}

void WindowMatcher::work(unsigned thread) {
  // Thread 0 leads: it takes each sent batch, prepares it alone, and lets the others in; after
  // the last step it records the fragments alone. The index changes only in those moments and in
  // the linking, where each thread writes its own segments.
  uint64_t seen = 0;
  for (;;) {
    Batch* batch = nullptr;
    if (thread == 0) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return stopping_ || !pending_.empty(); });
        // Reached only when stopping and nothing is queued; a null current_ sends the helpers
        // home.
        if (pending_.empty()) {
          current_ = nullptr;
          ++begun_;
          lock.unlock();
          changed_.notify_all();
          return;
        }
        batch = pending_.front().get();
      }
      guard([&] { reserve(*batch); });
      {
        std::lock_guard<std::mutex> lock(mutex_);
        current_ = batch;
        ++begun_;
      }
      changed_.notify_all();
    } else {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return begun_ > seen; });
      seen = begun_;
      if (current_ == nullptr)
        return;
      batch = current_;
    }

    guard([&] { link(*batch, thread); });
    // Every key of the batch is in the index before any thread pairs.
    steps_->arrive_and_wait();
    guard([&] { pair(*batch); });
    steps_->arrive_and_wait();

    if (thread == 0) {
      guard([&] { record(*batch); });
      // The finished batch is destroyed outside the mutex, when done leaves scope.
      std::unique_ptr<Batch> done;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        fragmentsDone_ += batch->fragmentCount;
        done = std::move(pending_.front());
        pending_.pop_front();
      }
      changed_.notify_all();
    }
  }
}

void WindowMatcher::reserve(Batch& batch) {
  for (const Batch::File& f : batch.files)
    state_.windowIndex.reserveFile(f.id, f.windows, matchLines_);
  batch.fragments.resize(batch.files.size());
  batch.keysAdded.assign(threadCount_, 0);
}

void WindowMatcher::link(Batch& batch, unsigned thread) {
  // The bounds telescope, so the ranges cover every segment once: with 16 segments and 3 threads
  // they are 0–5, 5–10 and 10–16.
  const int from = static_cast<int>(WindowIndex::kSegments * thread / threadCount_);
  const int to = static_cast<int>(WindowIndex::kSegments * (thread + 1) / threadCount_);
  size_t added = 0;
  for (const Batch::File& f : batch.files) {
    if (cancel_.load(std::memory_order_relaxed))
      return;
    added += state_.windowIndex.linkKeys(f.id, f.windows, from, to);
  }
  // Each thread writes its own slot, so no lock is needed.
  batch.keysAdded[thread] = added;
}

void WindowMatcher::pair(Batch& batch) {
  const std::function<bool()> cancelled = [this] {
    return cancel_.load(std::memory_order_relaxed);
  };
  for (;;) {
    // Each file goes to one thread. Files may finish out of order, but file i's fragments land in
    // slot i.
    const size_t i = batch.nextFile.fetch_add(1);
    if (i >= batch.files.size() || cancelled())
      return;
    pairFile(state_.windowIndex, batch.files[i].id, matchLines_, batch.fragments[i], cancelled);
  }
}

void WindowMatcher::record(Batch& batch) {
  size_t keys = 0;
  for (const size_t added : batch.keysAdded)
    keys += added;
  state_.windowIndex.countKeys(keys);
  int32_t count = 0;
  // Recorded in file order, so the groups match one-thread matching.
  for (const std::vector<Fragment>& fragments : batch.fragments) {
    for (const Fragment& f : fragments)
      recordFragment(state_.groups, f, matchLines_);
    count += static_cast<int32_t>(fragments.size());
  }
  batch.fragmentCount = count;
}
