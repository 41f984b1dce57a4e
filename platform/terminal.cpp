/*
 * Thin wrappers over the POSIX descriptor and terminal calls the console needs.
 */
#include "platform/terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

void openClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    // Only EBADF marks a closed descriptor; an open one, or any other failure, is left alone.
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
      continue;
    // The lowest free descriptor is taken, and those below fd are open by now.
    const int opened = ::open("/dev/null", O_RDWR);
    // open normally returns fd itself; any other number is moved onto fd.
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

bool isTerminal(int fd) {
  return ::isatty(fd) != 0;
}

bool sameTerminal(int a, int b) {
  struct stat sa, sb;
  // The device number tells one terminal from another.
  return isTerminal(a) && isTerminal(b) && ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 &&
         sa.st_rdev == sb.st_rdev;
}

int terminalColumns(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0)
    return 0;
  return size.ws_col;
}

}  // namespace platform
