#include "document/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <atomic>
#include <random>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "document/file_names.h"
#include "document/text_util.h"

namespace kvizor {

// ---------------------------------------------------------------------------------------------------------
// The seam.

namespace sys {
namespace {

std::atomic<Hook*> hook{nullptr};

Call Make(CallKind kind, int fd, std::string_view name = {}, int targetFd = -1, std::string_view target = {},
          int flags = 0) {
  Call call;
  call.kind = kind;
  call.fd = fd;
  call.name = name;
  call.targetFd = targetFd;
  call.target = target;
  call.flags = flags;
  return call;
}

// Runs one call through the hook: the hook may fail it with an errno value before it runs.
template <class F>
long Through(const Call& call, F&& run) {
  Hook* h = hook.load(std::memory_order_acquire);
  if (h) {
    if (int error = h->Before(call)) {
      if (error == Hook::kPretend) return 0;
      errno = error;
      return -1;
    }
  }
  const long result = run();
  if (h) {
    const int saved = errno;
    h->After(call, result);
    errno = saved;
  }
  return result;
}

}  // namespace

void SetHook(Hook* h) { hook.store(h, std::memory_order_release); }

int OpenAt(int dirFd, const char* name, int flags, mode_t mode) {
  return static_cast<int>(Through(Make(CallKind::Open, dirFd, name, -1, {}, flags),
                                  [&] { return static_cast<long>(::openat(dirFd, name, flags, mode)); }));
}
ssize_t Read(int fd, void* buffer, std::size_t size) {
  return Through(Make(CallKind::Read, fd), [&] { return static_cast<long>(::read(fd, buffer, size)); });
}
ssize_t Write(int fd, const void* buffer, std::size_t size) {
  return Through(Make(CallKind::Write, fd), [&] { return static_cast<long>(::write(fd, buffer, size)); });
}
int Fsync(int fd) {
  return static_cast<int>(Through(Make(CallKind::Fsync, fd), [&] { return static_cast<long>(::fsync(fd)); }));
}
int Close(int fd) {
  // A close is never refused: the descriptor would leak. The hook only watches it.
  Hook* h = hook.load(std::memory_order_acquire);
  const int result = ::close(fd);
  if (h) {
    const int saved = errno;
    h->After(Make(CallKind::Close, fd), result);
    errno = saved;
  }
  return result;
}
int RenameAt(int fromDir, const char* from, int toDir, const char* to) {
  return static_cast<int>(Through(Make(CallKind::Rename, fromDir, from, toDir, to),
                                  [&] { return static_cast<long>(::renameat(fromDir, from, toDir, to)); }));
}
int LinkAt(int fromDir, const char* from, int toDir, const char* to) {
  return static_cast<int>(Through(Make(CallKind::Link, fromDir, from, toDir, to),
                                  [&] { return static_cast<long>(::linkat(fromDir, from, toDir, to, 0)); }));
}
int UnlinkAt(int dirFd, const char* name, int flags) {
  return static_cast<int>(Through(Make(CallKind::Unlink, dirFd, name, -1, {}, flags),
                                  [&] { return static_cast<long>(::unlinkat(dirFd, name, flags)); }));
}
int MkdirAt(int dirFd, const char* name, mode_t mode) {
  return static_cast<int>(Through(Make(CallKind::Mkdir, dirFd, name),
                                  [&] { return static_cast<long>(::mkdirat(dirFd, name, mode)); }));
}
int Flock(int fd, int operation) {
  return static_cast<int>(Through(Make(CallKind::Flock, fd, {}, -1, {}, operation),
                                  [&] { return static_cast<long>(::flock(fd, operation)); }));
}

}  // namespace sys

// ---------------------------------------------------------------------------------------------------------

namespace {

Failure Errno(const std::string& path) { return ErrnoFailure(path); }

constexpr const char* kTemporarySuffix = ".tmp";

std::string TemporaryNameFor(const std::string& name) {
  // The process id keeps a forked child (or a second copy of the program) off this process's names;
  // the counter and a random part keep successive calls apart.
  static std::atomic<unsigned long long> counter{0};
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  char buf[80];
  std::snprintf(buf, sizeof buf, ".%ld.%llu.%llx%s", static_cast<long>(::getpid()), counter.fetch_add(1),
                static_cast<unsigned long long>(rng() & 0xFFFFFF), kTemporarySuffix);
  return "." + name + buf;
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = sys::Write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

namespace {

// Reads an open file to its end in blocks, handing each to `take`, which may stop the reading with a
// failure; the descriptor is closed either way.
template <class Take>
Status ReadBlocks(int fd, const std::string& path, Take&& take) {
  char buf[1 << 16];
  for (;;) {
    ssize_t n = sys::Read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      Failure f = Errno(path);
      sys::Close(fd);
      return f;
    }
    if (n == 0) break;
    if (Status s = take(std::string_view(buf, static_cast<std::size_t>(n)))) {
      sys::Close(fd);
      return s;
    }
  }
  sys::Close(fd);
  return std::nullopt;
}

// Reads an open file to its end; the descriptor is closed.
Result<std::string> ReadOpenFile(int fd, const std::string& path, std::size_t maxBytes) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    Failure f = Errno(path);
    sys::Close(fd);
    return f;
  }
  if (!S_ISREG(st.st_mode)) {
    sys::Close(fd);
    return Failure{path, "not a regular file"};
  }
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
    sys::Close(fd);
    return Failure{path, "file too large"};
  }
  std::string data;
  data.reserve(static_cast<std::size_t>(st.st_size));
  Status read = ReadBlocks(fd, path, [&](std::string_view block) -> Status {
    if (data.size() + block.size() > maxBytes) return Failure{path, "file too large"};
    data.append(block);
    return std::nullopt;
  });
  if (read) return read.error();
  return data;
}

