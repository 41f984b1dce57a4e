#include "engine/detect/file_table.h"

int32_t FileTable::add(std::string path, std::string nameKey, bool read, uint64_t contentKey) {
  Entry e;
  e.path = std::move(path);
  e.nameKey = std::move(nameKey);
  e.read = read;
  e.contentKey = contentKey;
  e.present = true;
  const auto id = static_cast<int32_t>(files_.size());
  byPath_[e.path] = id;
  files_.push_back(std::move(e));
  return id;
}

void FileTable::update(int32_t id, bool read, uint64_t contentKey) {
  Entry& e = files_[static_cast<size_t>(id)];
  e.read = read;
  e.contentKey = contentKey;
}

void FileTable::remove(int32_t id) {
  Entry& e = files_[static_cast<size_t>(id)];
  e.present = false;
  const auto it = byPath_.find(e.path);
  if (it != byPath_.end() && it->second == id)
    byPath_.erase(it);
  // The id stays taken; its strings are not needed any more.
  std::string().swap(e.path);
  std::string().swap(e.nameKey);
}

int32_t FileTable::find(const std::string& path) const {
  const auto it = byPath_.find(path);
  return it == byPath_.end() ? -1 : it->second;
}

bool FileTable::present(int32_t id) const {
  return id >= 0 && static_cast<size_t>(id) < files_.size() &&
         files_[static_cast<size_t>(id)].present;
}

int32_t FileTable::sameNameOriginal(int32_t id) const {
  const Entry& e = files_[static_cast<size_t>(id)];
  if (e.nameKey.empty())
    return -1;
  // A search registers every name it examines, read or not, copy or not.
  for (int32_t i = 0; i < id; ++i) {
    const Entry& o = files_[static_cast<size_t>(i)];
    if (o.present && o.nameKey == e.nameKey)
      return i;
  }
  return -1;
}

int32_t FileTable::copyOriginal(int32_t id) const {
  const Entry& e = files_[static_cast<size_t>(id)];
  for (int32_t i = 0; i < id; ++i) {
    const Entry& o = files_[static_cast<size_t>(i)];
    if (o.present && o.read && o.contentKey == e.contentKey && sameNameOriginal(i) < 0)
      return i;
  }
  return -1;
}

FileTable::Role FileTable::role(int32_t id) const {
  if (sameNameOriginal(id) >= 0)
    return Role::kSameName;
  if (!files_[static_cast<size_t>(id)].read)
    return Role::kUnread;
  return copyOriginal(id) >= 0 ? Role::kCopy : Role::kCompared;
}

int32_t FileTable::originalOf(int32_t id) const {
  const int32_t sameName = sameNameOriginal(id);
  if (sameName >= 0 || !files_[static_cast<size_t>(id)].read)
    return sameName;
  return copyOriginal(id);
}

std::vector<int32_t> FileTable::ids() const {
  std::vector<int32_t> v;
  for (size_t id = 0; id < files_.size(); ++id) {
    if (files_[id].present)
      v.push_back(static_cast<int32_t>(id));
  }
  return v;
}
