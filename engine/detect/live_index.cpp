#include "engine/detect/live_index.h"

int32_t LiveIndex::add(std::string path, std::string nameKey, FileContent content) {
  const int32_t id =
      files_.add(std::move(path), std::move(nameKey), content.read, content.contentKey);
  if (content.read)
    asideWindows_[id] = std::move(content.windows);
  settle(id, {content.contentKey});
  return id;
}

void LiveIndex::replace(int32_t id, FileContent content) {
  const uint64_t oldKey = files_.contentKey(id);
  if (compared_.contains(id)) {
    windows_.removeFile(id);
    compared_.erase(id);
  }
  asideWindows_.erase(id);
  files_.update(id, content.read, content.contentKey);
  if (content.read)
    asideWindows_[id] = std::move(content.windows);
  settle(id, {oldKey, content.contentKey});
}

void LiveIndex::remove(int32_t id) {
  const uint64_t oldKey = files_.contentKey(id);
  if (compared_.contains(id)) {
    windows_.removeFile(id);
    compared_.erase(id);
  }
  asideWindows_.erase(id);
  const std::string nameKey = files_.nameKey(id);
  files_.remove(id);
  // The removed file's name key is gone from the table; settle by the keys it had.
  for (const int32_t other : files_.ids()) {
    if (other > id && !nameKey.empty() && files_.nameKey(other) == nameKey)
      settle(other, {files_.contentKey(other)});
  }
  settle(id, {oldKey});
}

std::vector<FileStr> LiveIndex::takeWindows(int32_t id) {
  std::vector<FileStr> windows(static_cast<size_t>(windows_.windowCount(id)));
  FileStr first;
  for (size_t i = 0; i < windows.size(); ++i) {
    FileStr& w = windows[i];
    windows_.window(id, static_cast<int32_t>(i), w, first);
    const uint64_t key = windows_.keyOf(id, static_cast<int32_t>(i));
    w.key = static_cast<uint32_t>(key >> 32);
    w.key2 = static_cast<uint32_t>(key);
  }
  windows_.removeFile(id);
  return windows;
}

void LiveIndex::settle(int32_t changed, const std::vector<uint64_t>& contentKeys) {
  const bool changedPresent = files_.present(changed);
  const std::string nameKey = changedPresent ? files_.nameKey(changed) : std::string();
  for (const int32_t id : files_.ids()) {
    if (id < changed)
      continue;
    bool affected = id == changed || (!nameKey.empty() && files_.nameKey(id) == nameKey);
    for (const uint64_t key : contentKeys)
      affected = affected || (files_.read(id) && files_.contentKey(id) == key);
    if (!affected)
      continue;
    const bool compare = files_.role(id) == FileTable::Role::kCompared;
    if (compare == compared_.contains(id))
      continue;
    if (compare) {
      auto aside = asideWindows_.extract(id);
      windows_.addFile(id, aside.empty() ? std::vector<FileStr>() : aside.mapped(), matchLines_);
      compared_[id] = true;
    } else {
      asideWindows_[id] = takeWindows(id);
      compared_.erase(id);
    }
  }
}
