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
#pragma once

#include <cstdint>

#include "engine/detect/dup_collector.h"

class WindowIndex;

// Joins the exact and renamed groups of `groups` (found with windows of `matchLines` lines in
// `index`) across gaps of up to `maxGap` counted lines, in place. Returns how many groups were
// joined into others (and so left the map).
int64_t joinNearMisses(GroupMap& groups, const WindowIndex& index, int32_t matchLines,
                       int32_t maxGap);
