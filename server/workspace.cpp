#include "server/workspace.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "config/languages.h"
#include "engine/collect/file_scanner.h"
#include "engine/collect/ignore_rules.h"
#include "engine/collect/language.h"
#include "engine/detect/live_groups.h"
#include "engine/detect/ring_buffer.h"
#include "engine/detect/search_state.h"
#include "engine/normalize/read_ahead.h"
#include "engine/report/fatal_error.h"
#include "engine/report/report_format.h"
#include "platform/fs.h"

namespace {

// The servers talk to their client on standard output, so a search's own report text and
// progress go nowhere.
class SilentTarget : public ReportTarget {
 public:
  void write(std::string_view) override {}
};

// Snippets get the places of a file after every file of the index.
constexpr int32_t kSnippetId = INT32_MAX;

// What the index keeps of a file the reader read.
void takeReading(LexedFile& file, FileContent& content, FileLines& lines) {
  content = FileContent();
  lines = FileLines();
  content.read = file.outcome == LexedFile::Outcome::kOk;
  if (!content.read)
    return;
  RingBuffer& b = *file.buffer;
  content.contentKey = static_cast<uint64_t>(b.fileCrc) << 32 | b.fileCrc2;
  content.windows = std::move(b.windows);
  lines.lastLineNo = b.lastLineNo;
  lines.countedLines = b.countedLines;
}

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
  for (const std::string& root : roots) {
    std::string full = workspacePath(root);
    if (full.empty())
      continue;
    if (full.back() != '/')
      full += '/';
    if (std::find(roots_.begin(), roots_.end(), full) == roots_.end())
      roots_.push_back(full);
  }
  std::error_code ec;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  std::string pattern =
      ((ec ? std::filesystem::path("/tmp") : temp) / "fmat-server-XXXXXX").string();
  if (mkdtemp(pattern.data()) != nullptr)
    scratchDir_ = pattern + "/";
  load();
}

Workspace::~Workspace() {
  if (!scratchDir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(scratchDir_, ec);
  }
}

void Workspace::load() {
  live_ = std::make_unique<LiveGroups>(settings_.matchLines);
  // The ring keeps 64 lines, so a window can hold at most 63.
  if (settings_.matchLines < 1 || settings_.matchLines >= 64) {
    loadError_ = "Too large minimal lines number";
    return;
  }
  if (scratchDir_.empty()) {
    loadError_ = "no scratch folder for unsaved texts";
    return;
  }
  Settings settings = settings_;
  settings.searchPaths = roots_;
  SilentTarget target;
  SearchState state;
  state.reporter.target = &target;
  state.reporter.resetRunState();
  // The walk hands the files over in the order a search accepts them, so the index's ids follow
  // a search's file order.
  state.takeFile = [this](const std::string& path, uint8_t, LexedFile& file) {
    FileContent content;
    FileLines lines;
    takeReading(file, content, lines);
    live_->add(path, std::move(content), lines);
  };
  try {
    FileScanner scanner(settings, state);
  } catch (const FatalError& e) {
    loadError_ = e.what();
    if (!e.reason().empty())
      loadError_ += std::string(": ") + e.reason();
    while (!loadError_.empty() && (loadError_.back() == '\n' || loadError_.back() == '\r'))
      loadError_.pop_back();
    live_ = std::make_unique<LiveGroups>(settings_.matchLines);
  } catch (const std::bad_alloc&) {
    loadError_ = "not enough memory to read the workspace";
    live_ = std::make_unique<LiveGroups>(settings_.matchLines);
  }
}

bool Workspace::loaded(std::string& error) const {
  error = loadError_;
  return loadError_.empty();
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
  reindex(path);
}

void Workspace::revert(const std::string& path) {
  buffers_.erase(path);
  std::error_code ec;
  if (!std::filesystem::is_directory(path, ec)) {
    reindex(path);
    return;
  }
  // A folder created or moved in whole is told of once, by its own path: its files are read in
  // the order of their paths.
  std::vector<std::string> below;
  for (auto it = std::filesystem::recursive_directory_iterator(path, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec))
      below.push_back(it->path().string());
  }
  std::sort(below.begin(), below.end());
  for (const std::string& file : below) {
    if (!buffers_.contains(file))
      reindex(file);
  }
}

void Workspace::remove(const std::string& path) {
  buffers_.erase(path);
  if (!loadError_.empty())
    return;
  const FileTable& table = live_->index().files();
  const int32_t id = table.find(path);
  if (id >= 0) {
    live_->remove(id);
    return;
  }
  // A folder deleted whole is told of once, by its own path.
  const std::string folder = path + "/";
  for (const int32_t file : table.ids()) {
    if (table.path(file).starts_with(folder) && !buffers_.contains(table.path(file)))
      live_->remove(file);
  }
}

