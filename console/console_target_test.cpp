// fmat on a terminal: the progress line on standard error never mixes into the report, fits the
// terminal's width, and is gone when the program ends.
#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <string>
#include <vector>

#include "tests/test_support.h"

using testing_support::runFmat;
using testing_support::runFmatOnTerminal;
using testing_support::TempDir;
using testing_support::TerminalOptions;

namespace {

// What a terminal of `columns` columns shows after receiving `bytes`: its rows, trailing blanks
// dropped. Knows the few controls the program may send; '\n' also returns the carriage, as a
// terminal's usual output mode shows it.
std::vector<std::string> screen(const std::string& bytes, size_t columns) {
  std::vector<std::string> rows(1);
  size_t row = 0, column = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      ++row;
      column = 0;
    } else if (c == '\x1b') {
      EXPECT_EQ(bytes.compare(i, 3, "\x1b[K"), 0) << "unexpected control at " << i;
      i += 2;
      if (rows[row].size() > column)
        rows[row].resize(column);
      continue;
    } else {
      if (column == columns) {
        ++row;
        column = 0;
      }
      if (row >= rows.size())
        rows.resize(row + 1);
      if (rows[row].size() <= column)
        rows[row].resize(column + 1, ' ');
      rows[row][column++] = c;
    }
    if (row >= rows.size())
      rows.resize(row + 1);
  }
  for (std::string& r : rows)
    r.erase(r.find_last_not_of(' ') + 1);
  while (!rows.empty() && rows.back().empty())
    rows.pop_back();
  return rows;
}

std::string steadyTime(const std::string& report) {
  return std::regex_replace(report, std::regex("Time spent [0-9]+ seconds?\\."),
                            "Time spent 0 seconds.");
}

// Two files sharing a fragment, so the report has a summary and a group.
class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string text;
    for (int i = 0; i < 10; ++i)
      text += "int line" + std::to_string(i) + " = " + std::to_string(i) + ";\r\n";
    dir.write("src/a.c", text);
    dir.write("src/sub/b.c", "int other;\r\n" + text);
  }
  TempDir dir;
};

}  // namespace

TEST_F(TerminalTest, ProgressNeverMixesIntoTheReport) {
  const std::vector<std::string> args = {"-r", "-v", "src"};
  const std::string report = steadyTime(runFmat(args, dir.path()).out);
  ASSERT_NE(report.find("Found 1 similar fragment"), std::string::npos) << report;

  const struct {
    const char* term;
    unsigned short columns;
  } rows[] = {{"xterm", 80}, {"xterm", 40}, {"dumb", 80}, {nullptr, 30}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.term ? row.term : "(unset)") + " " + std::to_string(row.columns));
    TerminalOptions options;
    options.cwd = dir.path();
    options.columns = row.columns;
    options.term = row.term;
    const auto run = runFmatOnTerminal(args, options);
    EXPECT_EQ(run.status, 0);
    const std::string bytes = steadyTime(run.bytes);
    // The terminal ends up showing the report alone.
    EXPECT_EQ(screen(bytes, row.columns), screen(report, row.columns)) << bytes;
    EXPECT_NE(bytes.find("Collecting data..."), std::string::npos) << "no progress shown";

    if (row.term && std::string_view(row.term) == "xterm") {
      // Each drawing of the line is followed by the next drawing or by its erasure; it starts
      // only where a report line has ended, so it can never split one; taken out, it leaves the
      // report's bytes as they are.
      const std::string control = "\r\x1b[K";
      std::string rest;
      size_t drawings = 0;
      for (size_t at = 0; at < bytes.size();) {
        if (bytes.compare(at, control.size(), control) != 0) {
          rest += bytes[at++];
          continue;
        }
        at += control.size();
        const size_t end = bytes.find_first_of("\r\n\x1b", at);
        if (end == std::string::npos || bytes.compare(end, control.size(), control) != 0)
          continue;  // an erasure, followed by report text
        const std::string line = bytes.substr(at, end - at);
        at = end;
        EXPECT_LT(line.size(), row.columns) << line;
        EXPECT_TRUE(line.starts_with("Collecting data... Fo") ||
                    line.starts_with("Reporting... Fo"))
            << line;
        EXPECT_TRUE(rest.empty() || rest.back() == '\n') << "drawn after: " << rest;
        ++drawings;
      }
      EXPECT_GE(drawings, 2u);
      EXPECT_EQ(rest, report);
    } else {
      EXPECT_EQ(bytes.find('\x1b'), std::string::npos) << "escape sent to a plain terminal";
    }
  }
}

TEST_F(TerminalTest, ClosedPipeEndsQuietlyWithTheScreenClean) {
  // A report well past the output buffer, so that writing fails in the middle of it, while the
  // progress line is shown.
  std::string text;
  for (int i = 0; i < 3000; ++i)
    text += "int line" + std::to_string(i) + ";\n";
  dir.write("big/a.c", text);
  dir.write("big/b.c", text + "int tail;\n");
  TerminalOptions options;
  options.cwd = dir.path();
  options.outputToClosedPipe = true;
  const auto run = runFmatOnTerminal({"-a", "big"}, options);
  // Ended as a program that writes into a closed pipe usually ends, without a message.
  EXPECT_EQ(run.status, 1000 + SIGPIPE);
  EXPECT_NE(run.bytes.find("Reporting..."), std::string::npos) << run.bytes;
  EXPECT_EQ(screen(run.bytes, 80), std::vector<std::string>{}) << run.bytes;
}

TEST_F(TerminalTest, WarningsGoToTheTerminalOnTheirOwnLines) {
  TerminalOptions options;
  options.cwd = dir.path();
  const auto run = runFmatOnTerminal({"-b", "src/a.c", "src/nothere.c"}, options);
  EXPECT_EQ(run.status, 0);
  const auto shown = screen(steadyTime(run.bytes), 80);
  ASSERT_EQ(shown.size(), 6u) << run.bytes;
  EXPECT_EQ(shown[0], "Fragmatch 1.1.0");
  EXPECT_EQ(shown[2], "fmat: nothing found at \"src/nothere.c\"");
  EXPECT_EQ(shown[3], "Examined 1 file in 1 folder. 0 files excluded.");
}
