#include "server/served_file.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <linux/openat2.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>

#include "document/cp1251.h"
#include "document/text_util.h"
#include "server/limits.h"

namespace kvizor::server {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// What changes the names in a folder, and what changes a file in it without its name.
constexpr std::uint32_t kNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr std::uint32_t kContentEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE;

OpenedFile::Identity IdentityOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

template <class Each>
bool ReadFolder(const std::string& dir, Each&& each) {
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
  if (!d) return false;
  while (dirent* e = ::readdir(d.get())) {
    std::string_view entry = e->d_name;
    if (entry == "." || entry == "..") continue;
    each(entry);
  }
  return true;
}

std::string FindEntry(const std::string& dir, const std::string& segment) {
  struct stat st;
  if (::lstat((dir + "/" + segment).c_str(), &st) == 0) return segment;
  const std::string wanted = FoldCase(segment);
  std::string best;
  ReadFolder(dir, [&](std::string_view entry) {
    // Of several names that differ only in case, the same one is taken every time.
    if (FoldCase(entry) == wanted && (best.empty() || entry < best)) best = std::string(entry);
  });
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
  // ASCII reads the same in both encodings.
  return IsUtf8WithNonAscii(name) ? std::string(name) : Cp1251ToUtf8(name);
}

std::string FoldCase(std::string_view utf8) { return LowerUtf8(utf8); }

FolderIndex::FolderIndex() = default;

FolderIndex::~FolderIndex() {
  if (notifyFd_ >= 0) ::close(notifyFd_);
}

bool FolderIndex::TakeChanges() {
  if (notifyFd_ < 0) return false;
  bool changed = false;
  alignas(inotify_event) char buf[16 * 1024];
  for (;;) {
    const ssize_t n = ::read(notifyFd_, buf, sizeof buf);
    if (n <= 0) break;
    for (ssize_t off = 0; off < n;) {
      const auto* ev = reinterpret_cast<const inotify_event*>(buf + off);
      off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
      changed = true;
      ++changes_;
      if (ev->mask & IN_Q_OVERFLOW) {
        for (auto& [dir, folder] : folders_) folder.stale = true;
        continue;
      }
      auto it = folderOfWatch_.find(ev->wd);
      if (it == folderOfWatch_.end()) continue;
      if (ev->mask & IN_IGNORED) {
        // The folder itself went (or was unwatched): it is read again, under a new watch.
        const std::string dir = it->second;
        folderOfWatch_.erase(it);
        if (auto f = folders_.find(dir); f != folders_.end() && f->second.watch == ev->wd) folders_.erase(f);
        continue;
      }
      // A file written or given other rights keeps its name: the folder's names stay as read.
      if (!(ev->mask & kNameEvents)) continue;
      if (auto f = folders_.find(it->second); f != folders_.end()) f->second.stale = true;
    }
  }
  return changed;
}

void FolderIndex::Forget(const std::string& dir) {
  auto f = folders_.find(dir);
  if (f == folders_.end()) return;
  ++changes_;  // its changes are no longer reported
  if (f->second.watch >= 0) {
    folderOfWatch_.erase(f->second.watch);
    ::inotify_rm_watch(notifyFd_, f->second.watch);
  }
  folders_.erase(f);
}

bool FolderIndex::HasNotify() {
  // Taken when first needed: the kernel allows few of them per user, and a server object that never
  // serves should not hold one.
  if (notifyFd_ >= 0) return true;
  const auto now = std::chrono::steady_clock::now();
  if (now < retryNotify_) return false;
  notifyFd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (notifyFd_ < 0) {
    retryNotify_ = now + std::chrono::seconds(1);
    return false;
  }
  return true;
}

FolderIndex::Folder* FolderIndex::FolderOf(const std::string& dir) {
  if (!HasNotify()) return nullptr;
  auto it = folders_.find(dir);
  if (it == folders_.end()) {
    if (folders_.size() >= kMaxIndexedFolders) {
      std::vector<std::string> all;
      for (auto& [d, f] : folders_) all.push_back(d);
      for (const auto& d : all) Forget(d);
    }
    const int watch = ::inotify_add_watch(notifyFd_, dir.c_str(),
                                          kNameEvents | kContentEvents | IN_ONLYDIR | IN_DONT_FOLLOW);
    if (watch < 0) return nullptr;
    // Two paths for one folder (through a link) share the kernel's watch; the later one is kept.
    if (auto old = folderOfWatch_.find(watch); old != folderOfWatch_.end()) folders_.erase(old->second);
    folderOfWatch_[watch] = dir;
    it = folders_.emplace(dir, Folder{}).first;
    it->second.watch = watch;
  }
  Folder& f = it->second;
  if (f.stale) {
    f.byFolded.clear();
    f.stale = false;
    if (!ReadFolder(dir, [&](std::string_view entry) { f.byFolded[FoldCase(entry)].emplace_back(entry); })) {
      Forget(dir);
      return nullptr;
    }
    for (auto& [folded, names] : f.byFolded) std::sort(names.begin(), names.end());
  }
  return &f;
}

std::string FolderIndex::Find(const std::string& dir, const std::string& segment, bool* watched) {
  std::lock_guard lock(mutex_);
  const std::string folded = FoldCase(segment);
  if (watched) *watched = true;
  for (int attempt = 0; attempt < 2; ++attempt) {
    Folder* f = FolderOf(dir);
    if (!f) {
      if (watched) *watched = false;
      return FindEntry(dir, segment);
    }
    auto names = f->byFolded.find(folded);
    if (names != f->byFolded.end() &&
        std::binary_search(names->second.begin(), names->second.end(), segment)) {
      return segment;
    }
    // Not there in this case: a change not yet taken in may have brought it.
    if (attempt == 0 && TakeChanges()) continue;
    return names == f->byFolded.end() ? std::string() : names->second.front();
  }
  return {};
}

void FolderIndex::Refresh() {
  std::lock_guard lock(mutex_);
  TakeChanges();
}

std::optional<std::uint64_t> FolderIndex::Changes() {
  std::lock_guard lock(mutex_);
  if (!HasNotify()) return std::nullopt;
  TakeChanges();
  return changes_;
}

std::optional<OpenedFile> OpenFileCache::Find(const std::string& name, std::optional<std::uint64_t> changes) {
  if (!changes) {
    entries_.clear();
    return std::nullopt;
  }
  auto it = entries_.find(name);
  if (it == entries_.end()) return std::nullopt;
  Entry& e = it->second;
  struct stat st;
  // The open file itself must still be the version that was found, however it was changed.
  if (e.changes != *changes || std::chrono::steady_clock::now() - e.keptAt >= lifetime_ ||
      ::fstat(e.file.fd(), &st) != 0 || st.st_nlink == 0 || static_cast<std::uint64_t>(st.st_size) != e.file.size() ||
      !(IdentityOf(st) == e.file.identity())) {
    entries_.erase(it);
    return std::nullopt;
  }
  e.lastUse = ++uses_;
  return e.file.Share();
}

void OpenFileCache::Keep(const std::string& name, const OpenedFile& file, std::optional<std::uint64_t> changesBefore) {
  if (capacity_ == 0 || !changesBefore || !file.watched() || file.fd() < 0) return;
  if (entries_.size() >= capacity_ && !entries_.contains(name)) {
    auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                   [](const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; });
    entries_.erase(oldest);
  }
  entries_.insert_or_assign(name, Entry{file.Share(), *changesBefore, ++uses_, std::chrono::steady_clock::now()});
}

