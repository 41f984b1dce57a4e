// Matching a search's files on several threads.
//
// The walk accepts files one by one; each file's windows pair with the first places of their keys
// among the files before it. With threads, files are matched a batch at a time, in two steps
// split two ways. First by key: the index's segments are shared out in ranges, one per thread,
// and each thread enters the batch's windows whose keys lie in its range, file by file in order,
// so every key's first place is the one a single thread would find. Then by file: each thread
// takes whole files and grows their fragments from the pairs. The fragments are recorded in the
// groups in file order, so groups, places, their order and the counts are those of matching one
// file after the other, whatever the number of threads. The walk goes on reading the next batch
// meanwhile, and only the walk's thread talks to the Reporter.
#pragma once

#include <atomic>
#include <barrier>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "config/settings.h"
#include "engine/detect/dup_collector.h"
#include "engine/detect/file_str.h"

struct SearchState;

class WindowMatcher {
 public:
  // Matches with helperThreads(settings) + 1 threads while it lives, as the search's matcher
  // (state.matcher); with one job, it starts none and files are matched as they come.
  WindowMatcher(const Settings& settings, SearchState& state);
  // Stops the threads; files not matched yet stay unmatched.
  ~WindowMatcher();
  WindowMatcher(const WindowMatcher&) = delete;
  WindowMatcher& operator=(const WindowMatcher&) = delete;

  // Takes the windows of accepted file `id`, the next in file order, for a later batch.
  void add(int32_t id, std::vector<FileStr> windows);
  // Matches every file added, and adds the fragments to the Reporter's count. Returns when done,
  // or soon after the search is cancelled. Throws what matching threw (out of memory).
  void finish();

 private:
  struct Batch;
  // A batch is sent once it holds this many windows: a few MB, enough that the threads' meeting
  // points cost little beside the work.
  static constexpr size_t kBatchWindows = size_t{1} << 16;
  // Batches sent and not yet matched, at most: the walk waits rather than run further ahead.
  static constexpr size_t kMaxPending = 2;

  void send();
  // Waits until at most `pending` batches are left, asking the Reporter about cancelling while it
  // waits; then passes on the fragments counted and what a thread threw.
  void waitUntil(size_t pending);
  void work(unsigned thread);
  // Runs a step of a batch unless the matching was cancelled or failed; a failure cancels it.
  template <class Step>
  void guard(Step step);
  void reserve(Batch& batch);
  void link(Batch& batch, unsigned thread);
  void pair(Batch& batch);
  void record(Batch& batch);

  SearchState& state_;
  int32_t matchLines_;
  unsigned threadCount_ = 0;
  std::unique_ptr<Batch> open_;

  std::mutex mutex_;
  // Told when a batch is sent or done, and when the threads are to stop.
  std::condition_variable changed_;
  // Sent batches, the front one being matched.
  std::deque<std::unique_ptr<Batch>> pending_;
  // The batch the threads match, and how many batches were begun (the other threads follow it).
  Batch* current_ = nullptr;
  uint64_t begun_ = 0;
  bool stopping_ = false;
  // Fragments of the batches done, not yet given to the Reporter.
  int32_t fragmentsDone_ = 0;
  std::exception_ptr error_;
  std::atomic<bool> cancel_{false};

  std::unique_ptr<std::barrier<>> steps_;
  std::vector<std::thread> threads_;
};
