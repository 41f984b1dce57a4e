// Near-miss joins: matches of the same places that a few changed, inserted or deleted lines split.
//
// Two groups join when they have as many places and every place of the first continues, in the
// same file, into a place of the second that starts after it with at most `maxGap` counted lines
// between them. Places pair up file by file in line order: the i-th place of the first group in a
// file continues into the i-th place of the second in that file, and a pairing in which a joined
// place would reach into the next place of its chain's first group is no join. Joins chain (a group
// that joined a successor may itself be joined by a predecessor), but every group joins at most one
// successor and one predecessor: scanning groups by their first place, each takes the nearest
// successor that is still free. The order depends only on the places, so the result is the same
// for every thread count and every order of the map.
//
// A joined group keeps the first part's key and its order of places; each place spans from the
// first line of its first part to the last line of its last part; its fragments are the parts'
// sum; its kind is kGroupNearMiss, and differingLines holds, per place, the counted lines of the
// gaps together with whatever lines the parts already marked as differing. Parts that touch on
// every side (a gap of 0 lines everywhere: one equal run that the pairing of windows split) join
// too, and keep their kind, exact or renamed.
//
// Which groups chain depends only on their places, not on their kind, so the joins are planned
// before any group is judged renamed: the groups a report leaves out (too small, even joined) can
// go before that judgement, which reads every line of every place, and only the rest is judged.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/detect/dup_collector.h"

class WindowIndex;

class NearMissJoins {
 public:
  // Plans the joins of the exact and renamed groups of `groups` (found with windows of
  // `matchLines` lines in `index`) across gaps of up to `maxGap` counted lines; changes no group.
  // The groups that stand after the joins are those that join no group before them, in the map's
  // order. `groups` must outlive this and keep its groups until join().
  NearMissJoins(GroupMap& groups, const WindowIndex& index, int32_t matchLines, int32_t maxGap);
  NearMissJoins(const NearMissJoins&) = delete;
  NearMissJoins& operator=(const NearMissJoins&) = delete;

  // The standing groups, each the first part of its chain (or the group itself when it joins
  // nothing).
  size_t size() const { return standing_.size(); }
  // The first place (by file, then line) that standing group i has once joined: with a joined
  // group's span, from its first part's start to its last part's end.
  FileStr firstPlace(size_t i) const;
  // The fragments standing group i has once joined: the sum of its parts'.
  int64_t fragments(size_t i) const;
  // Leaves out the standing groups for which drop(i) is true: join() joins nothing into them and
  // returns them no more. The groups that would have joined them still leave the map.
  void dropIf(const std::function<bool(size_t)>& drop);
  // Every group that makes up a standing group: the group and the ones that join it.
  std::vector<DupInfo*> parts() const;
  // Joins the planned chains of the standing groups, as the file comment says, and erases the
  // groups that joined others from the map. Returns the standing groups, once joined.
  std::vector<DupInfo*> join();

 private:
  // One group that may take part in a join, with what the joins ask of its places.
  struct Part {
    DupInfo* group = nullptr;
    // Where the part's entries start in order_ and lastIndex_, one per place.
    size_t from = 0;
    int next = -1;
    int prev = -1;
    // The first part of the chain this part ends, itself when none joined it.
    int head = -1;
    size_t count() const { return group->places.size(); }
  };
  struct Standing {
    DupInfo* group = nullptr;
    // Its entry in parts_, or -1 when it can join nothing.
    int part = -1;
  };

  const FileStr& placeAt(const Part& part, size_t i) const;
  // The counted-line index of the last line of place i (in order) of `part`.
  int32_t lastIndex(const Part& part, size_t i);
  bool continuesInto(const Part& head, const Part& a, const Part& b);

  GroupMap& groups_;
  const WindowIndex& index_;
  int32_t matchLines_ = 0;
  int32_t maxGap_ = 0;
  std::vector<Part> parts_;
  // Per part, per place: indexes into group->places ordered by file, then line; and the
  // counted-line index of that place's last line, once asked for.
  std::vector<uint32_t> order_;
  std::vector<int32_t> lastIndex_;
  std::vector<Standing> standing_;
};
