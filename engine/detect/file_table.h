// The files of a live index, by stable id, and the two rules that keep a file out of matching.
//
// An id is given once and never again while the table lives, so a place that names a file keeps
// naming it through every later change; ids grow in the order files are added, and that order is
// the order of files everywhere (first places, order of groups), as the order files are accepted
// is in a search. The rules are those of a search, as filters over the files present:
// - same name: with a name key (the upper-cased name, given only when the rule is on), a file is
//   passed over when an earlier file has the same key, whatever became of that earlier file;
// - copy: a file that was read is passed over when an earlier file that was compared (not passed
//   over, read) has the same content key.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class FileTable {
 public:
  // What a file is to matching.
  enum class Role : uint8_t {
    kCompared,  // its windows are matched
    kSameName,  // passed over for an earlier file of the same name
    kCopy,      // passed over as a copy of an earlier file
    kUnread,    // not read (could not be opened, not text): no content
  };

  // Adds a file and returns its id. An empty `nameKey` keeps it out of the same-name rule;
  // `read` false means it has no content.
  int32_t add(std::string path, std::string nameKey, bool read, uint64_t contentKey);
  // A new content of file `id` (read again, or no longer readable).
  void update(int32_t id, bool read, uint64_t contentKey);
  void remove(int32_t id);

  // The id of the file at `path`, or -1.
  int32_t find(const std::string& path) const;
  bool present(int32_t id) const;
  const std::string& path(int32_t id) const { return files_[static_cast<size_t>(id)].path; }
  const std::string& nameKey(int32_t id) const { return files_[static_cast<size_t>(id)].nameKey; }
  bool read(int32_t id) const { return files_[static_cast<size_t>(id)].read; }
  uint64_t contentKey(int32_t id) const { return files_[static_cast<size_t>(id)].contentKey; }
  // The role of present file `id` under the rules, given the files present now.
  Role role(int32_t id) const;
  // The earlier file that makes `id` a copy or a same-name file; -1 for the other roles.
  int32_t originalOf(int32_t id) const;
  // Present files in id order.
  std::vector<int32_t> ids() const;
  // Present files with name key `nameKey` (not empty), and present read files with content key
  // `contentKey`, each in id order: the only files a change of one file can move between roles.
  const std::vector<int32_t>& idsWithName(const std::string& nameKey) const;
  const std::vector<int32_t>& idsWithContent(uint64_t contentKey) const;

 private:
  struct Entry {
    std::string path;
    std::string nameKey;
    uint64_t contentKey = 0;
    bool read = false;
    bool present = false;
  };
  int32_t sameNameOriginal(int32_t id) const;
  int32_t copyOriginal(int32_t id) const;

  void index(int32_t id);
  void unindex(int32_t id);

  std::vector<Entry> files_;
  // Path -> id of the present file there.
  std::unordered_map<std::string, int32_t> byPath_;
  // The same lists as idsWithName and idsWithContent, so that the rules look at the few files
  // that share a key rather than at every file before: a workspace is loaded file by file.
  std::unordered_map<std::string, std::vector<int32_t>> byName_;
  std::unordered_map<uint64_t, std::vector<int32_t>> byContent_;
};
