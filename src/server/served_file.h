#pragma once
// Finding a requested name in the served folder: without regard to case, and never outside it.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "server/limits.h"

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

// A regular file opened for reading. Holders made with Share() use the same open file, which closes
// with the last of them.
class OpenedFile {
 public:
  OpenedFile() = default;
  OpenedFile(int fd, std::uint64_t size, std::string path);  // takes the descriptor over
  OpenedFile(OpenedFile&&) noexcept = default;
  OpenedFile& operator=(OpenedFile&&) noexcept = default;
  OpenedFile& operator=(const OpenedFile&) = delete;

  OpenedFile Share() const { return *this; }

  int fd() const { return descriptor_ ? descriptor_->fd : -1; }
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
  // Found only through folders whose changes the kernel reports (FolderIndex), so that a change of
  // what the name leads to cannot go unnoticed.
  bool watched() const { return watched_; }
  void SetWatched(bool watched) { watched_ = watched; }

 private:
  struct Descriptor {
    explicit Descriptor(int f) : fd(f) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor();
    int fd;
  };
  // Copies are only made on purpose, through Share().
  OpenedFile(const OpenedFile&) = default;

  std::shared_ptr<const Descriptor> descriptor_;
  std::uint64_t size_ = 0;
  std::string path_;
  Identity identity_;
  bool watched_ = false;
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
  // *watched tells whether dir is one whose changes are reported (it may not be, when the kernel
  // allows no more watches); an answer from an unwatched folder may be out of date at once.
  std::string Find(const std::string& dir, const std::string& segment, bool* watched = nullptr);
  // Takes in the changes reported so far; for an answer that turned out to be out of date.
  void Refresh();
  // Takes in the changes reported so far and counts them: the count moves whenever anything in a
  // watched folder has changed, a name or a file's content or its rights, or a folder stopped being
  // watched. Nothing when changes cannot be reported at all.
  std::optional<std::uint64_t> Changes();

 private:
  struct Folder {
    int watch = -1;
    bool stale = true;
    std::unordered_map<std::string, std::vector<std::string>> byFolded;  // each list sorted
  };
  bool HasNotify();    // the kernel's change reports, set up on first need
  bool TakeChanges();  // true when anything changed
  void Forget(const std::string& dir);
  Folder* FolderOf(const std::string& dir);

  std::mutex mutex_;
  int notifyFd_ = -1;
  std::uint64_t changes_ = 0;
  std::chrono::steady_clock::time_point retryNotify_;
  std::unordered_map<std::string, Folder> folders_;
  std::unordered_map<int, std::string> folderOfWatch_;
};

// Files served lately, kept open for one event loop: a file asked for again is neither looked up nor
// opened again. An entry holds while the index reports no change in any folder (taken before the
// file was found), while the open file is still the version it was, and for lifetime at most: the
// kernel does not report changes made from other machines to a folder on a network share. A file
// found through a folder that is not watched is not kept. Not shared between threads.
class OpenFileCache {
 public:
  explicit OpenFileCache(std::size_t capacity, std::chrono::milliseconds lifetime = kKeptFileLifetime)
      : capacity_(capacity), lifetime_(lifetime) {}

  // The file kept for name, when changes (FolderIndex::Changes, taken now) is what it was kept with.
  std::optional<OpenedFile> Find(const std::string& name, std::optional<std::uint64_t> changes);
  // Keeps file for name; changesBefore must have been taken before the file was looked up.
  void Keep(const std::string& name, const OpenedFile& file, std::optional<std::uint64_t> changesBefore);
  void Clear() { entries_.clear(); }
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    OpenedFile file;
    std::uint64_t changes = 0;
    std::uint64_t lastUse = 0;
    std::chrono::steady_clock::time_point keptAt;
  };
  std::size_t capacity_;
  std::chrono::milliseconds lifetime_;
  std::uint64_t uses_ = 0;
  std::unordered_map<std::string, Entry> entries_;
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
