#include "server/workspace.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "config/languages.h"
#include "engine/detect/search_driver.h"
#include "platform/fs.h"

namespace {

// The servers talk to their client on standard output, so a search's own report text and
// progress go nowhere.
class SilentTarget : public ReportTarget {
 public:
  void write(std::string_view) override {}
};

// The scratch folder's subfolder for unsaved buffer n. A name that no workspace pattern is likely
// to meet, since --exclude patterns are matched below every search path, the scratch one too.
std::string bufferFolder(int32_t n) {
  return "~fmat-buffer-" + std::to_string(n);
}

// The extension a snippet's scratch file gets, mapped to the language asked for, so that a
// language known only by file names (Makefile) is read as well.
constexpr const char* kSnippetExtension = "FMATSNIPPET";

bool writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out.flush());
}

}  // namespace

std::string workspacePath(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos)
    return {};
  std::string absolute = path;
  if (absolute[0] != '/') {
    std::error_code ec;
    const std::string cwd = std::filesystem::current_path(ec).string();
    if (ec)
      return {};
    absolute = cwd + "/" + path;
  }
  std::string full;
  if (!platform::fullPath(absolute, full))
    return {};
  return full;
}

Workspace::Workspace(const Settings& settings, const std::vector<std::string>& roots)
    : settings_(settings) {
  // The editor marks each file's copies, so two files of the same name in different folders
  // are both searched; the design's same-name rule would leave one of them unmarked.
  settings_.excludeSameNameFiles = 0;
  settings_.recurse = 1;
  settings_.reportFormat = kFormatJson;
  settings_.outputFile.clear();
  settings_.threshold = -1.0;
  settings_.baselineFrom.clear();
  settings_.changedSince.clear();
  settings_.preprocessOnly = 0;
  settings_.server = kServerNone;
  for (const std::string& root : roots) {
    std::string full = workspacePath(root);
    if (full.empty())
      continue;
    if (full.back() != '/')
      full += '/';
    if (std::find(roots_.begin(), roots_.end(), full) == roots_.end())
      roots_.push_back(full);
  }
  // Without a scratch folder every search fails with its message, rather than the server.
  std::error_code ec;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  std::string pattern =
      ((ec ? std::filesystem::path("/tmp") : temp) / "fmat-server-XXXXXX").string();
  if (mkdtemp(pattern.data()) != nullptr)
    scratchDir_ = pattern + "/";
}

Workspace::~Workspace() {
  if (!scratchDir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(scratchDir_, ec);
  }
}

bool Workspace::contains(const std::string& path) const {
  return std::any_of(roots_.begin(), roots_.end(), [&](const std::string& root) {
    return path.size() > root.size() && path.starts_with(root);
  });
}

void Workspace::update(const std::string& path, const std::string& text) {
  auto found = buffers_.find(path);
  if (found != buffers_.end() && found->second == text)
    return;
  buffers_[path] = text;
  dirty_ = true;
}

void Workspace::revert(const std::string& path) {
  buffers_.erase(path);
  dirty_ = true;
}

void Workspace::remove(const std::string& path) {
  buffers_.erase(path);
  dirty_ = true;
}

