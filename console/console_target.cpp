#include "console/console_target.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/terminal.h"

void ConsoleTarget::setUp() {
  statusOnTerminal = platform::isTerminal(STDERR_FILENO);
  stdoutIsStatusTerminal = platform::sameTerminal(STDOUT_FILENO, STDERR_FILENO);
  const char* term = std::getenv("TERM");
  plainTerminal = term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0;
}

void ConsoleTarget::write(std::string_view text) {
  if (sharesTerminal())
    eraseStatus();
  if (text.empty())
    return;
  if (std::fwrite(text.data(), 1, text.size(), out) != text.size())
    endIfPipeClosed();
  atLineStart = text.back() == '\n';
}

void ConsoleTarget::showStatus(const std::string& line) {
  if (!statusOnTerminal)
    return;
  if (sharesTerminal()) {
    // Drawn in the middle of a report line, the status would wipe that line's start off the
    // screen; it waits for the next refresh at a line start instead.
    if (!atLineStart)
      return;
    std::fflush(out);
  }
  const int columns = platform::terminalColumns(STDERR_FILENO);
  // One column stays free: a line that fills the last one makes some terminals wrap at once.
  const size_t room = static_cast<size_t>(columns > 1 ? columns - 1 : 79);
  const std::string text = line.substr(0, room);
  std::string bytes = plainTerminal ? "\r" : "\r\x1b[K";
  bytes += text;
  if (plainTerminal && text.size() < statusWidth)
    bytes.append(statusWidth - text.size(), ' ');
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
  std::fflush(stderr);
  statusShown = true;
  statusWidth = std::max(statusWidth, text.size());
}

void ConsoleTarget::eraseStatus() {
  if (!statusShown)
    return;
  const std::string bytes =
      plainTerminal ? "\r" + std::string(statusWidth, ' ') + "\r" : std::string("\r\x1b[K");
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
  std::fflush(stderr);
  statusShown = false;
  statusWidth = 0;
}

void ConsoleTarget::warn(const std::string& message) {
  eraseStatus();
  if (sharesTerminal() && std::fflush(out) != 0)
    endIfPipeClosed();
  std::fprintf(stderr, "fmat: %s\n", message.c_str());
  std::fflush(stderr);
}

bool ConsoleTarget::reportFileId(platform::FileId& id) {
  return platform::openFileId(fileno(out), id);
}

bool ConsoleTarget::flush() {
  if (std::fflush(out) != 0)
    endIfPipeClosed();
  return std::ferror(out) == 0;
}

void ConsoleTarget::endIfPipeClosed() {
  if (errno != EPIPE)
    return;
  eraseStatus();
  // SIGPIPE is ignored while the program runs, so that the line above can be erased; ending by
  // it now tells the shell the usual story.
  std::signal(SIGPIPE, SIG_DFL);
  std::raise(SIGPIPE);
  std::_Exit(EXIT_FAILURE);
}