std::string Workspace::textOf(const std::string& path) const {
  auto found = buffers_.find(path);
  if (found != buffers_.end())
    return found->second;
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Workspace::files() const {
  std::vector<std::string> paths;
  for (const int32_t id : live_->index().files().ids())
    paths.push_back(live_->index().files().path(id));
  return paths;
}

bool Workspace::belongs(const std::string& path) const {
  if (readingLanguage(settings_, path) == kLangNone)
    return false;
  // The first root that holds the path is the search path whose walk would meet it.
  const auto root = std::find_if(roots_.begin(), roots_.end(), [&](const std::string& r) {
    return path.size() > r.size() && path.starts_with(r);
  });
  if (root == roots_.end())
    return false;
  IgnoreRules rules(settings_.excludePatterns, settings_.gitignore != 0);
  if (!rules.active())
    return true;
  rules.setRoot(*root);
  // Folders the walk passes over are not entered, so nothing below them is met.
  for (size_t slash = path.find('/', root->size()); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    if (rules.skips(path.substr(0, slash), true))
      return false;
  }
  return !rules.skips(path, false);
}

void Workspace::lexText(const std::string& text, uint8_t language, LexedFile& file) {
  // The reader reads files; an unsaved text goes through one scratch file, whose name no rule
  // ever sees.
  const std::string scratch = scratchDir_ + "text";
  if (scratchDir_.empty() || !writeFile(scratch, text)) {
    file = LexedFile();
    file.outcome = LexedFile::Outcome::kCantOpen;
    return;
  }
  file = lexFile(settings_, scratch, language);
}

void Workspace::reindex(const std::string& path) {
  if (!loadError_.empty())
    return;
  const int32_t id = live_->index().files().find(path);
  if (id < 0 && !belongs(path))
    return;
  const uint8_t language = readingLanguage(settings_, path);
  LexedFile file;
  const auto buffer = buffers_.find(path);
  if (buffer != buffers_.end()) {
    lexText(buffer->second, language, file);
  } else {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
      if (id >= 0)
        live_->remove(id);
      return;
    }
    file = lexFile(settings_, path, language);
  }
  FileContent content;
  FileLines lines;
  takeReading(file, content, lines);
  if (id < 0)
    live_->add(path, std::move(content), lines);
  else
    live_->replace(id, std::move(content), lines);
}

void Workspace::convert(const DupInfo& group, std::vector<WorkspaceGroup>& out) const {
  WorkspaceGroup g;
  g.key = group.fullKey();
  g.kind = groupKindName(group);
  g.lines = group.longest.lineSpan;
  for (const FileStr& place : group.places) {
    WorkspacePlace p;
    if (place.fileIndex != kSnippetId)
      p.path = live_->index().files().path(place.fileIndex);
    p.startLine = place.lineNo;
    p.endLine = static_cast<int32_t>(lastCoveredLine(place));
    g.places.push_back(std::move(p));
  }
  out.push_back(std::move(g));
}

bool Workspace::groupsOf(const std::string& path, std::vector<WorkspaceGroup>& groups,
                         std::string& error) {
  groups.clear();
  if (!loaded(error))
    return false;
  const int32_t id = live_->index().files().find(path);
  if (id < 0)
    return true;
  for (const DupInfo& group : live_->groupsOf(id))
    convert(group, groups);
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
  if (!loaded(error))
    return false;
  LexedFile file;
  lexText(snippet, id, file);
  if (file.outcome == LexedFile::Outcome::kCantOpen) {
    error = "can't write the snippet to a scratch file";
    return false;
  }
  FileContent content;
  FileLines lines;
  takeReading(file, content, lines);
  // The snippet is looked up as a file after every other would be matched, so the workspace's
  // groups are as they are, and the snippet's fragments join them.
  for (const DupInfo& group : live_->groupsWith(content, lines, kSnippetId)) {
    const auto mine = std::find_if(group.places.begin(), group.places.end(),
                                   [](const FileStr& p) { return p.fileIndex == kSnippetId; });
    if (mine == group.places.end())
      continue;
    DupInfo g = group;
    g.places.clear();
    g.places.push_back(*mine);
    for (const FileStr& p : group.places) {
      if (p.fileIndex != kSnippetId)
        g.places.push_back(p);
    }
    convert(g, groups);
  }
  return true;
}

bool Workspace::summary(size_t largest, WorkspaceSummary& out, std::string& error) {
  if (!loaded(error))
    return false;
  out = WorkspaceSummary();
  out.roots = roots_;
  out.files = live_->comparedFiles();
  out.lines = live_->comparedLines();
  std::vector<DupInfo> copies;
  std::vector<const DupInfo*> order = live_->allGroups(copies);
  out.groups = static_cast<int64_t>(order.size());
  out.duplicatedLines = coveredLines(order);
  std::stable_sort(order.begin(), order.end(), [](const DupInfo* a, const DupInfo* b) {
    return a->longest.lineSpan != b->longest.lineSpan ? a->longest.lineSpan > b->longest.lineSpan
                                                      : a->places.size() > b->places.size();
  });
  for (size_t i = 0; i < order.size() && i < largest; ++i)
    convert(*order[i], out.largest);
  return true;
}
