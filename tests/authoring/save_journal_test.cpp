// A save as one all-or-nothing change of the project folder: every system call of a save is made to fail
// in turn, or to be the last one before the machine stops, and the folder must afterwards hold exactly the
// old version or exactly the new one once it is opened again.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include <gtest/gtest.h>

#include "document/cp1251.h"
#include "authoring/file_commands.h"
#include "document/file_io.h"
#include "document/jpeg.h"
#include "document/packed_code.h"
#include "document/project_folder.h"
#include "document/save_journal.h"
#include "folder_snapshot.h"
#include "test_support.h"

namespace kvizor::authoring {
namespace {

namespace fs = std::filesystem;
using testing_support::HiddenEntries;
using testing_support::Snapshot;
using testing_support::ReadFile;
using testing_support::RecordingReporter;
using testing_support::ScratchFolder;
using testing_support::TestImage;
using testing_support::WriteFile;

const FontCatalog kFonts{};

// The real summary writer and packer with a small page: every file a save touches, as a save touches it.
class SummaryPort : public GenerationPort {
 public:
  Status RunGeneration(const TestDocument& doc, ScriptTexts& texts, const ProgressFn&) override {
    return Run(doc, texts, nullptr);
  }
  Status RunGenerationForSave(const TestDocument& doc, ScriptTexts& texts, const ProgressFn&,
                              std::vector<std::string>& removals) override {
    return Run(doc, texts, &removals);
  }
  std::vector<std::string> BuildIndexPage(const TestDocument& doc, const std::string&) override {
    return {"<index>", doc.Phrases.Zagolovok};
  }

 private:
  Status Run(const TestDocument& doc, ScriptTexts& texts, std::vector<std::string>* removals) {
    texts.Clear();
    SummaryWriteOptions options;
    options.pictureFolder = doc.ProjectFolder;
    options.removals = removals;
    if (Status s = WriteSummaryText(doc, kFonts, options, texts.SummaryText)) return s;
    texts.PageScript = {"<page>", doc.Phrases.Zagolovok};
    texts.PackedCode = PackSummaryText(JoinLines(texts.SummaryText));
    return std::nullopt;
  }
};

void PutPicture(TestLine& line, std::size_t slot, unsigned seed) {
  line.Pictures.Set(slot, PictureSlot{MakePicture(TestImage(8, 8, seed)), 8, 8});
}

// Two versions of a three-question test. From A to B one picture is replaced, one is dropped, one stays
// and one is new, and the page, the project file and the index page all change.
void MakeVersion(TestDocument& doc, char version) {
  while (doc.SlotCount() < 3) AppendQuestion(doc);
  doc.VoprMax = doc.VoprTek = 3;
  doc.Phrases.Zagolovok = std::string("version ") + version;
  for (Question& q : doc.Questions)
    for (TestLine& line : q.Lines) {
      line.Text = "Picture here ";
      line.Pictures.assign(line.Text.size());
    }
  const bool b = version == 'B';
  PutPicture(doc.Questions[0].Lines[0], 0, b ? 11 : 1);
  if (!b) PutPicture(doc.Questions[1].Lines[1], 2, 2);
  PutPicture(doc.Questions[2].Lines[0], 4, 3);
  if (b) PutPicture(doc.Questions[0].Lines[2], 0, 12);
}

// Fails calls of a save and keeps a model of what has reached the disk. A file's written bytes count only
// once the file has been flushed; a folder entry (a file made, renamed, linked or deleted, a folder made)
// counts only once its folder has been flushed. Flushes are not waited for.
class FaultyDisk : public sys::Hook {
 public:
  enum class Mode { FailOne, StopFrom };
  long calls = 0;
  long failAt = 0;  // 0: nothing fails
  Mode mode = Mode::FailOne;
  bool noHardLinks = false;  // as on a FAT stick
  // The file's size on disk for each file written since its last flush.
  std::map<ino_t, off_t> unflushed;

  int Before(const sys::Call& call) override {
    if (noHardLinks && call.kind == sys::CallKind::Link) return EPERM;
    ++calls;
    if (failAt > 0 && (calls == failAt || (mode == Mode::StopFrom && calls > failAt))) return EIO;
    struct stat st {};
    switch (call.kind) {
      case sys::CallKind::Fsync:
        if (::fstat(call.fd, &st) == 0) {
          if (S_ISDIR(st.st_mode)) {
            std::erase_if(entries_, [&](const Entry& e) { return e.folder == st.st_ino; });
          } else {
            unflushed.erase(st.st_ino);
          }
        }
        return kPretend;
      case sys::CallKind::Write:
        if (::fstat(call.fd, &st) == 0) unflushed.try_emplace(st.st_ino, st.st_size);
        break;
      case sys::CallKind::Open:
        if (call.flags & O_CREAT) {
          const std::string path = PathAt(call.fd, call.name);
          if (!fs::exists(fs::symlink_status(path))) candidate_ = Entry{FolderInode(call.fd), [path] { fs::remove(path, ignored); }};
        }
        break;
      case sys::CallKind::Mkdir: {
        const std::string path = PathAt(call.fd, call.name);
        candidate_ = Entry{FolderInode(call.fd), [path] { fs::remove_all(path, ignored); }};
        break;
      }
      case sys::CallKind::Link: {
        const std::string to = PathAt(call.targetFd, call.target);
        candidate_ = Entry{FolderInode(call.targetFd), [to] { fs::remove(to, ignored); }};
        break;
      }
      case sys::CallKind::Unlink: {
        const std::string path = PathAt(call.fd, call.name);
        if (call.flags & AT_REMOVEDIR) {
          candidate_ = Entry{FolderInode(call.fd), [path] { fs::create_directory(path, ignored); }};
        } else if (const std::string kept = Stash(path); !kept.empty()) {
          candidate_ = Entry{FolderInode(call.fd), [path, kept] { fs::rename(kept, path, ignored); }};
        }
        break;
      }
      case sys::CallKind::Rename: {
        const std::string from = PathAt(call.fd, call.name), to = PathAt(call.targetFd, call.target);
        const std::string replaced = Stash(to);
        candidate_ = Entry{FolderInode(call.targetFd), [from, to, replaced] {
                             fs::rename(to, from, ignored);
                             if (!replaced.empty()) fs::rename(replaced, to, ignored);
                           }};
        break;
      }
      default:
        break;
    }
    return 0;
  }
  void After(const sys::Call& call, long result) override {
    if (candidate_) {
      if (result >= 0) entries_.push_back(std::move(*candidate_));
      candidate_.reset();
    }
    if (result < 0) return;
    struct stat st {};
    if (call.kind == sys::CallKind::Open && (call.flags & (O_WRONLY | O_RDWR)) && ::fstat(static_cast<int>(result), &st) == 0)
      unflushed.try_emplace(st.st_ino, (call.flags & O_APPEND) ? st.st_size : 0);
  }

