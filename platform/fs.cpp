#include "platform/fs.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>

namespace platform {

namespace {

char lowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool statPath(const std::string& path, struct stat& info) {
  return ::stat(path.c_str(), &info) == 0;
}

FileId idOf(const struct stat& info) {
  return FileId{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

// The current folder, or an empty string when it cannot be found (it was removed, or its path
// does not fit).
std::string currentFolder() {
  std::string buffer(kMaxPath, '\0');
  if (::getcwd(buffer.data(), buffer.size()) == nullptr)
    return std::string();
  buffer.resize(buffer.find('\0'));
  return buffer;
}

// Appends the components of `path` to `out` (which holds at least "/"), resolving "." and ".."
// by the text alone.
void appendComponents(const std::string& path, std::string& out) {
  size_t pos = 0;
  while (pos < path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string::npos)
      end = path.size();
    const std::string_view part(path.data() + pos, end - pos);
    pos = end + 1;
    if (part.empty() || part == ".")
      continue;
    if (part == "..") {
      // Never above the root: "/.." is "/".
      if (out.size() > 1)
        out.resize(out.rfind('/', out.size() - 2) + 1);
      continue;
    }
    out.append(part);
    out.push_back('/');
  }
}

}  // namespace

bool isFolder(const std::string& path) {
  struct stat info;
  return statPath(path, info) && S_ISDIR(info.st_mode);
}

bool isRegularFile(const std::string& path) {
  struct stat info;
  return statPath(path, info) && S_ISREG(info.st_mode);
}

bool fullPath(const std::string& path, std::string& out) {
  if (path.empty())
    return false;
  std::string result = "/";
  if (path.front() != '/') {
    const std::string current = currentFolder();
    if (current.empty())
      return false;
    appendComponents(current, result);
  }
  appendComponents(path, result);
  // Each component was stored with a '/' after it; only a path written with a trailing '/' keeps
  // one.
  if (result.size() > 1 && path.back() != '/')
    result.pop_back();
  if (result.size() + 1 > kMaxPath)
    return false;
  out = std::move(result);
  return true;
}

bool folderId(const std::string& path, FileId& id) {
  struct stat info;
  if (!statPath(path, info) || !S_ISDIR(info.st_mode))
    return false;
  id = idOf(info);
  return true;
}

bool fileId(const std::string& path, FileId& id) {
  struct stat info;
  if (!statPath(path, info) || !S_ISREG(info.st_mode))
    return false;
  id = idOf(info);
  return true;
}

bool openFileId(int fd, FileId& id) {
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    return false;
  id = idOf(info);
  return true;
}

bool listFolder(const std::string& folder, const std::string& pattern,
                std::vector<FolderEntry>& entries, std::string* failure) {
  entries.clear();
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) {
    const int error = errno;
    if (failure)
      *failure = error == ENOENT || error == ENOTDIR ? std::string() : std::strerror(error);
    return false;
  }
  std::string base = folder;
  if (base.empty() || base.back() != '/')
    base.push_back('/');
  while (const dirent* entry = ::readdir(dir.get())) {
    std::string name = entry->d_name;
    if (!wildcardMatch(pattern, name))
      continue;
    bool folderEntry = entry->d_type == DT_DIR;
    // A link (or an entry of a file system that does not give the type) is asked about where it
    // leads, so that a link to a folder is walked like the folder itself.
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
      folderEntry = isFolder(base + name);
    entries.push_back(FolderEntry{std::move(name), folderEntry});
  }
  // readdir's order depends on the file system and on the history of the folder; sorting makes
  // every report the same on every machine and every run.
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return true;
}

bool wildcardMatch(const std::string& pattern, const std::string& name) {
  size_t p = 0;
  size_t n = 0;
  // Where the last '*' stood, and the first name byte it has not yet taken. On a mismatch the
  // star takes one more byte; earlier stars never need to be revisited.
  size_t starP = std::string::npos;
  size_t starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || lowerAscii(pattern[p]) == lowerAscii(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*')
    ++p;
  return p == pattern.size();
}

}  // namespace platform