bool IsSingleName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

thread_local ReplaceWatcher* replaceWatcher = nullptr;

}  // namespace

// Eight bytes at a time, each word stirred in with a multiply and a rotation: a page of hundreds of
// megabytes digests at memory speed. Not a cryptographic hash: it tells versions of a file apart.
void DigestBuilder::Mix(std::uint64_t word) {
  state_ ^= word * 0xC2B2AE3D27D4EB4Full;
  state_ = ((state_ << 31) | (state_ >> 33)) * 0x9E3779B97F4A7C15ull;
}

void DigestBuilder::Add(std::string_view bytes) {
  std::size_t have = static_cast<std::size_t>(size_ % 8);
  size_ += bytes.size();
  const char* p = bytes.data();
  std::size_t n = bytes.size();
  if (have > 0) {
    const std::size_t take = std::min(n, 8 - have);
    std::memcpy(pending_ + have, p, take);
    p += take;
    n -= take;
    have += take;
    if (have < 8) return;
    std::uint64_t word;
    std::memcpy(&word, pending_, 8);
    Mix(word);
  }
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    Mix(word);
  }
  std::memcpy(pending_, p, n);
}

FileDigest DigestBuilder::Get() const {
  DigestBuilder last = *this;
  unsigned char tail[8] = {};
  std::memcpy(tail, pending_, static_cast<std::size_t>(size_ % 8));
  std::uint64_t word;
  std::memcpy(&word, tail, 8);
  last.Mix(word ^ size_);
  std::uint64_t h = last.state_;
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  return FileDigest{size_, h};
}

FileDigest DigestOf(std::string_view bytes) {
  DigestBuilder builder;
  builder.Add(bytes);
  return builder.Get();
}

void SetReplaceWatcher(ReplaceWatcher* watcher) { replaceWatcher = watcher; }