OpenedFile::OpenedFile(int fd, std::uint64_t size, std::string path)
    : descriptor_(std::make_shared<const Descriptor>(fd)), size_(size), path_(std::move(path)) {}

OpenedFile::Descriptor::~Descriptor() {
  if (fd >= 0) ::close(fd);
}

std::string RealFolderPath(const std::string& folder) { return RealPathOf(folder.empty() ? "." : folder); }

std::optional<OpenedFile> OpenServedFile(const std::string& folder, std::string_view name) {
  return OpenServedFileInRealFolder(RealFolderPath(folder), name);
}

namespace {

// Opens path (root + "/" + relative) so that nothing on the way may lead out of the folder, the
// kernel checking each step: no extra look-up of where the file really is. Sets *checked when the
// kernel did the check; -1 with *checked unset means the caller must open and check it itself (no
// such call on this kernel, or an absolute link inside the folder, which only the full check can
// judge).
int OpenBeneath(int rootFd, const std::string& relative, int flags, bool* checked) {
  *checked = false;
#ifdef SYS_openat2
  if (rootFd < 0) return -1;
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  const int fd = static_cast<int>(::syscall(SYS_openat2, rootFd, relative.c_str(), &how, sizeof how));
  if (fd >= 0 || (errno != ENOSYS && errno != EXDEV && errno != EPERM && errno != E2BIG)) *checked = true;
  return fd;
#else
  (void)rootFd, (void)relative, (void)flags;
  return -1;
#endif
}

}  // namespace

std::optional<OpenedFile> OpenServedFileInRealFolder(const std::string& root, std::string_view name,
                                                     bool* unopenable, FolderIndex* index, int rootFd) {
  if (unopenable) *unopenable = false;
  auto segments = SplitServedName(NameToUtf8(name));
  if (!segments || root.empty()) return std::nullopt;

  std::string path;
  int fd = -1;
  bool insideChecked = false;
  bool watched = false;
  for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
    path = root;
    bool found = true;
    watched = index != nullptr;
    for (const std::string& segment : *segments) {
      bool folderWatched = false;
      std::string entry = index ? index->Find(path, segment, &folderWatched) : FindEntry(path, segment);
      watched = watched && folderWatched;
      if (entry.empty()) {
        found = false;
        break;
      }
      path += "/";
      path += entry;
    }
    if (!found) return std::nullopt;
    // Non-blocking so that a named pipe in the folder cannot hang the server on open.
    constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    fd = OpenBeneath(rootFd, path.substr(root.size() + 1), kFlags, &insideChecked);
    if (fd < 0 && !insideChecked) fd = ::open(path.c_str(), kFlags);
    // Gone or renamed since the index was read: once more with what has changed.
    if (fd < 0 && errno == ENOENT && index && attempt == 0) {
      index->Refresh();
      continue;
    }
    break;
  }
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
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (!insideChecked && !IsInside(root, RealPathOfFd(fd, path)))) {
    ::close(fd);
    return std::nullopt;
  }
  OpenedFile file(fd, static_cast<std::uint64_t>(st.st_size), path);
  file.SetIdentity(IdentityOf(st));
  file.SetWatched(watched);
  return file;
}

}  // namespace kvizor::server
