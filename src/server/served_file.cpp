#include "server/served_file.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <utility>

#include "document/cp1251.h"
#include "document/text_util.h"

namespace kvizor::server {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::string FindEntry(const std::string& dir, const std::string& segment) {
  struct stat st;
  if (::lstat((dir + "/" + segment).c_str(), &st) == 0) return segment;
  const std::string wanted = FoldCase(segment);
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
  if (!d) return {};
  std::string best;
  while (dirent* e = ::readdir(d.get())) {
    std::string_view entry = e->d_name;
    if (entry == "." || entry == "..") continue;
    // Of several names that differ only in case, the same one is taken every time.
    if (FoldCase(entry) == wanted && (best.empty() || entry < best)) best = std::string(entry);
  }
  return best;
}

std::string RealPathOf(const std::string& path) {
  char buf[PATH_MAX];
  if (::realpath(path.c_str(), buf) == nullptr) return {};
  return buf;
}

// Where an open descriptor really is, symbolic links and renames included.
std::string RealPathOfFd(int fd, const std::string& fallback) {
  char buf[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
  if (n <= 0) return RealPathOf(fallback);
  return std::string(buf, static_cast<std::size_t>(n));
}

bool IsInside(const std::string& root, const std::string& path) {
  if (root.empty() || path.empty()) return false;
  if (root == "/") return path.size() > 1 && path[0] == '/';
  return path.size() > root.size() + 1 && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

}  // namespace

std::optional<std::vector<std::string>> SplitServedName(std::string_view name) {
  if (name.empty() || IsSeparator(name.front()) || IsSeparator(name.back())) return std::nullopt;
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  std::vector<std::string> segments;
  std::size_t pos = 0;
  while (pos <= name.size()) {
    std::size_t end = pos;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    std::string_view segment = name.substr(pos, end - pos);
    if (segment == "..") return std::nullopt;
    if (segments.empty() && segment.size() >= 2 && segment[1] == ':' &&
        ((segment[0] >= 'a' && segment[0] <= 'z') || (segment[0] >= 'A' && segment[0] <= 'Z'))) {
      return std::nullopt;
    }
    if (!segment.empty() && segment != ".") segments.emplace_back(segment);
    pos = end + 1;
  }
  if (segments.empty()) return std::nullopt;
  return segments;
}

std::string NameToUtf8(std::string_view name) {
  std::size_t pos = 0;
  while (pos < name.size()) {
    if (!DecodeUtf8(name, pos)) return Cp1251ToUtf8(name);
  }
  return std::string(name);
}

std::string FoldCase(std::string_view utf8) { return LowerUtf8(utf8); }

OpenedFile::OpenedFile(OpenedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_), path_(std::move(other.path_)) {}

OpenedFile& OpenedFile::operator=(OpenedFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
    path_ = std::move(other.path_);
  }
  return *this;
}

OpenedFile::~OpenedFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::string RealFolderPath(const std::string& folder) { return RealPathOf(folder.empty() ? "." : folder); }

std::optional<OpenedFile> OpenServedFile(const std::string& folder, std::string_view name) {
  return OpenServedFileInRealFolder(RealFolderPath(folder), name);
}

std::optional<OpenedFile> OpenServedFileInRealFolder(const std::string& root, std::string_view name,
                                                     bool* unopenable) {
  if (unopenable) *unopenable = false;
  auto segments = SplitServedName(NameToUtf8(name));
  if (!segments || root.empty()) return std::nullopt;

  std::string path = root;
  for (const std::string& segment : *segments) {
    std::string entry = FindEntry(path, segment);
    if (entry.empty()) return std::nullopt;
    path += "/";
    path += entry;
  }
  // Non-blocking so that a named pipe in the folder cannot hang the server on open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    struct stat st;
    if (unopenable && errno != ENOENT && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        IsInside(root, RealPathOf(path))) {
      *unopenable = true;
    }
    return std::nullopt;
  }
  struct stat st;
  // Checked on the opened descriptor, so a link swapped in after the look-up cannot lead out.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !IsInside(root, RealPathOfFd(fd, path))) {
    ::close(fd);
    return std::nullopt;
  }
  return OpenedFile(fd, static_cast<std::uint64_t>(st.st_size), path);
}

}  // namespace kvizor::server
