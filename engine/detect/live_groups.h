// The groups of a live index, kept up to date file by file.
//
// A group is the fold, in file order, of the fragments whose first window has its key; a file's
// fragments depend only on its own windows and the first places of their keys. So when one file
// changes, the only other files whose fragments can change are those that pair a window with a
// first place that moves: the files that paired into the changed file, and, for a key whose first
// place the changed file takes over from a later file, that file and the files that paired into
// it. Those files are grouped again, and only the groups of the keys their fragments had or have
// are folded again. A file added after every other (the first reading of a tree) is grouped once
// and its fragments are appended to their groups.
//
// Queries give exactly the groups, places and order of a search over the same files in id order.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/detect/dup_collector.h"
#include "engine/detect/live_index.h"

// What the reader found besides the windows, for the figures and the copy groups.
struct FileLines {
  // Line number of the last line the lexer handed on.
  int32_t lastLineNo = 0;
  // Lines that were counted (not blank, not comment).
  int32_t countedLines = 0;
};

class LiveGroups {
 public:
  explicit LiveGroups(int32_t matchLines) : matchLines_(matchLines), index_(matchLines) {}

  // As LiveIndex::add, replace and remove, keeping the groups in step. Files get no name key: the
  // servers search files of the same name in different folders alike.
  int32_t add(std::string path, FileContent content, FileLines lines);
  void replace(int32_t id, FileContent content, FileLines lines);
  void remove(int32_t id);

  const LiveIndex& index() const { return index_; }

  // The groups with a place in file `id` (the copy group it belongs to included), in report order.
  std::vector<DupInfo> groupsOf(int32_t id) const;
  // Every group, copy groups included, in report order: the copy groups are made into `copies`,
  // the others are the index's own (valid until the next change).
  std::vector<const DupInfo*> allGroups(std::vector<DupInfo>& copies) const;
  // The groups that a text would be in if it were added after every file: `content` its reading,
  // `id` the number its places get (greater than every id of the index). Nothing changes.
  std::vector<DupInfo> groupsWith(const FileContent& content, const FileLines& lines,
                                  int32_t id) const;

  // Files compared, and the lines of those files: a search's "Files" and "Lines".
  int64_t comparedFiles() const;
  int64_t comparedLines() const;

 private:
  // Groups the windows of file `id` as the index holds them now.
  std::vector<Fragment> fragmentsOf(int32_t id) const;
  // The files that pair a window into file `id`.
  std::vector<int32_t> pairingInto(int32_t id) const;
  // Groups the files of `changed` again and folds the groups their keys name again.
  void regroup(std::vector<int32_t> changed);
  void regroupAll();
  void rebuild(uint64_t key);
  DupInfo copyGroup(int32_t original) const;
  std::vector<int32_t> copiesOf(int32_t original) const;

  int32_t matchLines_;
  LiveIndex index_;
  std::vector<FileLines> lines_;
  // By file id: its fragments, in the order matching made them.
  std::vector<std::vector<Fragment>> fragments_;
  GroupMap groups_;
  // Group key -> the files with fragments of it, ascending.
  std::unordered_map<uint64_t, std::vector<int32_t>> groupFiles_;
  // File id -> the files whose fragments pair into it, with how many fragments.
  std::unordered_map<int32_t, std::unordered_map<int32_t, int32_t>> incoming_;
};
