#include "engine/detect/live_groups.h"

#include <algorithm>
#include <unordered_set>

#include "engine/detect/grouping.h"
#include "engine/detect/window_index.h"

namespace {

void insertSorted(std::vector<int32_t>& ids, int32_t id) {
  const auto at = std::lower_bound(ids.begin(), ids.end(), id);
  if (at == ids.end() || *at != id)
    ids.insert(at, id);
}

std::vector<DupInfo> inReportOrder(std::vector<DupInfo> groups) {
  std::sort(groups.begin(), groups.end(), groupBefore);
  return groups;
}

}  // namespace

int32_t LiveGroups::add(std::string path, FileContent content, FileLines lines) {
  const int32_t id = index_.add(std::move(path), std::string(), std::move(content));
  if (lines_.size() <= static_cast<size_t>(id))
    lines_.resize(static_cast<size_t>(id) + 1);
  lines_[static_cast<size_t>(id)] = lines;
  if (!index_.settled().empty()) {
    regroupAll();
    return id;
  }
  // Added after every file: it takes no first place from another file, and no file pairs into it.
  regroup({id});
  return id;
}

void LiveGroups::replace(int32_t id, FileContent content, FileLines lines) {
  // The files whose pairs may change, found before the index changes: those that paired into
  // this file (its first places move), and for each key whose first place lies in a later file,
  // which this file now takes over, that file and those that paired into it.
  std::vector<int32_t> changed = pairingInto(id);
  changed.push_back(id);
  std::unordered_set<int32_t> later;
  FileStr first;
  for (const FileStr& w : content.windows) {
    if (index_.windows().findFirst(w.fullKey(), first) && first.fileIndex > id)
      later.insert(first.fileIndex);
  }
  for (const int32_t file : later) {
    changed.push_back(file);
    const std::vector<int32_t> into = pairingInto(file);
    changed.insert(changed.end(), into.begin(), into.end());
  }
  index_.replace(id, std::move(content));
  lines_[static_cast<size_t>(id)] = lines;
  if (!index_.settled().empty())
    regroupAll();
  else
    regroup(std::move(changed));
}

void LiveGroups::remove(int32_t id) {
  std::vector<int32_t> changed = pairingInto(id);
  changed.push_back(id);
  index_.remove(id);
  if (!index_.settled().empty())
    regroupAll();
  else
    regroup(std::move(changed));
}

std::vector<int32_t> LiveGroups::pairingInto(int32_t id) const {
  std::vector<int32_t> files;
  const auto found = incoming_.find(id);
  if (found != incoming_.end()) {
    for (const auto& [file, count] : found->second)
      files.push_back(file);
  }
  return files;
}

std::vector<Fragment> LiveGroups::fragmentsOf(int32_t id) const {
  // The pass of a search's matching over one file, its fragments kept in order.
  std::vector<Fragment> out;
  pairFile(index_.windows(), id, matchLines_, out, nullptr);
  return out;
}

void LiveGroups::rebuild(uint64_t key) {
  const auto files = groupFiles_.find(key);
  if (files == groupFiles_.end()) {
    groups_.erase(key);
    return;
  }
  DupInfo group;
  for (const int32_t file : files->second) {
    for (const Fragment& f : fragments_[static_cast<size_t>(file)]) {
      if (f.here.fullKey() == key)
        foldFragment(group, f, matchLines_);
    }
  }
  groups_[key] = std::move(group);
}

void LiveGroups::regroup(std::vector<int32_t> changed) {
  std::sort(changed.begin(), changed.end());
  changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
  if (fragments_.size() < lines_.size())
    fragments_.resize(lines_.size());
  // Keys whose group lost a fragment, or gained one that is not after all of its others: folded
  // again from the start. Keys that only gained fragments at their end take them as they come.
  std::unordered_set<uint64_t> refold;
  std::vector<std::pair<uint64_t, const Fragment*>> appended;
  for (const int32_t id : changed) {
    std::vector<Fragment>& mine = fragments_[static_cast<size_t>(id)];
    for (const Fragment& f : mine) {
      const uint64_t key = f.here.fullKey();
      refold.insert(key);
      auto& into = incoming_[f.there.fileIndex];
      if (--into[id] == 0)
        into.erase(id);
      if (into.empty())
        incoming_.erase(f.there.fileIndex);
      const auto files = groupFiles_.find(key);
      if (files != groupFiles_.end()) {
        std::erase(files->second, id);
        if (files->second.empty())
          groupFiles_.erase(files);
      }
    }
    mine = fragmentsOf(id);
    for (const Fragment& f : mine) {
      const uint64_t key = f.here.fullKey();
      ++incoming_[f.there.fileIndex][id];
      std::vector<int32_t>& files = groupFiles_[key];
      const bool atEnd = files.empty() || files.back() <= id;
      insertSorted(files, id);
      if (!atEnd)
        refold.insert(key);
      appended.emplace_back(key, &f);
    }
  }
  for (const auto& [key, f] : appended) {
    if (!refold.contains(key))
      foldFragment(groups_[key], *f, matchLines_);
  }
  for (const uint64_t key : refold)
    rebuild(key);
}

void LiveGroups::regroupAll() {
  fragments_.assign(lines_.size(), {});
  groups_.clear();
  groupFiles_.clear();
  incoming_.clear();
  for (const int32_t id : index_.windows().files())
    regroup({id});
}

