// The standard descriptors and the terminal, as the console program needs them.
#pragma once

namespace platform {

// Opens each of the descriptors 0, 1 and 2 that is closed on /dev/null, so that a file the
// program opens later never takes the place of standard output or standard error.
void openClosedStandardDescriptors();

// True when `fd` is a terminal.
bool isTerminal(int fd);

// True when both descriptors are open on one and the same terminal.
bool sameTerminal(int a, int b);

// The width of the terminal open on `fd` in columns; 0 when it is no terminal or does not say.
int terminalColumns(int fd);

}  // namespace platform
