/*
 * Loads an earlier JSON report into a Baseline and answers whether a run's group is old.
 * loadBaseline reads the whole file, checks the header (version 1, tool name, a groups array),
 * then parses each group's hex key, optional line hashes and place paths, and passes each to add.
 * Every group goes into groups; one without text is also put in keysOnly by its key. Each add
 * clears the lead-line index, which containing rebuilds lazily on its next lookup. isOld checks
 * keysOnly first, then picks the candidate group with the most places and compares place counts.
 */
#include "engine/report/baseline.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <utility>

#include "engine/report/group_text.h"

namespace {

// Accepts exactly 16 hex digits of either case, most significant first; e.g. "000000000000001f"
// gives 31. Any other length or character returns false.
bool parseKey(const std::string& text, uint64_t& key) {
  if (text.size() != 16)
    return false;
  key = 0;
  for (const char c : text) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return false;
    }
    key = key << 4 | static_cast<uint64_t>(digit);
  }
  return true;
}

// Folds the line hashes in order into one value, so the index is keyed on the ordered run of
// leading lines.
uint64_t combine(const uint32_t* lines, size_t n) {
  uint64_t h = 0x9e3779b97f4a7c15u;
  for (size_t i = 0; i < n; ++i)
    h = (h ^ lines[i]) * 0x100000001b3u;
  return h;
}

}  // namespace

void Baseline::add(BaselineGroup group) {
  if (group.hasLines)
    withLines = true;
  else
    keysOnly.insert(group.key);
  groups.push_back(std::move(group));
  // A new group may hold new lead positions, so the index for every length is cleared and marked
  // unbuilt; the next containing call rebuilds it.
  for (size_t k = 0; k < kLead; ++k) {
    index[k].clear();
    indexed[k] = false;
  }
}

std::vector<const BaselineGroup*> Baseline::containing(const std::vector<uint32_t>& lines) const {
  std::vector<const BaselineGroup*> found;
  if (lines.empty())
    return found;
  // At most kLead leading lines are used; e.g. a 3-line text uses index[2], built from every
  // 3-line run of every group, while an 8-line text uses index[3].
  const size_t lead = std::min(lines.size(), kLead);
  auto& positions = index[lead - 1];
  if (!indexed[lead - 1]) {
    for (uint32_t g = 0; g < groups.size(); ++g) {
      const std::vector<uint32_t>& text = groups[g].lines;
      // A group shorter than lead, including a key-only group with no lines, adds no positions.
      for (size_t at = 0; at + lead <= text.size(); ++at)
        positions.emplace(combine(&text[at], lead), std::make_pair(g, static_cast<uint32_t>(at)));
    }
    indexed[lead - 1] = true;
  }
  // A hash hit is only a candidate: the whole text must fit from that start and match line by
  // line.
  const auto [from, to] = positions.equal_range(combine(lines.data(), lead));
  for (auto it = from; it != to; ++it) {
    const BaselineGroup& g = groups[it->second.first];
    const size_t at = it->second.second;
    if (at + lines.size() <= g.lines.size() &&
        std::equal(lines.begin(), lines.end(), g.lines.begin() + static_cast<ptrdiff_t>(at)) &&
        (found.empty() || found.back() != &g)) {
      found.push_back(&g);
    }
  }
  return found;
}

bool Baseline::isOld(const std::vector<uint32_t>& lines, uint64_t key, size_t placeCount,
                     const BaselineGroup*& closest) const {
  closest = nullptr;
  // A key-only group decides by key alone, whatever the lines or the place count.
  if (keysOnly.contains(key))
    return true;
  // A file that can no longer be read gives no text; its key still names the same first window.
  if (lines.empty()) {
    // With no text, the same-key group with the most places is the candidate; on a tie the first
    // one found is kept.
    for (const BaselineGroup& g : groups) {
      if (g.key == key && (closest == nullptr || g.paths.size() > closest->paths.size()))
        closest = &g;
    }
    return closest != nullptr && closest->paths.size() >= placeCount;
  }
  for (const BaselineGroup* g : containing(lines)) {
    if (closest == nullptr || g->paths.size() > closest->paths.size())
      closest = g;
  }
  // closest stays set even when the answer is false, so it can still account for some of the
  // places.
  return closest != nullptr && closest->paths.size() >= placeCount;
}

bool loadBaseline(const std::string& file, Baseline& baseline, std::string& reason) {
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (in == nullptr) {
    reason = std::strerror(errno);
    return false;
  }
  std::string text;
  char buffer[65536];
  size_t n;
  // fread returns 0 both at the end and on an error; ferror below tells them apart.
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
    text.append(buffer, n);
  // A folder opens but cannot be read (EISDIR).
  const int readError = std::ferror(in) ? errno : 0;
  // errno is read before this call, which could overwrite it.
  std::fclose(in);
  if (readError != 0) {
    reason = std::strerror(readError);
    return false;
  }
  // Parsing with exceptions off: invalid JSON gives a discarded value instead of throwing.
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  const char* notReport = "not a Fragmatch JSON report";
  if (doc.is_discarded() || !doc.is_object()) {
    reason = notReport;
    return false;
  }
  const auto version = doc.find("version");
  const auto tool = doc.find("tool");
  const auto groups = doc.find("groups");
  if (version == doc.end() || *version != 1 || tool == doc.end() || !tool->is_object() ||
      tool->value("name", nlohmann::json()) != "Fragmatch" || groups == doc.end() ||
      !groups->is_array()) {
    reason = notReport;
    return false;
  }
  // The caller's baseline is replaced only once the header passes; a bad group later returns false
  // with the groups before it already added.
  baseline = Baseline();
  for (const nlohmann::json& g : *groups) {
    BaselineGroup group;
    if (!g.is_object() || !g.contains("key") || !g["key"].is_string() ||
        !parseKey(g["key"].get<std::string>(), group.key)) {
      reason = "not a Fragmatch JSON report (a group without a 16-digit key)";
      return false;
    }
    const auto lines = g.find("lineHashes");
    if (lines != g.end()) {
      // Only a lineHashes string that parses sets hasLines; without the field the group stays
      // key-only.
      if (!lines->is_string() || !parseLineHashes(lines->get<std::string>(), group.lines)) {
        reason = "not a Fragmatch JSON report (lineHashes not in groups of 8 hex digits)";
        return false;
      }
      group.hasLines = true;
    }
    const auto places = g.find("places");
    // A missing or non-array places field leaves zero places; a place without a string path still
    // counts, as an empty path.
    if (places != g.end() && places->is_array()) {
      for (const nlohmann::json& p : *places) {
        if (p.is_object() && p.contains("path") && p["path"].is_string())
          group.paths.push_back(p["path"].get<std::string>());
        else
          group.paths.emplace_back();
      }
    }
    baseline.add(std::move(group));
  }
  return true;
}
