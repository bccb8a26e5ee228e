#pragma once
// A folder that refuses every change below it, as a write-protected stick or a folder of another user
// does. The tests run as root, for whom a folder's permission bits refuse nothing, so the refusal is
// made at the document core's file-system seam instead: whatever would create, write, rename or delete
// an entry in the folder or in a folder under it fails with EACCES, and reading goes on as before.

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "document/file_io.h"

namespace kvizor::testing_support {

class ReadOnlyFolder : public sys::Hook {
 public:
  explicit ReadOnlyFolder(const std::string& folder) : folder_(folder) { sys::SetHook(this); }
  ~ReadOnlyFolder() override { sys::SetHook(nullptr); }
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

  int Before(const sys::Call& call) override {
    switch (call.kind) {
      case sys::CallKind::Open:
        if ((call.flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) == 0) return 0;
        return Inside(call.fd) ? EACCES : 0;
      case sys::CallKind::Mkdir:
      case sys::CallKind::Unlink:
        return Inside(call.fd) ? EACCES : 0;
      case sys::CallKind::Rename:
      case sys::CallKind::Link:
        return Inside(call.fd) || Inside(call.targetFd) ? EACCES : 0;
      default:
        return 0;
    }
  }

 private:
  // Whether the folder open as `fd` is the protected one or lies below it.
  bool Inside(int fd) const {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return false;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      struct stat entry {};
      if (::stat(it->path().c_str(), &entry) == 0 && entry.st_dev == st.st_dev && entry.st_ino == st.st_ino) return true;
    }
    struct stat top {};
    return ::stat(folder_.c_str(), &top) == 0 && top.st_dev == st.st_dev && top.st_ino == st.st_ino;
  }

  std::string folder_;
};

}  // namespace kvizor::testing_support
