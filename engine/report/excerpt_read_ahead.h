// Quoting the coming groups' source lines on worker threads while the main thread writes.
//
// In the listing styles every group quotes lines of one of its places, from a file read long
// before: a file opened, a seek and a read for each group, which on a large tree would otherwise
// hold the report up for seconds. Workers quote the groups ahead of the writer, in report order
// and a bounded way ahead, and the writer takes each text when it reaches its group. The texts
// are exactly what quoting on the writer's thread gives, so the report does not depend on the
// number of threads.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/detect/dup_info.h"

class ExcerptReadAhead {
 public:
  // Quotes a group's source lines; any thread may call it.
  using Quote = std::function<std::string(const DupInfo&)>;

  // Starts `threads` workers (or as many as can be made) over `groups`, which must stay as they
  // are while this object lives. With none, take() quotes on the caller's thread.
  ExcerptReadAhead(const std::vector<const DupInfo*>& groups, Quote quote, unsigned threads);
  // Stops the workers; texts not taken are dropped.
  ~ExcerptReadAhead();
  ExcerptReadAhead(const ExcerptReadAhead&) = delete;
  ExcerptReadAhead& operator=(const ExcerptReadAhead&) = delete;

  // quote() of group i. REQUIRES: i is 0 on the first call and one more on each next.
  // Throws what quoting threw (out of memory).
  std::string take(size_t i);

 private:
  struct Slot {
    bool done = false;
    std::string text;
    std::exception_ptr error;
  };
  // Workers this far ahead of the writer wait, whatever their number.
  static constexpr size_t kMaxGroupsAhead = 256;
  static constexpr size_t kMaxBytesAhead = size_t{4} << 20;

  void work();
  bool mayStartNext() const;
  // Begins the next group no one has begun and quotes it into its slot. REQUIRES: `lock` holds
  // the mutex and mayStartNext(); it holds it again on return.
  void quoteNext(std::unique_lock<std::mutex>& lock);

  const std::vector<const DupInfo*>& groups_;
  const Quote quote_;
  std::mutex mutex_;
  std::condition_variable changed_;
  // Slots of the groups from base_ up to next_: begun by a worker, perhaps done.
  std::deque<Slot> slots_;
  size_t base_ = 0;
  size_t next_ = 0;
  // Bytes of the done texts not yet taken.
  size_t bytesAhead_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};
