#include "engine/detect/renamed_groups.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/detect/dup_info.h"
#include "engine/detect/exact_lines.h"
#include "engine/detect/file_str.h"
#include "engine/detect/search_state.h"
#include "engine/normalize/read_ahead.h"

namespace {

// Calls work(i, scratch) for every i below n on up to `threads` threads, this one among them,
// each with a Scratch of its own and taking the next run of indexes no thread has begun. What a
// call throws (out of memory) stops the others and is thrown here once all have stopped.
template <class Scratch, class Work>
void forEachIndex(size_t n, unsigned threads, const Work& work) {
  // Runs long enough that taking one costs little beside its work, short enough that a run of
  // large groups does not leave the other threads waiting at the end.
  constexpr size_t kRun = 256;
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex mutex;
  std::exception_ptr error;
  const auto run = [&] {
    try {
      Scratch scratch;
      while (!failed.load(std::memory_order_relaxed)) {
        const size_t from = next.fetch_add(kRun, std::memory_order_relaxed);
        if (from >= n)
          return;
        for (size_t i = from, to = std::min(n, from + kRun); i < to; ++i)
          work(i, scratch);
      }
    } catch (...) {
      const std::lock_guard lock(mutex);
      if (!error)
        error = std::current_exception();
      failed = true;
    }
  };
  std::vector<std::thread> helpers;
  if (n > kRun && threads > 1) {
    try {
      const size_t wanted = std::min<size_t>(threads - 1, n / kRun);
      helpers.reserve(wanted);
      for (size_t t = 0; t < wanted; ++t)
        helpers.emplace_back(run);
    } catch (...) {
      // Fewer threads (out of resources or memory): the ones running share the work.
    }
  }
  run();
  for (std::thread& helper : helpers)
    helper.join();
  if (error)
    std::rethrow_exception(error);
}

// A counted line of the exact text: a hash of its text, and the source line it began on.
struct ExactLine {
  uint32_t hash;
  int32_t lineNo;
};

// What marking a group needs besides the group, kept from group to group on each thread so that
// a group whose places are alike (most are) allocates nothing.
struct MarkScratch {
  // The lines of the first place in file order, which the others are compared with; the others'
  // are read as they are compared, so a group of many places holds one place's lines at a time.
  std::vector<ExactLine> base;
  std::vector<uint8_t> baseDiffers;
  // Per place: the source lines that differ, ascending; the first places.size() are the group's.
  std::vector<std::vector<int32_t>> differing;

