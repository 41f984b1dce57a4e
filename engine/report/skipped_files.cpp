#include "engine/report/skipped_files.h"

#include "engine/report/skipped_files_json.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace {

using Counts = std::map<std::string, int64_t>;

// The entries by count, the larger first, then by name: the commonest cause comes first, and the
// order is the same on every run.
std::vector<std::pair<std::string, int64_t>> byCount(const Counts& counts) {
  std::vector<std::pair<std::string, int64_t>> sorted(counts.begin(), counts.end());
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  return sorted;
}

int64_t sum(const Counts& counts) {
  int64_t n = 0;
  for (const auto& entry : counts)
    n += entry.second;
  return n;
}

}  // namespace

std::string withThousands(int64_t n) {
  const bool negative = n < 0;
  std::string digits = std::to_string(negative ? -n : n);
  for (size_t at = digits.size(); at > 3; at -= 3)
    digits.insert(at - 3, ",");
  return negative ? "-" + digits : digits;
}

std::string skippedFilesLine(const Reporter::Skipped& skipped) {
  const int64_t total = skipped.total();
  if (total == 0)
    return {};
  std::vector<std::string> parts;
  if (const int64_t n = sum(skipped.languages); n > 0) {
    std::string part = withThousands(n) + " in languages not searched (";
    for (const auto& [name, count] : byCount(skipped.languages))
      part += name + " " + withThousands(count) + ", ";
    part.resize(part.size() - 2);
    parts.push_back(part + "; add --languages=all)");
  }
  if (skipped.sameName > 0)
    parts.push_back(withThousands(skipped.sameName) +
                    " with the same name as an earlier file (add -d)");
  if (skipped.longLine > 0)
    parts.push_back(withThousands(skipped.longLine) + " with a line over 3,200 bytes");
  if (skipped.hugeLine > 0)
    parts.push_back(withThousands(skipped.hugeLine) + " with a line over 1 MiB");
  if (skipped.binary > 0)
    parts.push_back(withThousands(skipped.binary) + " binary (non-text)");
  if (const int64_t n = sum(skipped.unreadable); n > 0) {
    // One reason needs no count of its own.
    std::string part = withThousands(n) + " unreadable (";
    if (skipped.unreadable.size() == 1) {
      part += skipped.unreadable.begin()->first;
    } else {
      for (const auto& [reason, count] : byCount(skipped.unreadable))
        part += reason + " " + withThousands(count) + ", ";
      part.resize(part.size() - 2);
    }
    parts.push_back(part + ")");
  }
  std::string line = withThousands(total) + (total == 1 ? " file" : " files") + " not searched: ";
  for (size_t i = 0; i < parts.size(); ++i)
    line += (i == 0 ? "" : ", ") + parts[i];
  return line;
}

nlohmann::ordered_json skippedFilesJson(const Reporter::Skipped& skipped) {
  nlohmann::ordered_json languages = nlohmann::ordered_json::object();
  for (const auto& [name, count] : byCount(skipped.languages))
    languages[name] = count;
  nlohmann::ordered_json reasons = nlohmann::ordered_json::object();
  for (const auto& [reason, count] : byCount(skipped.unreadable))
    reasons[reason] = count;
  nlohmann::ordered_json out;
  out["files"] = skipped.total();
  out["languagesNotSearched"] = sum(skipped.languages);
  out["languages"] = std::move(languages);
  out["sameName"] = skipped.sameName;
  out["longLine"] = skipped.longLine;
  out["hugeLine"] = skipped.hugeLine;
  out["binary"] = skipped.binary;
  out["unreadable"] = sum(skipped.unreadable);
  out["unreadableReasons"] = std::move(reasons);
  return out;
}
