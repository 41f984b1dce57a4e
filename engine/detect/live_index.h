// A window index that follows a changing set of files.
//
// Files come and go and change; the index keeps the windows of the files that are compared under
// the same-name and copy rules (FileTable), and keeps aside the windows of files that are read but
// passed over, since removing or changing an earlier file can bring them back. Its groups are at
// every moment those of a search over the files present, accepted in id order.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/detect/file_str.h"
#include "engine/detect/file_table.h"
#include "engine/detect/grouping.h"
#include "engine/detect/window_index.h"

// What reading a file gave: whether it was read (opened, text), its content key (CRC-32 high,
// second hash low) and its windows, in file order.
struct FileContent {
  bool read = false;
  uint64_t contentKey = 0;
  std::vector<FileStr> windows;
};

class LiveIndex {
 public:
  // Windows of `matchLines` counted lines.
  explicit LiveIndex(int32_t matchLines) : matchLines_(matchLines) {}

  // Adds a file after every other one and returns its id.
  int32_t add(std::string path, std::string nameKey, FileContent content);
  // New content for present file `id`.
  void replace(int32_t id, FileContent content);
  void remove(int32_t id);

  const FileTable& files() const { return files_; }
  // Whether present file `id` has its windows matched (not passed over, read).
  bool compared(int32_t id) const { return compared_.contains(id); }
  // The files other than the one changed whose windows joined or left the index through the last
  // add, replace or remove (a copy's original changed, say), in id order.
  const std::vector<int32_t>& settled() const { return settled_; }
  const WindowIndex& windows() const { return windows_; }
  // The groups of the files present, as a search over them in id order finds them.
  Grouping groups(const std::function<bool()>& cancelled = {}) const {
    return groupWindows(windows_, matchLines_, cancelled);
  }

 private:
  // Brings the index in line with the roles of the files that share a name or content key with
  // file `changed` (before or after the change), from `changed` on.
  void settle(int32_t changed, const std::vector<uint64_t>& contentKeys);
  // Forgets the windows file `id` has, compared or aside; returns its content key as it was.
  uint64_t dropWindows(int32_t id);
  std::vector<FileStr> takeWindows(int32_t id);

  int32_t matchLines_;
  FileTable files_;
  WindowIndex windows_;
  // Read files that are passed over, with their windows; and the ids the index holds.
  std::unordered_map<int32_t, std::vector<FileStr>> asideWindows_;
  std::unordered_map<int32_t, bool> compared_;
  std::vector<int32_t> settled_;
};
