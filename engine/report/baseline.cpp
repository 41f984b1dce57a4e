#include "engine/report/baseline.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

namespace {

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

}  // namespace

bool loadBaseline(const std::string& file, std::unordered_set<uint64_t>& keys,
                  std::string& reason) {
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (in == nullptr) {
    reason = std::strerror(errno);
    return false;
  }
  std::string text;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
    text.append(buffer, n);
  // A folder opens but cannot be read (EISDIR).
  const int readError = std::ferror(in) ? errno : 0;
  std::fclose(in);
  if (readError != 0) {
    reason = std::strerror(readError);
    return false;
  }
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
  keys.clear();
  for (const nlohmann::json& g : *groups) {
    uint64_t key;
    if (!g.is_object() || !g.contains("key") || !g["key"].is_string() ||
        !parseKey(g["key"].get<std::string>(), key)) {
      reason = "not a Fragmatch JSON report (a group without a 16-digit key)";
      return false;
    }
    keys.insert(key);
  }
  return true;
}
