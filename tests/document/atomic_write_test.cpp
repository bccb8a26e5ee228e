// Replacing a file atomically: where the temporary file goes and what its name may be, and that a write
// reports done only once the new file is durably in place.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/file_io.h"
#include "test_support.h"

namespace kvizor {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::ScratchFolder;
using testing_support::WriteFile;

// Watches the files created, and fails every flush of a folder when asked.
class Watch : public sys::Hook {
 public:
  struct Created {
    ino_t folder;
    std::string name;
  };
  std::vector<Created> created;
  bool failFolderFlush = false;

  int Before(const sys::Call& call) override {
    struct stat st {};
    if (call.kind == sys::CallKind::Open && (call.flags & O_CREAT) && ::fstat(call.fd, &st) == 0)
      created.push_back({st.st_ino, std::string(call.name)});
    if (call.kind == sys::CallKind::Fsync && failFolderFlush && ::fstat(call.fd, &st) == 0 && S_ISDIR(st.st_mode))
      return EIO;
    return 0;
  }
};

class HookScope {
 public:
  explicit HookScope(sys::Hook* hook) { sys::SetHook(hook); }
  ~HookScope() { sys::SetHook(nullptr); }
};

ino_t InodeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_ino;
}

TEST(AtomicWrite, TheTemporaryFileIsAHiddenNameOfItsOwnInTheSameFolder) {
  ScratchFolder dir;
  fs::create_directories(dir.Sub("Images"));
  WriteFile(dir.Sub("T.htm"), "old page");
  const std::vector<std::string> names = {"T.htm", "T.htm", "Images/I_0_0_0.jpg", "a", "a.1", ".hidden", "T.htm.1.2.ab"};
  Watch watch;
  std::set<std::string> seen;
  {
    HookScope scope(&watch);
    for (const std::string& path : names) ASSERT_FALSE(WriteFileAtomically(dir.Sub(path), "new " + path));
  }
  ASSERT_EQ(watch.created.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto& [folder, temp] = watch.created[i];
    SCOPED_TRACE(temp);
    const std::string target = fs::path(names[i]).filename().string();
    // Beside its file, so that the rename never crosses into another folder or file system.
    EXPECT_EQ(folder, InodeOf(fs::path(dir.Sub(names[i])).parent_path().string()));
    EXPECT_EQ(temp.find('/'), std::string::npos);
    // Hidden (the server and the snapshots pass it by), never a name a project file could have, and
    // recognised as a leftover when a kill leaves it behind.
    EXPECT_EQ(temp[0], '.');
    EXPECT_NE(temp, target);
    EXPECT_TRUE(IsLeftoverTemporaryName(temp));
    EXPECT_FALSE(IsLeftoverTemporaryName(target));
    EXPECT_TRUE(seen.insert(temp).second) << "used twice";
    EXPECT_EQ(ReadFile(dir.Sub(names[i])), "new " + names[i]);
  }

  // Another process writing the same file at the same time picks other names.
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Watch childWatch;
    sys::SetHook(&childWatch);
    WriteFileAtomically(dir.Sub("T.htm"), "child");
    const std::string name = childWatch.created.empty() ? "" : childWatch.created[0].name;
    (void)!::write(pipeFds[1], name.data(), name.size());
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  char buf[256];
  const ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
  ::close(pipeFds[0]);
  ::waitpid(child, nullptr, 0);
  ASSERT_GT(n, 0);
  const std::string childTemp(buf, static_cast<std::size_t>(n));
  EXPECT_FALSE(seen.count(childTemp));
  // The child started from a copy of this process's state: this process's next name is still its own.
  Watch next;
  {
    HookScope scope(&next);
    ASSERT_FALSE(WriteFileAtomically(dir.Sub("T.htm"), "again"));
  }
  ASSERT_EQ(next.created.size(), 1u);
  EXPECT_NE(next.created[0].name, childTemp);
  // Nothing is left beside the files.
  for (const auto& e : fs::recursive_directory_iterator(dir.path()))
    EXPECT_FALSE(IsLeftoverTemporaryName(e.path().filename().string())) << e.path();
}

TEST(AtomicWrite, AWriteWhoseRenameCannotBeMadeDurableIsNoSuccess) {
  ScratchFolder dir;
  Watch watch;
  watch.failFolderFlush = true;
  HookScope scope(&watch);
  const Status s = WriteFileAtomically(dir.Sub("T.qtx"), "new");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->code, EIO);
}

}  // namespace
}  // namespace kvizor
