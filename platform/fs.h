// The file-system operations the folder walk needs, in the engine's terms.
//
// This is the one place that talks to the operating system about folders and paths; the engine
// calls nothing else for them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The longest path, with its terminating NUL, that the walk accepts.
constexpr size_t kMaxPath = 4096;

// True when `path` names a folder (links followed, so a link to a folder counts as one).
bool isFolder(const std::string& path);

// `path` made absolute against the current folder and normalised lexically: repeated '/' collapsed,
// "." dropped, ".." removes the previous component (never above "/"); links are not resolved. A
// trailing '/' is kept. False when the result, with its NUL, would not fit in kMaxPath bytes.
bool fullPath(const std::string& path, std::string& out);

// Identity of a file or folder however it is reached: for stopping cycles of links, and for
// knowing the report file when the walk meets it.
struct FileId {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileId&) const = default;
};

// The identity of the folder `path` (links followed); false if it cannot be found.
bool folderId(const std::string& path, FileId& id);

// The identity of the regular file `path` (links followed); false for anything else.
bool fileId(const std::string& path, FileId& id);

// The identity of the regular file open on descriptor `fd`; false for anything else (a terminal,
// a pipe, a closed descriptor).
bool openFileId(int fd, FileId& id);

struct FolderEntry {
  std::string name;
  bool isFolder = false;  // links followed
};

// The entries of `folder` whose names match `pattern` ('*' and '?' wildcards, ASCII letters
// compared without regard to case), "." and ".." included when they match, sorted by name
// byte-wise so that every machine visits a tree in the same order. False when the folder cannot
// be listed; then `failure`, when given, gets the system's reason, or stays empty when there is
// simply no folder there (nothing by that name, or not a folder).
bool listFolder(const std::string& folder, const std::string& pattern,
                std::vector<FolderEntry>& entries, std::string* failure = nullptr);

// True when `name` matches `pattern` as listFolder matches it.
bool wildcardMatch(const std::string& pattern, const std::string& name);

// True when `path` names a regular file (links followed). FIFOs, sockets and devices are not:
// opening a FIFO would block the search forever.
bool isRegularFile(const std::string& path);

}  // namespace platform
