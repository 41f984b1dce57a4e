// A baseline: the group keys of an earlier JSON report, whose groups a run leaves out.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>

// Reads the group keys of the JSON report in file. Returns false, with the reason in reason, when
// the file cannot be read or is not a Fragmatch JSON report: a baseline that silently hid nothing
// (or everything) would make a failing run look like a success.
bool loadBaseline(const std::string& file, std::unordered_set<uint64_t>& keys, std::string& reason);