std::vector<int32_t> LiveGroups::copiesOf(int32_t original) const {
  std::vector<int32_t> copies;
  const FileTable& files = index_.files();
  for (const int32_t id : files.idsWithContent(files.contentKey(original))) {
    if (id > original && files.role(id) == FileTable::Role::kCopy &&
        files.originalOf(id) == original && lines_[static_cast<size_t>(id)].countedLines > 0)
      copies.push_back(id);
  }
  return copies;
}

DupInfo LiveGroups::copyGroup(int32_t original) const {
  // As a search makes it: the original's whole file, then each copy's, in the order files came.
  const auto wholeFile = [&](int32_t id) {
    const FileLines& l = lines_[static_cast<size_t>(id)];
    FileStr p;
    p.key = static_cast<uint32_t>(index_.files().contentKey(original) >> 32);
    p.key2 = static_cast<uint32_t>(index_.files().contentKey(original));
    p.fileIndex = id;
    p.lineIndex = 0;
    p.filePos = 0;
    p.lineNo = 1;
    p.lineSpan = std::max<int32_t>(l.lastLineNo, 1);
    return p;
  };
  DupInfo g;
  g.kind = kGroupCopy;
  g.longest = wholeFile(original);
  g.key = g.longest.key;
  g.key2 = g.longest.key2;
  g.normalizedLines = lines_[static_cast<size_t>(original)].countedLines;
  g.places.push_back(g.longest);
  for (const int32_t copy : copiesOf(original))
    g.places.push_back(wholeFile(copy));
  return g;
}

std::vector<DupInfo> LiveGroups::groupsOf(int32_t id) const {
  std::vector<DupInfo> out;
  if (!index_.files().present(id))
    return out;
  std::unordered_set<uint64_t> keys;
  if (static_cast<size_t>(id) < fragments_.size()) {
    for (const Fragment& f : fragments_[static_cast<size_t>(id)])
      keys.insert(f.here.fullKey());
  }
  for (const int32_t file : pairingInto(id)) {
    for (const Fragment& f : fragments_[static_cast<size_t>(file)]) {
      if (f.there.fileIndex == id)
        keys.insert(f.here.fullKey());
    }
  }
  for (const uint64_t key : keys)
    out.push_back(groups_.at(key));
  const FileTable& files = index_.files();
  const FileTable::Role role = files.role(id);
  // A copy with no counted line is in no group.
  const bool counted = lines_[static_cast<size_t>(id)].countedLines > 0;
  const int32_t original = role == FileTable::Role::kCopy && counted ? files.originalOf(id)
                           : role == FileTable::Role::kCompared      ? id
                                                                     : -1;
  if (original >= 0 && !copiesOf(original).empty())
    out.push_back(copyGroup(original));
  return inReportOrder(std::move(out));
}

std::vector<const DupInfo*> LiveGroups::allGroups(std::vector<DupInfo>& copies) const {
  copies.clear();
  for (const int32_t id : index_.files().ids()) {
    if (index_.compared(id) && !copiesOf(id).empty())
      copies.push_back(copyGroup(id));
  }
  std::vector<const DupInfo*> out;
  out.reserve(groups_.size() + copies.size());
  for (const auto& [key, group] : groups_)
    out.push_back(&group);
  for (const DupInfo& group : copies)
    out.push_back(&group);
  std::sort(out.begin(), out.end(),
            [](const DupInfo* a, const DupInfo* b) { return groupBefore(*a, *b); });
  return out;
}

std::vector<DupInfo> LiveGroups::groupsWith(const FileContent& content, const FileLines& lines,
                                            int32_t id) const {
  std::vector<DupInfo> out;
  if (!content.read)
    return out;
  const FileTable& files = index_.files();
  // A copy of a compared file is not matched: it joins that file's copy group.
  for (const int32_t other : files.idsWithContent(content.contentKey)) {
    if (!index_.compared(other))
      continue;
    if (lines.countedLines > 0) {
      DupInfo g = copyGroup(other);
      FileStr p = g.longest;
      p.fileIndex = id;
      p.lineSpan = std::max<int32_t>(lines.lastLineNo, 1);
      g.places.push_back(p);
      out.push_back(std::move(g));
    }
    return out;
  }
  // The text's windows pair with the first places of their keys in the index, or with an earlier
  // window of the text itself; its fragments join the groups of the index.
  std::vector<Fragment> fragments;
  DupCollector collector(matchLines_, fragments);
  std::unordered_map<uint64_t, FileStr> ownFirst;
  for (FileStr here : content.windows) {
    here.fileIndex = id;
    FileStr there;
    if (!index_.windows().findFirst(here.fullKey(), there)) {
      const auto [it, first] = ownFirst.emplace(here.fullKey(), here);
      if (first)
        continue;
      there = it->second;
    }
    collector.pairWindow(here, there);
  }
  collector.flushFragment();
  GroupMap groups;
  for (const Fragment& f : fragments) {
    const auto [it, added] = groups.try_emplace(f.here.fullKey());
    if (added) {
      const auto known = groups_.find(f.here.fullKey());
      if (known != groups_.end())
        it->second = known->second;
    }
    foldFragment(it->second, f, matchLines_);
  }
  for (auto& [key, group] : groups)
    out.push_back(std::move(group));
  return inReportOrder(std::move(out));
}

int64_t LiveGroups::comparedFiles() const {
  int64_t n = 0;
  for (const int32_t id : index_.files().ids())
    n += index_.compared(id) ? 1 : 0;
  return n;
}

int64_t LiveGroups::comparedLines() const {
  int64_t n = 0;
  for (const int32_t id : index_.files().ids()) {
    if (index_.compared(id))
      n += lines_[static_cast<size_t>(id)].lastLineNo;
  }
  return n;
}
