#pragma once
// File access of the document core. Paths are UTF-8. Writes replace files atomically: the bytes go to a
// temporary file in the same folder, are flushed to disk, and only then renamed over the old file, so an
// interrupted save leaves the previous file whole.
//
// Inside a project, files are reached through an open FolderHandle rather than by path: a name is looked
// up in that folder only and a symbolic link standing at a name is never followed, so a file of the
// project can never lead a read, a write or a deletion outside the project folder.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "document/result.h"

namespace kvizor {

Status WriteFileAtomically(const std::string& path, std::string_view bytes);
// The same for a text of lines, each followed by CR LF, written as it stands: a page of a hundred
// megabytes is not copied once more to be joined.
Status WriteLinesAtomically(const std::string& path, const std::vector<std::string>& lines);
// Bytes handed over in pieces to be written; false once a write has failed (errno telling why).
using ByteWriter = std::function<bool(std::string_view)>;
// Makes a file's content by handing its bytes to the writer as they are made; false on a failed write.
using ContentMaker = std::function<bool(const ByteWriter&)>;
// The same replacement for a file whose bytes are made as they are written, never held whole.
Status WriteStreamAtomically(const std::string& path, const ContentMaker& make);
// Reads a whole regular file; files larger than maxBytes are refused.
Result<std::string> ReadWholeFile(const std::string& path, std::size_t maxBytes = std::size_t(1) << 30);
// Deletes a file when it exists; a missing file is no failure.
Status RemoveFileIfExists(const std::string& path);
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
Status MakeDirectory(const std::string& path);  // one level; an existing folder is no failure

// Joins with "/" unless `folder` is empty.
std::string JoinPath(const std::string& folder, const std::string& name);

// Splits at the last "/" or "\": {folder, file name}. No separator gives an empty folder.
std::pair<std::string, std::string> SplitPath(const std::string& path);

// Writes all of `bytes` to the descriptor through the seam below, past short writes and interruptions;
// false (errno set) when a write fails.
bool WriteAll(int fd, std::string_view bytes);

// The UTF-8 names of the regular files in a folder that are pages (IsPageName: ".htm" or ".html", any
// case); a symbolic link is no page of the folder.
std::vector<std::string> ListHtmFiles(const std::string& folder);

// True for the name of a temporary file that WriteFileAtomically makes beside `name`'s file and renames
// away before it returns: one found later was left by a process killed in the middle of a write.
bool IsLeftoverTemporaryName(std::string_view name);

// The size and a 64-bit hash of a file's bytes: enough to tell one version of a file from another, which
// is what a save journal needs to know whether the files it finds are the ones it expects.
struct FileDigest {
  std::uint64_t size = 0;
  std::uint64_t hash = 0;
  friend bool operator==(const FileDigest&, const FileDigest&) = default;
};

// Builds a FileDigest from bytes given in pieces; the pieces' boundaries do not matter.
class DigestBuilder {
 public:
  void Add(std::string_view bytes);
  FileDigest Get() const;

 private:
  void Mix(std::uint64_t word);
  std::uint64_t size_ = 0;
  std::uint64_t state_ = 0x9E3779B97F4A7C15ull;
  unsigned char pending_[8] = {};  // the bytes of a word not complete yet: size_ % 8 of them
};

FileDigest DigestOf(std::string_view bytes);

class FolderHandle;

// Told of every file a FolderHandle is about to put in place, once the new bytes are on disk and before
// the rename that makes them the file: a save journal records there what a rollback will find.
class ReplaceWatcher {
 public:
  virtual ~ReplaceWatcher() = default;
  // A failure stops the write: the old file stays.
  virtual Status BeforeReplace(const FolderHandle& folder, const std::string& name, const FileDigest& digest) = 0;
};

// The watcher of the calling thread (the one that saves); nullptr for none.
void SetReplaceWatcher(ReplaceWatcher* watcher);

// An open folder. Names are single file names (no "/"); symbolic links at a name are refused.
class FolderHandle {
 public:
  FolderHandle() = default;
  FolderHandle(FolderHandle&& other) noexcept;
  FolderHandle& operator=(FolderHandle&& other) noexcept;
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;
  ~FolderHandle();

  // A folder named by a path; links along the path are followed, since the path is the teacher's choice.
  static Result<FolderHandle> Open(const std::string& pathUtf8);
  // A sub-folder, created first when asked. A symbolic link standing at the name is refused.
  Result<FolderHandle> Sub(const std::string& name, bool create) const;

