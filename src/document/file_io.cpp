#include "document/file_io.h"

#include <cerrno>
#include <cstring>
#include <atomic>
#include <random>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "document/text_util.h"

namespace kvizor {
namespace {

Failure Errno(const std::string& path) { return ErrnoFailure(path); }

std::string TemporaryNameFor(const std::string& path) {
  // The process id keeps a forked child (or a second copy of the program) off this process's names;
  // the counter and a random part keep successive calls apart.
  static std::atomic<unsigned long long> counter{0};
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  char buf[80];
  std::snprintf(buf, sizeof buf, ".%ld.%llu.%llx.tmp", static_cast<long>(::getpid()), counter.fetch_add(1),
                static_cast<unsigned long long>(rng() & 0xFFFFFF));
  auto [folder, name] = SplitPath(path);
  return JoinPath(folder, "." + name + buf);
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

Status WriteFileAtomically(const std::string& path, std::string_view bytes) {
  std::string temp;
  int fd = -1;
  // A leftover from a killed save may hold a name; another name is tried rather than giving up.
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temp = TemporaryNameFor(path);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return Errno(path);
  if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) {
    Failure f = Errno(path);
    ::close(fd);
    ::unlink(temp.c_str());
    return f;
  }
  if (::close(fd) != 0) {
    Failure f = Errno(path);
    ::unlink(temp.c_str());
    return f;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    Failure f = Errno(path);
    ::unlink(temp.c_str());
    return f;
  }
  // The rename is durable only once the folder itself is on disk.
  auto folder = SplitPath(path).first;
  int dfd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return std::nullopt;
}

Result<std::string> ReadWholeFile(const std::string& path, std::size_t maxBytes) {
  // Without O_NONBLOCK a named pipe put where a picture or project file belongs would block the open
  // until some writer came, and the program with it; a regular file reads the same either way.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Errno(path);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    Failure f = Errno(path);
    ::close(fd);
    return f;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return Failure{path, "not a regular file"};
  }
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
    ::close(fd);
    return Failure{path, "file too large"};
  }
  std::string data;
  data.reserve(static_cast<std::size_t>(st.st_size));
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      Failure f = Errno(path);
      ::close(fd);
      return f;
    }
    if (n == 0) break;
    if (data.size() + static_cast<std::size_t>(n) > maxBytes) {
      ::close(fd);
      return Failure{path, "file too large"};
    }
    data.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return data;
}

Status RemoveFileIfExists(const std::string& path) {
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return std::nullopt;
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
  if (::mkdir(path.c_str(), 0755) == 0 || (errno == EEXIST && DirectoryExists(path))) return std::nullopt;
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
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return names;
  while (dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name.size() < 5) continue;
    std::string ext = name.substr(name.size() - 4);
    ext = LowerAscii(ext);
    if (ext != ".htm") continue;
    if (!FileExists(JoinPath(folder, name))) continue;
    names.push_back(std::move(name));
  }
  ::closedir(dir);
  return names;
}

}  // namespace kvizor
