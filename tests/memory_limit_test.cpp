// fmat on a search larger than the memory it may use: the search ends with its memory message
// and a normal exit, wherever the memory ran out, and reports nothing of the partial search.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/test_support.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define FMAT_TEST_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define FMAT_TEST_SANITIZER 1
#endif
#endif

namespace {

using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::TempDir;

const char kMemoryMessage[] =
    "No enough memory to finish this search.\r\n"
    "Close some applications or increase page file size and try again.\r\n";

// `count` lines, each distinct ("v0000000", "v0000001", ...), with `filler` lines between them
// when given, so that every line pairs with the same line of another file but no two pairs grow
// into one fragment.
void writeLines(const std::string& path, int count, const char* filler) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  for (int i = 0; i < count; ++i) {
    std::fprintf(f, "v%07d\n", i);
    if (filler != nullptr)
      std::fprintf(f, "%s%07d\n", filler, i);
  }
  ASSERT_EQ(std::fclose(f), 0);
}

class MemoryLimitTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef FMAT_TEST_SANITIZER
    GTEST_SKIP() << "the sanitizers reserve far more address space than the limit allows";
#endif
  }

  // Runs a one-line-window search of `folder` in at most `megabytes` of address space.
  static RunResult runLimited(const std::string& folder, uint64_t megabytes) {
    RunOptions options;
    options.addressSpaceLimit = megabytes << 20;
    options.timeoutSeconds = 300;
    return testing_support::runFmat({"-1", "-b", folder}, options);
  }

  static void expectMemoryMessageOnly(const RunResult& r) {
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.ends_with(kMemoryMessage)) << r.out;
    // Neither the summary nor any group of the abandoned search.
    EXPECT_EQ(r.out.find("Examined"), std::string::npos);
    EXPECT_EQ(r.out.find("similar fragment"), std::string::npos);
  }
};

// Every window is new: the search-wide window map outgrows the memory.
TEST_F(MemoryLimitTest, DistinctWindowsExhaustMemory) {
  TempDir dir;
  writeLines(dir.path() + "lines.txt", 600'000, nullptr);
  // Limits that run out at different stages of the search, from the first allocations on.
  for (const uint64_t megabytes : {12u, 24u, 48u}) {
    SCOPED_TRACE(megabytes);
    expectMemoryMessageOnly(runLimited(dir.path(), megabytes));
  }
}

// A document for other programs is not broken by the message: it goes to standard error, and
// the exit status says that there is no whole document.
TEST_F(MemoryLimitTest, MachineFormatsTellOnStandardError) {
  TempDir dir;
  writeLines(dir.path() + "lines.txt", 600'000, nullptr);
  RunOptions options;
  options.addressSpaceLimit = uint64_t{24} << 20;
  options.timeoutSeconds = 300;
  const RunResult r = testing_support::runFmat({"-1", "--format=json", dir.path()}, options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "fmat: No enough memory to finish this search. Close some applications or increase "
            "page file size and try again.\n");
}

// Every window pairs with one of an earlier file: the groups outgrow the memory.
TEST_F(MemoryLimitTest, ManyGroupsExhaustMemory) {
  TempDir dir;
  writeLines(dir.path() + "a.txt", 300'000, nullptr);
  writeLines(dir.path() + "b.txt", 300'000, "x");
  for (const uint64_t megabytes : {32u, 96u}) {
    SCOPED_TRACE(megabytes);
    expectMemoryMessageOnly(runLimited(dir.path(), megabytes));
  }
}

// With a threshold the run is a gate, and a gate cannot pass on a search that never finished.
TEST_F(MemoryLimitTest, AnUnfinishedSearchFailsTheThreshold) {
  TempDir dir;
  writeLines(dir.path() + "lines.txt", 600'000, nullptr);
  RunOptions options;
  options.addressSpaceLimit = 24u << 20;
  options.timeoutSeconds = 300;
  const RunResult r = testing_support::runFmat({"-1", "--threshold=100", dir.path()}, options);
  EXPECT_TRUE(r.out.ends_with(kMemoryMessage)) << r.out;
  EXPECT_EQ(r.status, 1);
}

}  // namespace