  // `syncFolder` off leaves the rename's durability to a later Sync of the folder: a save that writes a
  // hundred pictures flushes their folder once, before it commits, rather than after every picture.
  Status WriteFileAtomically(const std::string& name, std::string_view bytes, bool syncFolder = true) const;
  Status WriteLinesAtomically(const std::string& name, const std::vector<std::string>& lines) const;
  Status WriteStreamAtomically(const std::string& name, const ContentMaker& make) const;
  Result<std::string> ReadWholeFile(const std::string& name, std::size_t maxBytes) const;
  // The digest of a regular file, read in blocks (a page may be hundreds of megabytes).
  Result<FileDigest> DigestOfFile(const std::string& name) const;
  // Appends to an existing file and flushes it to disk before returning.
  Status AppendDurably(const std::string& name, std::string_view bytes) const;
  Status RemoveFileIfExists(const std::string& name) const;
  // Moves a file of this folder to `to` in `target` (a folder of the same file system), replacing a file there.
  Status Rename(const std::string& name, const FolderHandle& target, const std::string& to) const;
  // Makes `to` in `target` a second name of this folder's file `name`; fails where the file system has
  // no hard links.
  Status Link(const std::string& name, const FolderHandle& target, const std::string& to) const;
  Status RemoveEmptyFolder(const std::string& name) const;
  // Removes a sub-folder with the files in it (one level; links are removed, never followed).
  Status RemoveFolderWithFiles(const std::string& name) const;
  bool HasFile(const std::string& name) const;    // a regular file, not a link
  bool HasFolder(const std::string& name) const;  // a folder, not a link
  bool HasEntry(const std::string& name) const;   // anything at all, a link included
  // True when both handles are open on the same folder, however it was reached.
  bool IsSameFolder(const FolderHandle& other) const;
  // Every entry's name except "." and "..", unsorted.
  std::vector<std::string> Names() const;
  Status Sync() const;  // makes renames and deletions in the folder durable

  bool valid() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }  // for messages

 private:
  FolderHandle(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  // Writes through `fill` (given a function that writes and digests bytes; false on a failed write, errno
  // telling why) into a temporary file, then renames.
  template <class Fill>
  Status WriteThrough(const std::string& name, Fill&& fill, bool syncFolder = true) const;
  int fd_ = -1;
  std::string path_;
};

// ---------------------------------------------------------------------------------------------------------
// The seam the tests use to fail or watch the file system calls of the document core, one call at a time,
// the way storage engines test their recovery: every step of a save can be made to fail, and what was on
// disk before must still be whole.
namespace sys {

enum class CallKind { Open, Read, Write, Fsync, Close, Rename, Link, Unlink, Mkdir, Flock };

struct Call {
  CallKind kind;
  int fd = -1;                 // the file (Read, Write, Fsync, Close, Flock) or the folder of `name`
  std::string_view name;       // the file or folder name concerned, when there is one
  int targetFd = -1;           // Rename and Link: the folder of `target`
  std::string_view target;
  int flags = 0;               // Open's flags, Unlink's flags
};

class Hook {
 public:
  virtual ~Hook() = default;
  // Before the call: 0 lets it run, an errno value makes it fail with that error instead, and kPretend
  // skips it as if it had succeeded (a test that models the disk itself need not wait for a flush).
  static constexpr int kPretend = -1;
  virtual int Before(const Call& call) = 0;
  // After a call that ran: its result (a descriptor for Open, a byte count, 0 or -1).
  virtual void After(const Call&, long) {}
};

// Tests only; one hook for the whole process, nullptr for none.
void SetHook(Hook* hook);

int OpenAt(int dirFd, const char* name, int flags, mode_t mode = 0);
ssize_t Read(int fd, void* buffer, std::size_t size);
ssize_t Write(int fd, const void* buffer, std::size_t size);
int Fsync(int fd);
int Close(int fd);
int RenameAt(int fromDir, const char* from, int toDir, const char* to);
int LinkAt(int fromDir, const char* from, int toDir, const char* to);
int UnlinkAt(int dirFd, const char* name, int flags);
int MkdirAt(int dirFd, const char* name, mode_t mode);
int Flock(int fd, int operation);

}  // namespace sys
}  // namespace kvizor