  // The power goes: folder entries never flushed are undone, newest first, and what was written to a file
  // since its last flush is torn off half way.
  void LoseUnflushed(const std::string& folder) {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) it->undo();
    entries_.clear();
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
      struct stat st {};
      if (!e.is_regular_file() || ::lstat(e.path().c_str(), &st) != 0) continue;
      if (auto it = unflushed.find(st.st_ino); it != unflushed.end() && st.st_size > it->second)
        fs::resize_file(e.path(), static_cast<std::uintmax_t>(it->second + (st.st_size - it->second) / 2));
    }
  }

 private:
  struct Entry {
    ino_t folder;  // the folder whose flush makes the entry durable
    std::function<void()> undo;
  };
  static std::string PathAt(int dirFd, std::string_view name) {
    std::string base = dirFd == AT_FDCWD ? fs::current_path().string()
                                         : fs::read_symlink("/proc/self/fd/" + std::to_string(dirFd)).string();
    return base + "/" + std::string(name);
  }
  static ino_t FolderInode(int dirFd) {
    struct stat st {};
    ::fstat(dirFd, &st);
    return st.st_ino;
  }
  // A second name for a file about to be replaced or deleted, so that the power loss can bring it back;
  // empty when no file stands there.
  std::string Stash(const std::string& path) {
    if (!fs::is_regular_file(fs::symlink_status(path, ignored))) return {};
    if (stash_.empty()) {
      std::string tmpl = (fs::temp_directory_path() / "kvizor-stash-XXXXXX").string();
      if (::mkdtemp(tmpl.data())) stash_ = tmpl;
    }
    const std::string kept = stash_ + "/" + std::to_string(++stashed_);
    if (::link(path.c_str(), kept.c_str()) != 0) return {};
    return kept;
  }
  static inline std::error_code ignored;
  std::vector<Entry> entries_;
  std::optional<Entry> candidate_;
  std::string stash_;
  long stashed_ = 0;

 public:
  ~FaultyDisk() override {
    if (!stash_.empty()) fs::remove_all(stash_, ignored);
  }
};

class HookScope {
 public:
  explicit HookScope(sys::Hook* hook) { sys::SetHook(hook); }
  ~HookScope() { sys::SetHook(nullptr); }
};

struct Project {
  explicit Project(const std::string& folder)
      : windows([this](const std::string& m) { messages.push_back(m); }),
        ctl(doc, texts, kFonts, port, windows, folder) {
    ctl.Start();
  }
  TestDocument doc;
  ScriptTexts texts;
  SummaryPort port;
  std::vector<std::string> messages;
  HeadlessWindows windows;
  ProjectController ctl;
};

// Creates the project `name` (without variants) and saves version A of the test in it.
void SaveVersionA(Project& p, const std::string& name) {
  p.ctl.NameFieldClicked();
  ASSERT_TRUE(p.ctl.NameFieldEdited(name));
  ASSERT_EQ(p.ctl.CreateProject(), CommandOutcome::Done);
  MakeVersion(p.doc, 'A');
  ASSERT_EQ(p.ctl.SaveUnderProjectName(), CommandOutcome::Done);
}

class SaveFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    // Version A saved as the teacher would, with variants so the index page is written too.
    Project p(scratch.Sub("template"));
    fs::create_directories(scratch.Sub("template"));
    p.ctl.NameFieldClicked();
    ASSERT_TRUE(p.ctl.NameFieldEdited("T"));
    ASSERT_TRUE(p.ctl.SetVariants(true));
    ASSERT_EQ(p.ctl.CreateProject(), CommandOutcome::Done);
    MakeVersion(p.doc, 'A');
    ASSERT_EQ(p.ctl.SaveUnderProjectName(), CommandOutcome::Done);
    versionA = Snapshot(scratch.Sub("template/T"));
    ASSERT_EQ(versionA.size(), 6u);  // page, project file, index page, three pictures

    fs::copy(scratch.Sub("template"), scratch.Sub("b"), fs::copy_options::recursive);
    Project q(scratch.Sub("b"));
    ASSERT_TRUE(q.ctl.OpenProject(scratch.Sub("b/T/T.qtx")));
    MakeVersion(q.doc, 'B');
    FaultyDisk counting;
    {
      HookScope scope(&counting);
      ASSERT_EQ(q.ctl.SaveUnderProjectName(), CommandOutcome::Done);
    }
    callsPerSave = counting.calls;
    versionB = Snapshot(scratch.Sub("b/T"));
    ASSERT_NE(versionA, versionB);
  }

  // Saves version B over a fresh copy of version A with the disk given; returns the project folder.
  std::string SaveB(FaultyDisk& disk, CommandOutcome& outcome, int round) {
    const std::string root = scratch.Sub("r" + std::to_string(round));
    fs::copy(scratch.Sub("template"), root, fs::copy_options::recursive);
    Project p(root);
    EXPECT_TRUE(p.ctl.OpenProject(root + "/T/T.qtx"));
    MakeVersion(p.doc, 'B');
    HookScope scope(&disk);
    outcome = p.ctl.SaveUnderProjectName();
    return root + "/T";
  }

  // The calls of a save that nothing disturbs.
  long CleanCalls(bool noHardLinks) {
    FaultyDisk disk;
    disk.noHardLinks = noHardLinks;
    CommandOutcome outcome;
    const std::string folder = SaveB(disk, outcome, noHardLinks ? -2 : -1);
    EXPECT_EQ(outcome, CommandOutcome::Done);
    EXPECT_EQ(Snapshot(folder), versionB);
    fs::remove_all(fs::path(folder).parent_path());
    return disk.calls;
  }

  ScratchFolder scratch;
  std::map<std::string, std::string> versionA, versionB;
  long callsPerSave = 0;
};

