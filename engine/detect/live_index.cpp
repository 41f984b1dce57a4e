/*
 * Keeps a window index in step with a changing file table. Add, replace and remove update the
 * table and park a read file's windows aside; then settle moves windows between that aside map and
 * the window index for each file, from the changed id on, whose compared role no longer matches
 * what the index holds. Each change clears settled_ first, and settle lists there the other files
 * it moved.
 */
#include "engine/detect/live_index.h"

#include <algorithm>

int32_t LiveIndex::add(std::string path, std::string nameKey, FileContent content) {
  settled_.clear();
  const int32_t id =
      files_.add(std::move(path), std::move(nameKey), content.read, content.contentKey);
  if (content.read)
    asideWindows_[id] = std::move(content.windows);
  // A new file's windows wait aside, so settle can move them into the index if its role is
  // compared.
  settle(id, {content.contentKey});
  return id;
}

void LiveIndex::replace(int32_t id, FileContent content) {
  const uint64_t oldKey = dropWindows(id);
  files_.update(id, content.read, content.contentKey);
  if (content.read)
    asideWindows_[id] = std::move(content.windows);
  // Both keys: files sharing the old key may gain the compared role once this file leaves it.
  settle(id, {oldKey, content.contentKey});
}

void LiveIndex::remove(int32_t id) {
  const uint64_t oldKey = dropWindows(id);
  // Read before removal, since the table forgets the name once the file is gone.
  const std::string nameKey = files_.nameKey(id);
  files_.remove(id);
  // The removed file's name key is gone from the table; settle by the keys it had.
  if (!nameKey.empty()) {
    const std::vector<int32_t> sameName = files_.idsWithName(nameKey);
    for (const int32_t other : sameName) {
      if (other > id)
        settle(other, {files_.contentKey(other)});
    }
  }
  // The removed id is no longer present, so only files from it on that share its old content key
  // are gathered.
  settle(id, {oldKey});
}

uint64_t LiveIndex::dropWindows(int32_t id) {
  settled_.clear();
  if (compared_.contains(id)) {
    windows_.removeFile(id);
    compared_.erase(id);
  }
  asideWindows_.erase(id);
  return files_.contentKey(id);
}

std::vector<FileStr> LiveIndex::takeWindows(int32_t id) {
  std::vector<FileStr> windows(static_cast<size_t>(windows_.windowCount(id)));
  FileStr first;
  for (size_t i = 0; i < windows.size(); ++i) {
    FileStr& w = windows[i];
    windows_.window(id, static_cast<int32_t>(i), w, first);
    // The high 32 bits go to key and the low 32 bits to key2, so the aside windows carry their
    // full key.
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
  // Only files from `changed` on that share its name or a content key can change role.
  std::vector<int32_t> affected;
  if (changedPresent)
    affected.push_back(changed);
  const auto gather = [&](const std::vector<int32_t>& ids) {
    // Ids before `changed` are skipped; this relies on the id list being ascending.
    for (auto it = std::lower_bound(ids.begin(), ids.end(), changed); it != ids.end(); ++it)
      affected.push_back(*it);
  };
  if (!nameKey.empty())
    gather(files_.idsWithName(nameKey));
  for (const uint64_t key : contentKeys)
    gather(files_.idsWithContent(key));
  std::sort(affected.begin(), affected.end());
  affected.erase(std::unique(affected.begin(), affected.end()), affected.end());
  for (const int32_t id : affected) {
    const bool compare = files_.role(id) == FileTable::Role::kCompared;
    if (compare == compared_.contains(id))
      continue;
    if (compare) {
      // A compared file with nothing aside is added with no windows.
      auto aside = asideWindows_.extract(id);
      windows_.addFile(id, aside.empty() ? std::vector<FileStr>() : aside.mapped(), matchLines_);
      compared_[id] = true;
    } else {
      asideWindows_[id] = takeWindows(id);
      compared_.erase(id);
    }
    if (id != changed)
      settled_.push_back(id);
  }
}