bool IsLeftoverTemporaryName(std::string_view name) {
  // "." + file name + "." + pid + "." + counter + "." + hex + ".tmp"
  if (name.size() < 12 || name[0] != '.' || !name.ends_with(kTemporarySuffix)) return false;
  name.remove_suffix(std::strlen(kTemporarySuffix));
  for (int part = 0; part < 3; ++part) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == name.size()) return false;
    for (char c : name.substr(dot + 1))
      if (!(c >= '0' && c <= '9') && !(part == 0 && c >= 'a' && c <= 'f')) return false;
    name = name.substr(0, dot);
  }
  return name.size() > 1;
}

// ---------------------------------------------------------------------------------------------------------

FolderHandle::FolderHandle(FolderHandle&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) {
  other.fd_ = -1;
}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) sys::Close(fd_);
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

FolderHandle::~FolderHandle() {
  if (fd_ >= 0) sys::Close(fd_);
}

Result<FolderHandle> FolderHandle::Open(const std::string& pathUtf8) {
  const std::string path = pathUtf8.empty() ? "." : pathUtf8;
  int fd = sys::OpenAt(AT_FDCWD, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Errno(path);
  return FolderHandle(fd, path);
}

Result<FolderHandle> FolderHandle::Sub(const std::string& name, bool create) const {
  const std::string path = JoinPath(path_, name);
  if (!IsSingleName(name)) return ErrnoFailure(path, EINVAL);
  if (create && sys::MkdirAt(fd_, name.c_str(), 0755) != 0 && errno != EEXIST) return Errno(path);
  int fd = sys::OpenAt(fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // O_NOFOLLOW on a link gives ELOOP, or ENOTDIR with O_DIRECTORY: either way the link is what to name.
    struct stat st {};
    if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
      return ErrnoFailure(path, ELOOP);
    return Errno(path);
  }
  return FolderHandle(fd, path);
}

template <class Fill>
Status FolderHandle::WriteThrough(const std::string& name, Fill&& fill, bool syncFolder) const {
  const std::string path = JoinPath(path_, name);
  if (!IsSingleName(name)) return ErrnoFailure(path, EINVAL);
  std::string temp;
  int fd = -1;
  // A leftover from a killed save may hold a name; another name is tried rather than giving up.
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temp = TemporaryNameFor(name);
    fd = sys::OpenAt(fd_, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return Errno(path);
  DigestBuilder digest;
  auto write = [&](std::string_view bytes) {
    digest.Add(bytes);
    return WriteAll(fd, bytes);
  };
  // The bytes must be on disk before the new name points at them: after a power loss the file would
  // otherwise stand there empty or torn.
  if (!fill(write) || sys::Fsync(fd) != 0) {
    Failure f = Errno(path);
    sys::Close(fd);
    sys::UnlinkAt(fd_, temp.c_str(), 0);
    return f;
  }
  if (sys::Close(fd) != 0) {
    Failure f = Errno(path);
    sys::UnlinkAt(fd_, temp.c_str(), 0);
    return f;
  }
  if (replaceWatcher) {
    if (Status s = replaceWatcher->BeforeReplace(*this, name, digest.Get())) {
      sys::UnlinkAt(fd_, temp.c_str(), 0);
      return s;
    }
  }
  if (sys::RenameAt(fd_, temp.c_str(), fd_, name.c_str()) != 0) {
    Failure f = Errno(path);
    sys::UnlinkAt(fd_, temp.c_str(), 0);
    return f;
  }
  // The rename is durable only once the folder itself is on disk: a write that cannot promise that has
  // not succeeded.
  if (syncFolder) return Sync();
  return std::nullopt;
}

Status FolderHandle::WriteFileAtomically(const std::string& name, std::string_view bytes, bool syncFolder) const {
  return WriteThrough(name, [&](auto& write) { return write(bytes); }, syncFolder);
}

Status FolderHandle::WriteLinesAtomically(const std::string& name, const std::vector<std::string>& lines) const {
  return WriteThrough(name, [&](auto& write) {
    constexpr std::size_t kBuffer = 1 << 16;
    std::string buffer;
    buffer.reserve(kBuffer);
    for (const std::string& line : lines) {
      if (line.size() >= kBuffer) {
        if (!write(buffer) || !write(line)) return false;
        buffer.clear();
      } else {
        if (buffer.size() + line.size() + 2 > kBuffer) {
          if (!write(buffer)) return false;
          buffer.clear();
        }
        buffer += line;
      }
      buffer += "\r\n";
    }
    return write(buffer);
  });
}

Status FolderHandle::WriteStreamAtomically(const std::string& name, const ContentMaker& make) const {
  return WriteThrough(name, [&](auto& write) { return make(ByteWriter(write)); });
}

Result<std::string> FolderHandle::ReadWholeFile(const std::string& name, std::size_t maxBytes) const {
  const std::string path = JoinPath(path_, name);
  if (!IsSingleName(name)) return ErrnoFailure(path, EINVAL);
  // Without O_NONBLOCK a named pipe put where a picture or project file belongs would block the open
  // until some writer came, and the program with it; a regular file reads the same either way.
  int fd = sys::OpenAt(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Errno(path);
  return ReadOpenFile(fd, path, maxBytes);
}

Result<FileDigest> FolderHandle::DigestOfFile(const std::string& name) const {
  const std::string path = JoinPath(path_, name);
  if (!IsSingleName(name)) return ErrnoFailure(path, EINVAL);
  int fd = sys::OpenAt(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Errno(path);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    Failure f = S_ISREG(st.st_mode) ? Errno(path) : Failure{path, "not a regular file"};
    sys::Close(fd);
    return f;
  }
  DigestBuilder digest;
  Status read = ReadBlocks(fd, path, [&](std::string_view block) -> Status {
    digest.Add(block);
    return std::nullopt;
  });
  if (read) return read.error();
  return digest.Get();
}

Status FolderHandle::AppendDurably(const std::string& name, std::string_view bytes) const {
  const std::string path = JoinPath(path_, name);
  if (!IsSingleName(name)) return ErrnoFailure(path, EINVAL);
  int fd = sys::OpenAt(fd_, name.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Errno(path);
  if (!WriteAll(fd, bytes) || sys::Fsync(fd) != 0) {
    Failure f = Errno(path);
    sys::Close(fd);
    return f;
  }
  if (sys::Close(fd) != 0) return Errno(path);
  return std::nullopt;
}

Status FolderHandle::RemoveFileIfExists(const std::string& name) const {
  const std::string path = JoinPath(path_, name);
  if (!IsSingleName(name)) return ErrnoFailure(path, EINVAL);
  if (sys::UnlinkAt(fd_, name.c_str(), 0) == 0 || errno == ENOENT) return std::nullopt;
  return Errno(path);
}

Status FolderHandle::Rename(const std::string& name, const FolderHandle& target, const std::string& to) const {
  if (!IsSingleName(name) || !IsSingleName(to)) return ErrnoFailure(JoinPath(path_, name), EINVAL);
  if (sys::RenameAt(fd_, name.c_str(), target.fd_, to.c_str()) == 0) return std::nullopt;
  return Errno(JoinPath(path_, name));
}

Status FolderHandle::Link(const std::string& name, const FolderHandle& target, const std::string& to) const {
  if (!IsSingleName(name) || !IsSingleName(to)) return ErrnoFailure(JoinPath(path_, name), EINVAL);
  if (sys::LinkAt(fd_, name.c_str(), target.fd_, to.c_str()) == 0) return std::nullopt;
  return Errno(JoinPath(path_, name));
}

Status FolderHandle::RemoveEmptyFolder(const std::string& name) const {
  if (!IsSingleName(name)) return ErrnoFailure(JoinPath(path_, name), EINVAL);
  if (sys::UnlinkAt(fd_, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) return std::nullopt;
  return Errno(JoinPath(path_, name));
}

Status FolderHandle::RemoveFolderWithFiles(const std::string& name) const {
  if (!HasFolder(name)) return RemoveEmptyFolder(name);
  auto sub = Sub(name, false);
  if (!sub) return sub.error();
  for (const std::string& entry : sub.value().Names())
    if (sys::UnlinkAt(sub.value().fd(), entry.c_str(), 0) != 0 && errno != ENOENT)
      return Errno(JoinPath(sub.value().path(), entry));
  return RemoveEmptyFolder(name);
}

bool FolderHandle::HasFile(const std::string& name) const {
  struct stat st {};
  return IsSingleName(name) && ::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

bool FolderHandle::HasFolder(const std::string& name) const {
  struct stat st {};
  return IsSingleName(name) && ::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

bool FolderHandle::HasEntry(const std::string& name) const {
  struct stat st {};
  return IsSingleName(name) && ::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool FolderHandle::IsSameFolder(const FolderHandle& other) const {
  struct stat a {}, b {};
  return valid() && other.valid() && ::fstat(fd_, &a) == 0 && ::fstat(other.fd_, &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

std::vector<std::string> FolderHandle::Names() const {
  std::vector<std::string> names;
  // The listing needs a descriptor of its own: closedir closes the one it reads.
  int fd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return names;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return names;
  }
  while (const dirent* e = ::readdir(dir)) {
    std::string_view name = e->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(dir);
  return names;
}

Status FolderHandle::Sync() const {
  // Some file systems cannot flush a folder and say so with EINVAL; their renames are as durable as they get.
  if (sys::Fsync(fd_) == 0 || errno == EINVAL) return std::nullopt;
  return Errno(path_);
}

// ---------------------------------------------------------------------------------------------------------

Status WriteFileAtomically(const std::string& path, std::string_view bytes) {
  auto [folder, name] = SplitPath(path);
  auto handle = FolderHandle::Open(folder);
  if (!handle) return Failure{path, handle.error().reason, handle.error().code};
  return handle.value().WriteFileAtomically(name, bytes);
}

Status WriteLinesAtomically(const std::string& path, const std::vector<std::string>& lines) {
  auto [folder, name] = SplitPath(path);
  auto handle = FolderHandle::Open(folder);
  if (!handle) return Failure{path, handle.error().reason, handle.error().code};
  return handle.value().WriteLinesAtomically(name, lines);
}

Status WriteStreamAtomically(const std::string& path, const ContentMaker& make) {
  auto [folder, name] = SplitPath(path);
  auto handle = FolderHandle::Open(folder);
  if (!handle) return Failure{path, handle.error().reason, handle.error().code};
  return handle.value().WriteStreamAtomically(name, make);
}

Result<std::string> ReadWholeFile(const std::string& path, std::size_t maxBytes) {
  // A file named by the caller (one the teacher chose): links are followed.
  int fd = sys::OpenAt(AT_FDCWD, path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Errno(path);
  return ReadOpenFile(fd, path, maxBytes);
}

Status RemoveFileIfExists(const std::string& path) {
  if (sys::UnlinkAt(AT_FDCWD, path.c_str(), 0) == 0 || errno == ENOENT) return std::nullopt;
  return Errno(path);
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.empty() ? "." : path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Status MakeDirectory(const std::string& path) {
  if (sys::MkdirAt(AT_FDCWD, path.c_str(), 0755) == 0 || (errno == EEXIST && DirectoryExists(path)))
    return std::nullopt;
  return Errno(path);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::pair<std::string, std::string> SplitPath(const std::string& path) {
  const auto pos = path.find_last_of("/\\");
  if (pos == std::string::npos) return {std::string(), path};
  return {path.substr(0, pos == 0 ? 1 : pos), path.substr(pos + 1)};
}

std::vector<std::string> ListHtmFiles(const std::string& folder) {
  std::vector<std::string> names;
  auto handle = FolderHandle::Open(folder);
  if (!handle) return names;
  for (std::string& name : handle.value().Names()) {
    if (!IsPageName(name)) continue;
    if (!handle.value().HasFile(name)) continue;
    names.push_back(std::move(name));
  }
  return names;
}

}  // namespace kvizor