TEST_F(SaveFaults, AFailureAtAnyStepLeavesTheOldVersionWhole) {
  ASSERT_GT(callsPerSave, 30);
  for (bool noHardLinks : {false, true}) {
    const long calls = CleanCalls(noHardLinks);
    for (long n = 1; n <= calls; ++n) {
      SCOPED_TRACE(testing::Message() << "call " << n << (noHardLinks ? " without hard links" : ""));
      FaultyDisk disk;
      disk.failAt = n;
      disk.noHardLinks = noHardLinks;
      CommandOutcome outcome;
      const std::string folder = SaveB(disk, outcome, static_cast<int>(n) + (noHardLinks ? 10000 : 0));
      const auto now = Snapshot(folder);
      if (outcome == CommandOutcome::Done) {
        // A picture whose deletion failed may stay behind; nothing else differs from version B.
        for (const auto& [name, bytes] : versionB) EXPECT_EQ(now.count(name) ? now.at(name) : "", bytes) << name;
        for (const auto& [name, bytes] : now)
          if (!versionB.count(name)) {
            EXPECT_EQ(versionA.count(name) ? versionA.at(name) : "?", bytes) << name;
          }
      } else {
        EXPECT_EQ(now, versionA);
      }
      // A failed tidying-up may leave an empty journal behind; the next opening takes it away silently
      // and changes nothing else.
      EXPECT_EQ(RecoverInterruptedSave(folder), "");
      EXPECT_EQ(Snapshot(folder), now);
      EXPECT_EQ(HiddenEntries(folder), std::vector<std::string>());
      fs::remove_all(fs::path(folder).parent_path());
    }
  }
}

TEST_F(SaveFaults, AStopAtAnyStepIsRolledBackOrCompleteOnceTheFolderIsOpened) {
  int rolledBack = 0, completed = 0;
  for (bool noHardLinks : {false, true}) {
    const long calls = CleanCalls(noHardLinks);
    for (long n = 1; n <= calls + 1; ++n) {
      SCOPED_TRACE(testing::Message() << "stopped at call " << n << (noHardLinks ? " without hard links" : ""));
      FaultyDisk disk;
      disk.failAt = n;
      disk.mode = FaultyDisk::Mode::StopFrom;
      disk.noHardLinks = noHardLinks;
      CommandOutcome outcome;
      const std::string folder = SaveB(disk, outcome, static_cast<int>(n) + (noHardLinks ? 10000 : 0));
      disk.LoseUnflushed(folder);
      // Opened again, by the program or by the command-line tool's loader.
      Project reopened(fs::path(folder).parent_path().string());
      ASSERT_TRUE(reopened.ctl.OpenProject(folder + "/T.qtx")) << testing::PrintToString(reopened.messages);
      const auto now = Snapshot(folder);
      EXPECT_TRUE(now == versionA || now == versionB);
      // Done means durable: a save the teacher was told had worked is never undone by the next opening.
      if (outcome == CommandOutcome::Done) {
        EXPECT_EQ(now, versionB);
      }
      if (now == versionA && outcome != CommandOutcome::Done) {
        ++rolledBack;
      } else if (now == versionB) {
        ++completed;
      }
      EXPECT_EQ(HiddenEntries(folder), std::vector<std::string>());
      fs::remove_all(fs::path(folder).parent_path());
    }
  }
  std::printf("save stopped at each of %ld calls (and again without hard links): %d rolled back, %d complete\n",
              callsPerSave, rolledBack, completed);
  // Both ends are reached: stops before the journal's removal roll back, later ones keep the new version.
  EXPECT_GT(rolledBack, 0);
  EXPECT_GT(completed, 0);
}

TEST_F(SaveFaults, ARollbackFaultedAtAnyStepKeepsItsJournalAndCanRunAgain) {
  // A save stopped just before its new project file went in, its own rollback failing too: the page and
  // the pictures are new, the journal records it all.
  class StopBeforeProjectFile : public FaultyDisk {
   public:
    int Before(const sys::Call& call) override {
      if (failAt == 0 && call.kind == sys::CallKind::Rename && call.target == "T.qtx") {
        failAt = calls + 1;
        mode = Mode::StopFrom;
      }
      return FaultyDisk::Before(call);
    }
  } stop;
  CommandOutcome outcome;
  const std::string cutOff = SaveB(stop, outcome, 0);
  ASSERT_EQ(outcome, CommandOutcome::Failed);
  ASSERT_TRUE(fs::exists(cutOff + "/.kvizor-undo-journal/journal"));
  ASSERT_NE(Snapshot(cutOff), versionA);

  auto copy = [&](long round) {
    const std::string folder = scratch.Sub("rb" + std::to_string(round));
    fs::copy(cutOff, folder, fs::copy_options::recursive);
    return folder;
  };
  long calls = 0;
  {
    FaultyDisk counting;
    const std::string folder = copy(0);
    HookScope scope(&counting);
    EXPECT_EQ(RecoverInterruptedSave(folder), RolledBackSaveMessage());
    EXPECT_EQ(Snapshot(folder), versionA);
    calls = counting.calls;
  }
  ASSERT_GT(calls, 10);
  for (FaultyDisk::Mode mode : {FaultyDisk::Mode::FailOne, FaultyDisk::Mode::StopFrom}) {
    for (long n = 1; n <= calls; ++n) {
      SCOPED_TRACE(testing::Message() << "recovery call " << n << (mode == FaultyDisk::Mode::StopFrom ? ", stopped" : ""));
      const std::string folder = copy(n + (mode == FaultyDisk::Mode::StopFrom ? 10000 : 0));
      FaultyDisk disk;
      disk.failAt = n;
      disk.mode = mode;
      {
        HookScope scope(&disk);
        RecoverInterruptedSave(folder);
      }
      if (mode == FaultyDisk::Mode::StopFrom) disk.LoseUnflushed(folder);
      // Either the old version stands and the journal is gone, or the journal is still there to finish it.
      const bool journalLeft = fs::exists(folder + "/.kvizor-undo-journal/journal");
      if (!journalLeft) {
        EXPECT_TRUE(Snapshot(folder) == versionA);
      } else {
        EXPECT_EQ(RecoverInterruptedSave(folder), RolledBackSaveMessage());
      }
      EXPECT_TRUE(Snapshot(folder) == versionA);
      EXPECT_FALSE(fs::exists(folder + "/.kvizor-undo-set-aside-1"));
      EXPECT_EQ(RecoverInterruptedSave(folder), "");
      EXPECT_EQ(HiddenEntries(folder), std::vector<std::string>());
      fs::remove_all(folder);
    }
  }

  // The same for the rollback of a save that fails in this process: the project file cannot be put in
  // place, and then one call of its rollback fails too.
  class FailProjectFileThenOneMore : public FaultyDisk {
   public:
    long after = 0;  // the call after the failed rename that fails as well
    int Before(const sys::Call& call) override {
      ++seen;
      if (failedAt == 0 && call.kind == sys::CallKind::Rename && call.target == "T.qtx") {
        failedAt = seen;
        return EIO;
      }
      if (failedAt > 0 && seen == failedAt + after) return EIO;
      return FaultyDisk::Before(call);
    }
    long seen = 0, failedAt = 0;
  };
  long restoreCalls = 0;
  {
    FailProjectFileThenOneMore counting;
    const std::string folder = SaveB(counting, outcome, 20000);
    EXPECT_EQ(outcome, CommandOutcome::Failed);
    EXPECT_TRUE(Snapshot(folder) == versionA);
    restoreCalls = counting.seen - counting.failedAt;
  }
  ASSERT_GT(restoreCalls, 5);
  for (long m = 1; m <= restoreCalls; ++m) {
    SCOPED_TRACE(testing::Message() << "rollback of the failed save, call " << m);
    FailProjectFileThenOneMore disk;
    disk.after = m;
    const std::string folder = SaveB(disk, outcome, 20000 + static_cast<int>(m));
    EXPECT_EQ(outcome, CommandOutcome::Failed);
    // Whatever the failed rollback left, its journal is there to finish it, or the old version stands.
    RecoverInterruptedSave(folder);
    EXPECT_TRUE(Snapshot(folder) == versionA);
    EXPECT_EQ(HiddenEntries(folder), std::vector<std::string>());
    fs::remove_all(fs::path(folder).parent_path());
  }
}