std::string Workspace::textOf(const std::string& path) const {
  auto found = buffers_.find(path);
  if (found != buffers_.end())
    return found->second;
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Workspace::writeScratch(const std::string& name, const std::string& text) {
  const std::string folder = scratchDir_ + bufferFolder(scratchCount_++);
  std::error_code ec;
  std::filesystem::create_directory(folder, ec);
  const std::string path = folder + "/" + name;
  return !ec && writeFile(path, text) ? path : std::string();
}

bool Workspace::search(const std::string* snippetPath, Result& out, std::string& error) {
  if (scratchDir_.empty()) {
    error = "no scratch folder for unsaved texts";
    return false;
  }
  // The scratch folder is emptied before each search, so only the texts of this one are in it.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(scratchDir_, ec)) {
    if (snippetPath == nullptr || !snippetPath->starts_with(entry.path().string() + "/"))
      std::filesystem::remove_all(entry.path(), ec);
  }
  Settings settings = settings_;
  settings.searchPaths = roots_;
  std::map<std::string, std::string> realPathOf;
  for (const auto& [path, text] : buffers_) {
    const std::string scratch = writeScratch(path.substr(path.rfind('/') + 1), text);
    if (scratch.empty()) {
      error = "can't write the unsaved text of \"" + path + "\"";
      return false;
    }
    realPathOf[scratch] = path;
    // The file's bytes on disk are passed over: its unsaved text stands in for them.
    for (const std::string& root : roots_) {
      if (path.starts_with(root))
        settings.excludePatterns.push_back(path.substr(root.size()));
    }
  }
  if (!buffers_.empty() || snippetPath != nullptr)
    settings.searchPaths.push_back(scratchDir_);
  SilentTarget target;
  Search run(settings, target);
  const Status status = run.collect();
  if (!status.isOk()) {
    error = status.message().empty() ? "the search did not end" : status.message();
    if (!status.reason().empty())
      error += ": " + status.reason();
    while (!error.empty() && (error.back() == '\n' || error.back() == '\r'))
      error.pop_back();
    return false;
  }
  const SearchResult& result = *run.result();
  out = Result();
  out.files = result.counters.filesCollected;
  out.lines = result.counters.linesCollected;
  out.duplicatedLines = result.summary.duplicatedLines;
  for (const DupInfo* group : result.groupsWithCopies) {
    WorkspaceGroup g;
    g.key = group->fullKey();
    g.kind = groupKindName(*group);
    g.lines = group->longest.lineSpan;
    for (const FileStr& place : group->places) {
      WorkspacePlace p;
      p.path = result.pathOf(place);
      auto real = realPathOf.find(p.path);
      if (real != realPathOf.end())
        p.path = real->second;
      p.startLine = place.lineNo;
      p.endLine = static_cast<int32_t>(lastCoveredLine(place));
      g.places.push_back(std::move(p));
    }
    out.groups.push_back(std::move(g));
  }
  return true;
}

bool Workspace::refresh(std::string& error) {
  if (!dirty_)
    return true;
  if (!search(nullptr, last_, error))
    return false;
  dirty_ = false;
  return true;
}

bool Workspace::groupsOf(const std::string& path, std::vector<WorkspaceGroup>& groups,
                         std::string& error) {
  groups.clear();
  if (!refresh(error))
    return false;
  for (const WorkspaceGroup& group : last_.groups) {
    if (std::any_of(group.places.begin(), group.places.end(),
                    [&](const WorkspacePlace& p) { return p.path == path; }))
      groups.push_back(group);
  }
  return true;
}

bool Workspace::query(const std::string& snippet, const std::string& language,
                      std::vector<WorkspaceGroup>& groups, std::string& error) {
  groups.clear();
  const uint8_t id = languageByName(language);
  if (id == kLangNone) {
    error = "unknown language \"" + language + "\" (the names of fmat --list-languages)";
    return false;
  }
  const std::string snippetPath =
      writeScratch(std::string("snippet.") + kSnippetExtension, snippet);
  if (snippetPath.empty()) {
    error = "can't write the snippet to a scratch file";
    return false;
  }
  const Settings saved = settings_;
  settings_.extensionMap.emplace_back(kSnippetExtension, id);
  Result result;
  const bool ok = search(&snippetPath, result, error);
  settings_ = saved;
  // The search ran without the last change's buffers written the same way; the next answer
  // searches again rather than trust an index it did not make.
  dirty_ = true;
  if (!ok)
    return false;
  for (WorkspaceGroup& group : result.groups) {
    auto mine = std::find_if(group.places.begin(), group.places.end(),
                             [&](const WorkspacePlace& p) { return p.path == snippetPath; });
    if (mine == group.places.end())
      continue;
    WorkspaceGroup g;
    g.key = group.key;
    g.kind = group.kind;
    g.lines = group.lines;
    g.places.push_back(*mine);
    g.places.front().path.clear();
    for (const WorkspacePlace& p : group.places) {
      if (p.path != snippetPath)
        g.places.push_back(p);
    }
    groups.push_back(std::move(g));
  }
  return true;
}

bool Workspace::summary(size_t largest, WorkspaceSummary& out, std::string& error) {
  if (!refresh(error))
    return false;
  out = WorkspaceSummary();
  out.roots = roots_;
  out.files = last_.files;
  out.lines = last_.lines;
  out.groups = static_cast<int64_t>(last_.groups.size());
  out.duplicatedLines = last_.duplicatedLines;
  std::vector<const WorkspaceGroup*> order;
  for (const WorkspaceGroup& g : last_.groups)
    order.push_back(&g);
  std::stable_sort(
      order.begin(), order.end(), [](const WorkspaceGroup* a, const WorkspaceGroup* b) {
        return a->lines != b->lines ? a->lines > b->lines : a->places.size() > b->places.size();
      });
  for (size_t i = 0; i < order.size() && i < largest; ++i)
    out.largest.push_back(*order[i]);
  return true;
}
