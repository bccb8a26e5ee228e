#pragma once
// Finding a requested name in the served folder: without regard to case, and never outside it.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kvizor::server {

// The segments of a name from the network, or nothing when the name may lead out of the folder or
// names the folder itself: a ".." segment, a drive ("c:"), a leading or trailing separator, a NUL.
// Both "/" and "\" separate; "." and empty inner segments drop out.
std::optional<std::vector<std::string>> SplitServedName(std::string_view name);

// A name as UTF-8, the file system's encoding: valid UTF-8 stays, anything else is read as
// Windows-1251 (what old browsers send unescaped).
std::string NameToUtf8(std::string_view name);

// Lower case of UTF-8 text by the program's one rule (LowerUtf8), Cyrillic included; malformed bytes stay.
std::string FoldCase(std::string_view utf8);

// A regular file opened for reading; closes on destruction.
class OpenedFile {
 public:
  OpenedFile() = default;
  OpenedFile(int fd, std::uint64_t size, std::string path) : fd_(fd), size_(size), path_(std::move(path)) {}
  OpenedFile(OpenedFile&& other) noexcept;
  OpenedFile& operator=(OpenedFile&& other) noexcept;
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;
  ~OpenedFile();

  int fd() const { return fd_; }
  std::uint64_t size() const { return size_; }  // taken when the file was found
  // Which version of which file it is, taken with the size: tells a changed file from the same one.
  struct Identity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t modifiedNs = 0;
    bool operator==(const Identity&) const = default;
  };
  const Identity& identity() const { return identity_; }
  void SetIdentity(const Identity& identity) { identity_ = identity; }
  const std::string& path() const { return path_; }  // as found on disk, inside the folder

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::string path_;
  Identity identity_;
};

// The names of folders by their lower-case form, each folder read once and read again after the
// kernel has reported a change in it, so that a look-up costs the same whether the name comes in the
// file's own case, in another case, or names nothing. Shared by the server's threads. Without the
// kernel's change reports (none left, say) a folder is read on every look-up that needs it.
class FolderIndex {
 public:
  FolderIndex();
  ~FolderIndex();
  FolderIndex(const FolderIndex&) = delete;
  FolderIndex& operator=(const FolderIndex&) = delete;

  // The entry of dir whose name is segment without regard to case: segment itself when it is there,
  // otherwise the smallest such name, so the same one every time; empty when there is none.
  std::string Find(const std::string& dir, const std::string& segment);
  // Takes in the changes reported so far; for an answer that turned out to be out of date.
  void Refresh();

 private:
  struct Folder {
    int watch = -1;
    bool stale = true;
    std::unordered_map<std::string, std::vector<std::string>> byFolded;  // each list sorted
  };
  bool TakeChanges();  // true when anything changed
  void Forget(const std::string& dir);
  Folder* FolderOf(const std::string& dir);

  std::mutex mutex_;
  int notifyFd_ = -1;
  std::chrono::steady_clock::time_point retryNotify_;
  std::unordered_map<std::string, Folder> folders_;
  std::unordered_map<int, std::string> folderOfWatch_;
};

// Opens the regular file the name leads to inside folder. Nothing when it does not exist, is not a
// regular file (a folder, a device), cannot be opened, or its real place lies outside the folder
// (a symbolic link that leads out counts as not existing).
std::optional<OpenedFile> OpenServedFile(const std::string& folder, std::string_view name);

// The same with the folder's real path (RealFolderPath) already known, which spares a look-up of
// every folder above it on each request. A regular file inside the folder that exists but cannot be
// opened (no permission, say) also gives nothing, and sets *unopenable: it is not a missing file.
// With an index, names are found through it instead of by reading the folders; with the folder open
// (rootFd, a descriptor of realFolder), the kernel keeps the open inside it.
std::optional<OpenedFile> OpenServedFileInRealFolder(const std::string& realFolder, std::string_view name,
                                                     bool* unopenable = nullptr, FolderIndex* index = nullptr,
                                                     int rootFd = -1);
// The folder's absolute path with every link resolved; empty when it does not exist.
std::string RealFolderPath(const std::string& folder);

}  // namespace kvizor::server