TEST_F(SaveFaults, ARecordThatCannotBeKeptUpToDateOrDroppedIsNoSuccess) {
  // Faults aimed at the journal's record itself, each where a save that went on regardless would leave a
  // folder that the next opening rolls back or cannot apply.
  class RecordFaults : public FaultyDisk {
   public:
    bool failEveryRemoval = false;   // the record cannot be removed (a folder that turned read-only, say)
    bool failFirstAppend = false;    // the record cannot learn of the first new file; then the save stops
    int Before(const sys::Call& call) override {
      if (failEveryRemoval && call.kind == sys::CallKind::Unlink && call.name == "journal") return EACCES;
      if (failFirstAppend && call.kind == sys::CallKind::Open && (call.flags & O_APPEND) && !appendFailed) {
        appendFailed = true;
        return EIO;
      }
      if (failFirstAppend && call.kind == sys::CallKind::Rename && call.target == "T.qtx") {
        failAt = calls + 1;
        mode = Mode::StopFrom;
      }
      return FaultyDisk::Before(call);
    }
    bool appendFailed = false;
  };
  for (int fault = 0; fault < 2; ++fault) {
    SCOPED_TRACE(fault == 0 ? "the record cannot be removed" : "the record cannot learn of a new file");
    RecordFaults disk;
    disk.failEveryRemoval = fault == 0;
    disk.failFirstAppend = fault == 1;
    CommandOutcome outcome;
    const std::string folder = SaveB(disk, outcome, 30000 + fault);
    EXPECT_NE(outcome, CommandOutcome::Done);
    RecoverInterruptedSave(folder);
    EXPECT_TRUE(Snapshot(folder) == versionA);
    EXPECT_FALSE(fs::exists(folder + "/.kvizor-undo-set-aside-1"));
  }
}

// ----- what killed saves leave behind --------------------------------------------------------------------

// A journal record as a save writes it, for journals made by hand: the files kept (`keptAs` "-" for one
// that did not exist) and the new versions the save put in place.
struct Kept {
  int folder;
  std::string keptAs, name, oldBytes;
};
struct Put {
  int folder;
  std::string name, bytes;
};
std::string DigestField(const std::string& bytes) {
  const FileDigest d = DigestOf(bytes);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%llu %016llx", static_cast<unsigned long long>(d.size),
                static_cast<unsigned long long>(d.hash));
  return buf;
}
std::string Record(const std::string& project, const std::vector<Kept>& keeps, const std::vector<Put>& made = {}) {
  std::string text = "kvizor save journal 2\nproject " + project + "\nimages 1\n";
  for (const Kept& k : keeps)
    text += "keep " + std::to_string(k.folder) + " " + k.keptAs + " " +
            (k.keptAs == "-" ? std::string("0 0000000000000000") : DigestField(k.oldBytes)) + " " + k.name + "\n";
  text += "end\n";
  for (const Put& m : made) text += "made " + std::to_string(m.folder) + " " + DigestField(m.bytes) + " " + m.name + "\n";
  return text;
}

TEST(SaveJournal, ACutOffSaveIsRolledBackWithOneMessageAndLeftoversGo) {
  ScratchFolder dir;
  const std::string images = dir.Sub("Images");
  fs::create_directories(images);
  WriteFile(dir.Sub("T.qtx"), "new project file");
  WriteFile(images + "/I_0_0_0.jpg", "new picture");
  WriteFile(images + "/I_0_0_2.jpg", "picture the save made");
  WriteFile(images + "/I_0_0_4.jpg", "picture that stayed");
  // The journal a killed save left: the old project file and the old first picture kept, the second
  // picture made by the save, its last line cut off by the kill.
  fs::create_directories(dir.Sub(".kvizor-undo-journal"));
  WriteFile(dir.Sub(".kvizor-undo-journal/0"), "old project file");
  WriteFile(dir.Sub(".kvizor-undo-journal/1"), "old picture");
  WriteFile(dir.Sub(".kvizor-undo-journal/2"), "picture that stayed");
  WriteFile(dir.Sub(".kvizor-undo-journal/journal"),
            Record("T",
                   {{0, "0", "T.qtx", "old project file"}, {1, "1", "I_0_0_0.jpg", "old picture"},
                    {1, "2", "I_0_0_4.jpg", "picture that stayed"}},
                   {{1, "I_0_0_0.jpg", "new picture"}, {1, "I_0_0_2.jpg", "picture the save made"},
                    {0, "T.qtx", "new project file"}}) +
                "made 0 17 00");
  // Leftovers of earlier kills: temporary files and keep folders of an older kind.
  WriteFile(images + "/.I_0_0_4.jpg.4242.7.a1b2c3.tmp", "half a picture");
  WriteFile(dir.Sub(".T.htm.4242.8.ff.tmp"), "half a page");
  fs::create_directories(dir.Sub(".kvizor-undo-Ab12Cd"));
  WriteFile(dir.Sub(".kvizor-undo-Ab12Cd/I_0_0_0.jpg"), "stale");
  WriteFile(dir.Sub(".teacher-notes.tmp"), "not ours");  // not a name our writes make: stays

  EXPECT_EQ(RecoverInterruptedSave(dir.path()), RolledBackSaveMessage());
  EXPECT_EQ(ReadFile(dir.Sub("T.qtx")), "old project file");
  EXPECT_EQ(ReadFile(images + "/I_0_0_0.jpg"), "old picture");
  EXPECT_EQ(ReadFile(images + "/I_0_0_4.jpg"), "picture that stayed");
  EXPECT_FALSE(fs::exists(images + "/I_0_0_2.jpg"));
  EXPECT_EQ(HiddenEntries(dir.path()), std::vector<std::string>{dir.Sub(".teacher-notes.tmp")});
  // Once is enough: nothing more to say the next time.
  EXPECT_EQ(RecoverInterruptedSave(dir.path()), "");
  EXPECT_EQ(ReadFile(dir.Sub("T.qtx")), "old project file");

  // A journal folder without its record belongs to a save that never began changing anything, or that
  // had finished: it is removed without a word.
  fs::create_directories(dir.Sub(".kvizor-undo-journal"));
  WriteFile(dir.Sub(".kvizor-undo-journal/0"), "old project file");
  RecordingReporter reporter;
  TestDocument doc;
  EXPECT_FALSE(LoadProjectFile(dir.Sub("T.qtx"), doc, kFonts, reporter).ok());  // not a real project file
  EXPECT_EQ(reporter.messages, std::vector<std::string>{DamagedFileMessage()});
  EXPECT_FALSE(fs::exists(dir.Sub(".kvizor-undo-journal")));
}

