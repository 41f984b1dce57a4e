/*
 * Keeps files in a vector by id, along with a path map and two sorted id lists per key, one for
 * name keys and one for content keys; add, update and remove keep these in step through index and
 * unindex. The role queries read only those lists. sameNameOriginal takes the lowest id that
 * shares the name, and copyOriginal walks earlier ids with the same content, skipping any that are
 * themselves same-name files. update and remove must unindex before they change an entry, because
 * unindex finds the lists through the entry's current keys.
 */
#include "engine/detect/file_table.h"

#include <algorithm>

namespace {

const std::vector<int32_t> kNoIds;

void insertSorted(std::vector<int32_t>& ids, int32_t id) {
  // Inserting at lower_bound keeps the list ascending, so the front is always the lowest id; a
  // fresh id from add lands at the end, while update puts an older id back in its place.
  ids.insert(std::lower_bound(ids.begin(), ids.end(), id), id);
}

template <typename Map, typename Key>
void eraseId(Map& map, const Key& key, int32_t id) {
  const auto it = map.find(key);
  if (it == map.end())
    return;
  std::vector<int32_t>& ids = it->second;
  // The id is erased only when found, and a list left empty is dropped so lookups fall through to
  // kNoIds.
  const auto at = std::lower_bound(ids.begin(), ids.end(), id);
  if (at != ids.end() && *at == id)
    ids.erase(at);
  if (ids.empty())
    map.erase(it);
}

}  // namespace

int32_t FileTable::add(std::string path, std::string nameKey, bool read, uint64_t contentKey) {
  Entry e;
  e.path = std::move(path);
  e.nameKey = std::move(nameKey);
  e.read = read;
  e.contentKey = contentKey;
  e.present = true;
  // The id is the size before the push, giving 0, 1, 2 and so on; removed entries stay in files_,
  // so no id is handed out twice.
  const auto id = static_cast<int32_t>(files_.size());
  // Adding a path again points the map at the new id; remove erases a path only while it still
  // maps to its own id.
  byPath_[e.path] = id;
  files_.push_back(std::move(e));
  index(id);
  return id;
}

void FileTable::index(int32_t id) {
  const Entry& e = files_[static_cast<size_t>(id)];
  if (!e.nameKey.empty())
    insertSorted(byName_[e.nameKey], id);
  // An unread file's contentKey is left out of byContent_, so it can neither be nor have a copy.
  if (e.read)
    insertSorted(byContent_[e.contentKey], id);
}

void FileTable::unindex(int32_t id) {
  const Entry& e = files_[static_cast<size_t>(id)];
  if (!e.nameKey.empty())
    eraseId(byName_, e.nameKey, id);
  if (e.read)
    eraseId(byContent_, e.contentKey, id);
}

const std::vector<int32_t>& FileTable::idsWithName(const std::string& nameKey) const {
  const auto it = byName_.find(nameKey);
  // A shared empty vector lets a miss return a reference that stays valid.
  return it == byName_.end() ? kNoIds : it->second;
}

const std::vector<int32_t>& FileTable::idsWithContent(uint64_t contentKey) const {
  const auto it = byContent_.find(contentKey);
  return it == byContent_.end() ? kNoIds : it->second;
}

void FileTable::update(int32_t id, bool read, uint64_t contentKey) {
  unindex(id);
  Entry& e = files_[static_cast<size_t>(id)];
  e.read = read;
  e.contentKey = contentKey;
  index(id);
}

void FileTable::remove(int32_t id) {
  unindex(id);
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
  const std::vector<int32_t>& same = idsWithName(e.nameKey);
  // With the name list [2, 5, 9], ids 5 and 9 give 2, while id 2 gives -1 because it is the front.
  return !same.empty() && same.front() < id ? same.front() : -1;
}

int32_t FileTable::copyOriginal(int32_t id) const {
  const Entry& e = files_[static_cast<size_t>(id)];
  // The list is ascending, so scanning stops at the first id not earlier than `id`; for the list
  // [1, 4, 7] and id 7, where 1 is itself a same-name file, the result is 4.
  for (const int32_t i : idsWithContent(e.contentKey)) {
    if (i >= id)
      break;
    if (sameNameOriginal(i) < 0)
      return i;
  }
  return -1;
}

FileTable::Role FileTable::role(int32_t id) const {
  // The same-name rule is tried before the read check, so an unread file with an earlier name
  // match is kSameName.
  if (sameNameOriginal(id) >= 0)
    return Role::kSameName;
  if (!files_[static_cast<size_t>(id)].read)
    return Role::kUnread;
  return copyOriginal(id) >= 0 ? Role::kCopy : Role::kCompared;
}

int32_t FileTable::originalOf(int32_t id) const {
  const int32_t sameName = sameNameOriginal(id);
  // For an unread file, sameName is -1 here.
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