  // Lists kept for the next group at most: the few groups of thousands of places (a lone brace)
  // would otherwise leave each thread holding their lists to the end.
  static constexpr size_t kKeptLists = 256;
  void release() {
    if (differing.size() > kKeptLists) {
      differing.resize(kKeptLists);
      differing.shrink_to_fit();
    }
  }
};

struct NoScratch {};

const ExactLines& linesOf(const std::vector<ExactLines>& exact, int32_t fileIndex) {
  static const ExactLines kNone;
  return fileIndex >= 0 && static_cast<size_t>(fileIndex) < exact.size()
             ? exact[static_cast<size_t>(fileIndex)]
             : kNone;
}

void markGroupWith(DupInfo& group, const std::vector<ExactLines>& exact, MarkScratch& s) {
  const size_t n = group.places.size();
  if (group.kind != kGroupExact || n < 2)
    return;
  size_t first = 0;
  for (size_t i = 1; i < n; ++i) {
    if (group.places[i] < group.places[first])
      first = i;
  }
  const FileStr& head = group.places[first];
  const ExactLines& headFile = linesOf(exact, head.fileIndex);
  s.base.clear();
  headFile.forEachLineOf(head, [&](size_t i, int32_t lineNo) {
    s.base.push_back({headFile.hash(i), lineNo});
    return true;
  });
  if (s.base.empty())
    return;
  s.baseDiffers.assign(s.base.size(), 0);
  if (s.differing.size() < n)
    s.differing.resize(n);
  for (size_t i = 0; i < n; ++i)
    s.differing[i].clear();
  bool differs = false;
  for (size_t i = 0; i < n; ++i) {
    if (i == first)
      continue;
    const ExactLines& file = linesOf(exact, group.places[i].fileIndex);
    std::vector<int32_t>& lines = s.differing[i];
    size_t k = 0;
    file.forEachLineOf(group.places[i], [&](size_t at, int32_t lineNo) {
      if (file.hash(at) != s.base[k].hash) {
        differs = true;
        lines.push_back(lineNo);
        s.baseDiffers[k] = 1;
      }
      return ++k < s.base.size();
    });
  }
  if (!differs)
    return;
  for (size_t k = 0; k < s.base.size(); ++k) {
    if (s.baseDiffers[k] != 0)
      s.differing[first].push_back(s.base[k].lineNo);
  }
  group.differingLines.resize(n);
  for (size_t i = 0; i < n; ++i) {
    std::vector<int32_t>& d = s.differing[i];
    std::sort(d.begin(), d.end());
    d.erase(std::unique(d.begin(), d.end()), d.end());
    group.differingLines[i].assign(d.begin(), d.end());
  }
  group.kind = kGroupRenamed;
}

void markGroup(DupInfo& group, const std::vector<ExactLines>& exact, MarkScratch& s) {
  markGroupWith(group, exact, s);
  s.release();
}

}  // namespace

void markRenamedGroups(const Settings& settings, SearchState& state,
                       const std::vector<DupInfo*>& groups) {
  if (!usesPlaceholders(settings))
    return;
  const std::vector<ExactLines>& exact = state.exactLines;
  forEachIndex<MarkScratch>(groups.size(), helperThreads(settings) + 1,
                            [&](size_t g, MarkScratch& s) { markGroup(*groups[g], exact, s); });
  for (ExactLines& file : state.exactLines)
    file.dropHashes();
}

namespace {

const ExactLines* keptLinesOf(const SearchState& state, int32_t fileIndex) {
  return fileIndex >= 0 && static_cast<size_t>(fileIndex) < state.exactLines.size()
             ? &state.exactLines[static_cast<size_t>(fileIndex)]
             : nullptr;
}

int64_t placeTokens(const ExactLines& file, const FileStr& p) {
  int64_t tokens = 0;
  file.forEachLineOf(p, [&](size_t i, int32_t) {
    tokens += file.tokens(i);
    return true;
  });
  return tokens;
}

}  // namespace

std::vector<int64_t> keptTokenCounts(const SearchState& state, const std::vector<DupInfo*>& groups,
                                     unsigned threads) {
  std::vector<int64_t> counts(groups.size(), 0);
  forEachIndex<NoScratch>(groups.size(), threads, [&](size_t g, NoScratch&) {
    const DupInfo& group = *groups[g];
    const FileStr& p = group.places.empty()
                           ? group.longest
                           : *std::min_element(group.places.begin(), group.places.end());
    const ExactLines* file = keptLinesOf(state, p.fileIndex);
    if (file == nullptr)
      return;
    if (group.kind == kGroupCopy) {
      int64_t tokens = 0;
      for (size_t i = 0; i < file->size(); ++i)
        tokens += file->tokens(i);
      counts[g] = tokens;
    } else {
      counts[g] = placeTokens(*file, p);
    }
  });
  return counts;
}

std::vector<int64_t> keptTokenCounts(const SearchState& state, size_t n,
                                     const std::function<FileStr(size_t)>& placeOf,
                                     unsigned threads) {
  std::vector<int64_t> counts(n, 0);
  forEachIndex<NoScratch>(n, threads, [&](size_t i, NoScratch&) {
    const FileStr p = placeOf(i);
    if (const ExactLines* file = keptLinesOf(state, p.fileIndex))
      counts[i] = placeTokens(*file, p);
  });
  return counts;
}