// A journal as a save of the project in `folder` writes it and a kill would leave it, copied out while
// the save is under way (the save itself is then rolled back and leaves the folder as it was).
void CopyLiveJournal(const std::string& folder, const std::string& project, const std::string& to) {
  auto guard = SaveGuard::Begin(folder, project, {folder + "/" + project + ".htm", folder + "/" + project + ".qtx"});
  ASSERT_TRUE(guard.ok());
  ASSERT_FALSE(WriteFileAtomically(folder + "/" + project + ".qtx", "the version being saved"));
  fs::copy(folder + "/.kvizor-undo-journal", to, fs::copy_options::recursive);
}

TEST(SaveJournal, ASaveRollsBackACutOffOneFirstAndSaysSo) {
  ScratchFolder dir;
  Project p(dir.path());
  ASSERT_NO_FATAL_FAILURE(SaveVersionA(p, "T"));
  // Another program's save of this folder was killed after it had replaced the project file.
  CopyLiveJournal(dir.Sub("T"), "T", dir.Sub("journal"));
  fs::rename(dir.Sub("journal"), dir.Sub("T/.kvizor-undo-journal"));
  WriteFile(dir.Sub("T/T.qtx"), "the version being saved");

  MakeVersion(p.doc, 'B');
  ASSERT_EQ(p.ctl.SaveUnderProjectName(), CommandOutcome::Done);
  EXPECT_EQ(p.messages, std::vector<std::string>{RolledBackSaveMessage()});
  EXPECT_EQ(HiddenEntries(dir.Sub("T")), std::vector<std::string>());
  Project q(dir.path());
  ASSERT_TRUE(q.ctl.OpenProject(dir.Sub("T/T.qtx")));
  EXPECT_EQ(q.doc.Phrases.Zagolovok, "version B");
  EXPECT_TRUE(q.messages.empty());
}

// ----- journals that a folder from someone else may hold -------------------------------------------------

// A project folder with a saved project beside a folder that is none of its business.
class HandedOverFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(scratch.Sub("outside"));
    WriteFile(scratch.Sub("outside/important.doc"), "the teacher's own document");
    WriteFile(scratch.Sub("outside/I_0_0_0.jpg"), "a picture of something else");
    Project p(scratch.path());
    ASSERT_NO_FATAL_FAILURE(SaveVersionA(p, "Pics"));
    folder = scratch.Sub("Pics");
    outsideBefore = Snapshot(scratch.Sub("outside"));
    projectBefore = Snapshot(folder);
    ASSERT_EQ(projectBefore.size(), 5u);  // page, project file, three pictures
  }

  // The journal was set aside unapplied and said so; nothing in or outside the folder changed.
  void ExpectSetAsideAndNothingChanged(const std::vector<std::string>& messages) {
    EXPECT_EQ(messages, std::vector<std::string>{SetAsideJournalMessage(".kvizor-undo-set-aside-1")});
    EXPECT_TRUE(fs::exists(fs::symlink_status(folder + "/.kvizor-undo-set-aside-1")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder + "/.kvizor-undo-journal")));
    EXPECT_EQ(Snapshot(scratch.Sub("outside")), outsideBefore);
    EXPECT_EQ(Snapshot(folder), projectBefore);
  }

  void PutJournal(const std::string& record, const std::map<std::string, std::string>& kept = {}) {
    fs::create_directories(folder + "/.kvizor-undo-journal");
    WriteFile(folder + "/.kvizor-undo-journal/journal", record);
    for (const auto& [name, bytes] : kept) WriteFile(folder + "/.kvizor-undo-journal/" + name, bytes);
  }

  ScratchFolder scratch;
  std::string folder;
  std::map<std::string, std::string> outsideBefore, projectBefore;
};

TEST_F(HandedOverFolder, AJournalNamingAnythingButPlainNamesOfItsFolderIsSetAsideUnapplied) {
  const std::string outside = scratch.Sub("outside");
  const std::string head = "kvizor save journal 2\nproject Pics\nimages 1\n";
  const std::string keep = "keep 1 0 " + DigestField("x") + " ";
  const std::string none = " 0 0000000000000000 ";
  const struct Case {
    const char* what;
    std::string record;
  } cases[] = {
      {"the old format with a folder line",
       "kvizor save journal 1\nfolder " + outside + "\nimages 1\nkeep 2 0 I_0_0_0.jpg\nkeep 2 - important.doc\nend\n"},
      {"a folder line", head + "folder " + outside + "\nend\n"},
      {"a third folder", head + "keep 2 -" + none + "important.doc\nend\n"},
      {"a step up", head + keep + "../outside/I_0_0_0.jpg\nend\n"},
      {"the parent itself", head + "keep 0 -" + none + "..\nend\n"},
      {"a separator", head + keep + "sub/I_0_0_0.jpg\nend\n"},
      {"the other separator", head + keep + "..\\outside\\important.doc\nend\n"},
      {"an encoded separator", head + keep + "..%2Foutside%2Fimportant.doc\nend\n"},
      {"a NUL", head + keep + "I_0_0_0.jpg%00.doc\nend\n"},
      {"a kept name that is a path", head + "keep 1 ../x " + DigestField("x") + " I_0_0_0.jpg\nend\n"},
      {"a file of another project", head + "keep 0 -" + none + "important.doc\nend\n"},
      {"no project", "kvizor save journal 2\nimages 1\nend\n"},
      {"no end", head + keep + "I_0_0_0.jpg\n"},
      {"a line cut off before the end", head + "keep 1 0 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutJournal(c.record, {{"0", "x"}});
    ExpectSetAsideAndNothingChanged({RecoverInterruptedSave(folder)});
    fs::remove_all(folder + "/.kvizor-undo-set-aside-1");
  }

  // A journal folder that is a link to the outside is not followed either.
  fs::create_directory_symlink(outside, folder + "/.kvizor-undo-journal");
  ExpectSetAsideAndNothingChanged({RecoverInterruptedSave(folder)});
  EXPECT_TRUE(fs::is_symlink(folder + "/.kvizor-undo-set-aside-1"));
  fs::remove(folder + "/.kvizor-undo-set-aside-1");

  // The program opening the project, and a save, set it aside the same way and go on.
  PutJournal(cases[0].record);
  Project q(scratch.path());
  ASSERT_TRUE(q.ctl.OpenProject(folder + "/Pics.qtx"));
  ExpectSetAsideAndNothingChanged(q.messages);
  EXPECT_EQ(q.doc.Phrases.Zagolovok, "version A");
  fs::remove_all(folder + "/.kvizor-undo-set-aside-1");
  q.messages.clear();
  PutJournal(cases[3].record);
  ASSERT_EQ(q.ctl.SaveUnderProjectName(), CommandOutcome::Done);
  EXPECT_EQ(q.messages, std::vector<std::string>{SetAsideJournalMessage(".kvizor-undo-set-aside-1")});
  EXPECT_EQ(Snapshot(scratch.Sub("outside")), outsideBefore);
  EXPECT_EQ(Snapshot(folder), projectBefore);
  // A second one finds a name of its own; the first stays as it was.
  PutJournal(cases[1].record);
  EXPECT_EQ(RecoverInterruptedSave(folder), SetAsideJournalMessage(".kvizor-undo-set-aside-2"));
  EXPECT_EQ(ReadFile(folder + "/.kvizor-undo-set-aside-1/journal"), cases[3].record);
}

TEST_F(HandedOverFolder, AJournalThatDoesNotMatchTheFolderIsSetAsideUnapplied) {
  // A real journal of a cut-off save of another project, copied into this folder.
  fs::create_directories(scratch.Sub("Other/Images"));
  WriteFile(scratch.Sub("Other/Other.qtx"), "other project file");
  WriteFile(scratch.Sub("Other/Images/I_0_0_0.jpg"), "other picture");
  CopyLiveJournal(scratch.Sub("Other"), "Other", folder + "/.kvizor-undo-journal");
  RecordingReporter reporter;
  TestDocument doc;
  ASSERT_TRUE(LoadProjectFile(folder + "/Pics.qtx", doc, kFonts, reporter).ok());
  ExpectSetAsideAndNothingChanged(reporter.messages);
  EXPECT_TRUE(doc.Questions[0].Lines[0].Pictures[0].HasPicture());
  EXPECT_TRUE(doc.Questions[2].Lines[0].Pictures[4].HasPicture());
  fs::remove_all(folder + "/.kvizor-undo-set-aside-1");

  // Records that name this project's own files but expect other versions of them than the folder holds.
  const struct Case {
    const char* what;
    std::string record;
    std::map<std::string, std::string> kept;
  } cases[] = {
      {"the project file as new", Record("Pics", {{0, "-", "Pics.qtx", ""}}), {}},
      {"the page as new", Record("Pics", {{0, "-", "Pics.htm", ""}}), {}},
      {"pictures the save would have made", Record("Pics", {}), {}},
      {"a kept file that is not the one recorded", Record("Pics", {{0, "0", "Pics.qtx", "old"}}), {{"0", "changed"}}},
      {"a new version the folder does not hold",
       Record("Pics", {{0, "0", "Pics.qtx", "old"}}, {{0, "Pics.qtx", "another new version"}}), {{"0", "old"}}},
      {"the page gone", Record("Pics", {{0, "0", "Pics.htm", "old"}}), {{"0", "old"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutJournal(c.record, c.kept);
    if (std::string(c.what) == "the page gone") fs::rename(folder + "/Pics.htm", scratch.Sub("page"));
    const std::string message = RecoverInterruptedSave(folder);
    if (std::string(c.what) == "the page gone") fs::rename(scratch.Sub("page"), folder + "/Pics.htm");
    ExpectSetAsideAndNothingChanged({message});
    fs::remove_all(folder + "/.kvizor-undo-set-aside-1");
  }
}

TEST(SaveJournal, AFolderAnotherProgramIsSavingIsWaitedForThenLeftAlone) {
  ScratchFolder dir;
  Project p(dir.path());
  ASSERT_NO_FATAL_FAILURE(SaveVersionA(p, "T"));
  const auto saved = Snapshot(dir.Sub("T"));

  // Another program holds the lock, with a journal of its save under way (left alone while it saves).
  const int other = ::open(dir.Sub("T").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  fs::create_directories(dir.Sub("T/.kvizor-undo-journal"));
  WriteFile(dir.Sub("T/.kvizor-undo-journal/journal"), "being written");
  SetSaveLockWait(std::chrono::milliseconds(200));
  bool busy = false;
  EXPECT_EQ(RecoverInterruptedSave(dir.Sub("T"), &busy), FolderBusyMessage());
  EXPECT_TRUE(busy);
  RecordingReporter reporter;
  TestDocument doc;
  EXPECT_FALSE(LoadProjectFile(dir.Sub("T/T.qtx"), doc, kFonts, reporter).ok());
  EXPECT_EQ(reporter.messages, std::vector<std::string>{FolderBusyMessage()});
  MakeVersion(p.doc, 'B');
  EXPECT_EQ(p.ctl.SaveUnderProjectName(), CommandOutcome::Failed);
  ASSERT_EQ(p.messages.size(), 1u);
  EXPECT_NE(p.messages[0].find(Win("этот проект сейчас сохраняет другая программа")), std::string::npos);
  EXPECT_EQ(Snapshot(dir.Sub("T")), saved);
  EXPECT_EQ(ReadFile(dir.Sub("T/.kvizor-undo-journal/journal")), "being written");

  // Once it lets go, the next opening goes ahead.
  ::close(other);
  fs::remove_all(dir.Sub("T/.kvizor-undo-journal"));
  SetSaveLockWait(std::chrono::seconds(10));
  EXPECT_EQ(RecoverInterruptedSave(dir.Sub("T"), &busy), "");
  EXPECT_FALSE(busy);
}

TEST(SaveJournal, TheFolderHoldsOneSavesWorthOfBackupAtMost) {
  ScratchFolder dir;
  Project p(dir.path());
  p.ctl.NameFieldClicked();
  ASSERT_TRUE(p.ctl.NameFieldEdited("T"));
  ASSERT_EQ(p.ctl.CreateProject(), CommandOutcome::Done);
  MakeVersion(p.doc, 'A');
  // Watches the journal folder while the pictures are written: it holds the files of this save only.
  class Watch : public sys::Hook {
   public:
    std::string journal;
    std::size_t most = 0;
    int Before(const sys::Call&) override {
      if (fs::exists(journal)) most = std::max<std::size_t>(most, std::distance(fs::directory_iterator(journal), {}));
      return 0;
    }
  } watch;
  watch.journal = dir.Sub("T/.kvizor-undo-journal");
  for (char v : {'A', 'B', 'A', 'B'}) {
    MakeVersion(p.doc, v);
    HookScope scope(&watch);
    ASSERT_EQ(p.ctl.SaveUnderProjectName(), CommandOutcome::Done);
    EXPECT_FALSE(fs::exists(watch.journal));
  }
  // Three pictures and the page and project file of the save before, and the record.
  EXPECT_LE(watch.most, 6u);
  EXPECT_GT(watch.most, 0u);
  EXPECT_EQ(HiddenEntries(dir.Sub("T")), std::vector<std::string>());
}

// ----- pictures the program cannot show ----------------------------------------------------------------

TEST(SaveJournal, ASaveNeverDeletesThePictureFileOfASlotTheTeacherDidNotEmpty) {
  ScratchFolder dir;
  Project p(dir.path());
  ASSERT_NO_FATAL_FAILURE(SaveVersionA(p, "T"));
  // A picture file the program cannot decode (damaged here; one too large for memory is the same).
  WriteFile(dir.Sub("T/Images/I_0_0_0.jpg"), "bytes no decoder reads");
  const auto saved = Snapshot(dir.Sub("T"));

  Project q(dir.path());
  ASSERT_TRUE(q.ctl.OpenProject(dir.Sub("T/T.qtx")));
  EXPECT_EQ(q.messages, std::vector<std::string>{UndecodedPictureMessage()});
  const PictureSlot& slot = q.doc.Questions[0].Lines[0].Pictures[0];
  ASSERT_TRUE(slot.HasPicture());
  EXPECT_TRUE(slot.Bitmap->IsUndecoded());
  ASSERT_EQ(q.ctl.SaveUnderProjectName(), CommandOutcome::Done);
  ASSERT_EQ(q.ctl.Generate(), CommandOutcome::Done);
  EXPECT_EQ(Snapshot(dir.Sub("T")), saved);

  // Emptied by the teacher, it goes with the next save.
  q.doc.Questions[0].Lines[0].Pictures.Set(0, PictureSlot{});
  ASSERT_EQ(q.ctl.SaveUnderProjectName(), CommandOutcome::Done);
  EXPECT_FALSE(fs::exists(dir.Sub("T/Images/I_0_0_0.jpg")));
}

// ----- files that are links ------------------------------------------------------------------------------

TEST(SaveJournal, NothingOutsideTheFolderIsReadWrittenOrDeleted) {
  ScratchFolder dir;
  const std::string outside = dir.Sub("outside");
  fs::create_directories(outside);
  const std::string jpeg = EncodeJpeg(TestImage(8, 8), 80).value();
  WriteFile(outside + "/I_0_0_0.jpg", jpeg);
  WriteFile(outside + "/I_1_0_0.jpg", jpeg);
  WriteFile(outside + "/secret.jpg", jpeg);
  auto outsideBefore = Snapshot(outside);

  // A project whose Images folder is a link to another folder: the save is refused and the other folder
  // stays as it was, byte for byte.
  Project p(dir.path());
  p.ctl.NameFieldClicked();
  ASSERT_TRUE(p.ctl.NameFieldEdited("T"));
  ASSERT_EQ(p.ctl.CreateProject(), CommandOutcome::Done);
  MakeVersion(p.doc, 'A');
  p.doc.Questions[0].Lines[1].Pictures.assign(p.doc.Questions[0].Lines[1].Text.size());  // I_1_0_0 to delete
  fs::remove_all(dir.Sub("T/Images"));
  fs::create_directory_symlink(outside, dir.Sub("T/Images"));
  EXPECT_EQ(p.ctl.SaveUnderProjectName(), CommandOutcome::Failed);
  ASSERT_EQ(p.messages.size(), 1u);
  EXPECT_NE(p.messages[0].find(Win("Извините, не удалось сохранить проект в файл ")), std::string::npos);
  EXPECT_EQ(Snapshot(outside), outsideBefore);
  EXPECT_EQ(HiddenEntries(outside), std::vector<std::string>());

  // Opening it reads no picture through the link.
  TestDocument doc;
  RecordingReporter reporter;
  WriteFile(dir.Sub("T/T.qtx"), PackSummaryText(JoinLines(std::vector<std::string>{
                                    "v1.8", "1", "", "", "", "", "", "0", ".00", "25", "45", "65", "85", "1", "2",
                                    "3", "4", "5", "0", "0", "0", "0", "Arial", "10", "00", "x ", "I_0_0_0.8.8./"})));
  // (the other five lines of the question are missing: the load fails after the picture was looked for)
  LoadProjectFile(dir.Sub("T/T.qtx"), doc, kFonts, reporter);
  ASSERT_FALSE(reporter.messages.empty());
  EXPECT_EQ(reporter.messages[0], MissingPictureMessage());

  // A picture file that is a link counts as missing, and the next save replaces the link, never the file
  // it points at.
  fs::remove(dir.Sub("T/Images"));
  fs::create_directories(dir.Sub("T/Images"));
  fs::create_symlink(outside + "/secret.jpg", dir.Sub("T/Images/I_0_0_0.jpg"));
  ASSERT_EQ(p.ctl.SaveUnderProjectName(), CommandOutcome::Done);
  EXPECT_FALSE(fs::is_symlink(dir.Sub("T/Images/I_0_0_0.jpg")));
  Project q(dir.path());
  fs::remove(dir.Sub("T/Images/I_0_0_0.jpg"));
  fs::create_symlink(outside + "/secret.jpg", dir.Sub("T/Images/I_0_0_0.jpg"));
  ASSERT_TRUE(q.ctl.OpenProject(dir.Sub("T/T.qtx")));
  EXPECT_EQ(q.messages, std::vector<std::string>{MissingPictureMessage()});
  EXPECT_FALSE(q.doc.Questions[0].Lines[0].Pictures[0].HasPicture());
  EXPECT_TRUE(q.doc.Questions[2].Lines[0].Pictures[4].HasPicture());
  EXPECT_EQ(Snapshot(outside), outsideBefore);
}

TEST(SaveJournal, ALinkedBackgroundPictureIsNoPictureAndIsNotCopied) {
  ScratchFolder dir;
  fs::create_directories(dir.Sub("p/Images"));
  WriteFile(dir.Sub("secret.jpg"), "secret");
  fs::create_symlink(dir.Sub("secret.jpg"), dir.Sub("p/Images/fon.jpg"));
  EXPECT_FALSE(ReadBackgroundPicture(dir.Sub("p")).ok());
  EXPECT_FALSE(CopyBackgroundPicture(dir.Sub("p"), dir.Sub("out")));
  EXPECT_FALSE(fs::exists(dir.Sub("out/Images/fon.jpg")));
  // Writing replaces the link; the file it pointed at stays as it was.
  EXPECT_FALSE(WriteBackgroundPicture(dir.Sub("p"), "picture"));
  EXPECT_FALSE(fs::is_symlink(dir.Sub("p/Images/fon.jpg")));
  EXPECT_EQ(ReadFile(dir.Sub("secret.jpg")), "secret");
  fs::create_directories(dir.Sub("out"));
  EXPECT_FALSE(CopyBackgroundPicture(dir.Sub("p"), dir.Sub("out")));
  EXPECT_EQ(ReadFile(dir.Sub("out/Images/fon.jpg")), "picture");
}

// ----- names that would clash --------------------------------------------------------------------------

TEST(ProjectNames, ADigitFirstNameIsRefusedWithVariantsWhereverItIsGiven) {
  const std::string message = Win("Извините, при включённых вариантах имя проекта не может начинаться с цифры.");
  EXPECT_EQ(CheckProjectName("0Test", true), NameProblem::DigitFirstWithVariants);
  EXPECT_EQ(CheckProjectName("0Test", false), NameProblem::None);
  EXPECT_EQ(CheckProjectName("Test0", true), NameProblem::None);
  EXPECT_EQ(NameProblemMessage(NameProblem::DigitFirstWithVariants), message);

  class SaveAsWindows : public HeadlessWindows {
   public:
    using HeadlessWindows::HeadlessWindows;
    std::optional<std::string> ChooseSavePath(const std::string&, const std::string&) override { return path; }
    std::string path;
  };
  ScratchFolder dir;
  TestDocument doc;
  ScriptTexts texts;
  SummaryPort port;
  std::vector<std::string> messages;
  SaveAsWindows windows([&](const std::string& m) { messages.push_back(m); });
  ProjectController ctl(doc, texts, kFonts, port, windows, dir.path());
  ctl.Start();
  ctl.NameFieldClicked();

  // Switching variants on while the name begins with a digit.
  ASSERT_TRUE(ctl.NameFieldEdited("1Test"));
  EXPECT_FALSE(ctl.SetVariants(true));
  EXPECT_FALSE(doc.CBVariant);
  // Creating the project with variants on and such a name.
  ASSERT_TRUE(ctl.NameFieldEdited("Test"));
  ASSERT_TRUE(ctl.SetVariants(true));
  ASSERT_TRUE(ctl.NameFieldEdited("2Test"));
  EXPECT_EQ(ctl.CreateProject(), CommandOutcome::Refused);
  EXPECT_FALSE(ctl.ProjectOpen());
  // Save As with such a name.
  ASSERT_TRUE(ctl.NameFieldEdited("Test"));
  ASSERT_EQ(ctl.CreateProject(), CommandOutcome::Done);
  windows.path = "0Test.qtx";
  EXPECT_EQ(ctl.SaveAs(), CommandOutcome::Refused);
  EXPECT_EQ(doc.NameProject, "Test");
  EXPECT_FALSE(fs::exists(dir.Sub("Test/0Test.qtx")));
  EXPECT_EQ(messages, std::vector<std::string>(3, message));
  // Without variants such a name is fine.
  ASSERT_TRUE(ctl.SetVariants(false));
  EXPECT_EQ(ctl.SaveAs(), CommandOutcome::Done);
  EXPECT_TRUE(fs::exists(dir.Sub("Test/0Test.qtx")));

  // A variant project of such a name already on disk (saved before the rule, or renamed by hand) is
  // opened, but neither saved nor generated: its pictures would replace those of "Test".
  messages.clear();
  TestDocument variant;
  variant.CBVariant = true;
  while (variant.SlotCount() < 2) AppendQuestion(variant);
  variant.VoprMax = variant.VoprTek = 2;
  std::vector<std::string> summary;
  ASSERT_FALSE(WriteSummaryText(variant, kFonts, {}, summary));
  WriteFile(dir.Sub("Test/0Test.qtx"), PackSummaryText(JoinLines(summary)));
  const auto before = Snapshot(dir.Sub("Test"));
  ASSERT_TRUE(ctl.OpenProject(dir.Sub("Test/0Test.qtx")));
  ASSERT_TRUE(doc.CBVariant);
  EXPECT_EQ(ctl.Save(), CommandOutcome::Refused);
  EXPECT_EQ(ctl.Generate(), CommandOutcome::Refused);
  EXPECT_EQ(ctl.SaveUnderProjectName(), CommandOutcome::Refused);
  EXPECT_EQ(messages, std::vector<std::string>(3, message));
  EXPECT_EQ(Snapshot(dir.Sub("Test")), before);
}

}  // namespace
}  // namespace kvizor::authoring
