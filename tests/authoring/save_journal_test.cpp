// A save as one all-or-nothing change of the project folder: every system call of a save is made to fail
// in turn, or to be the last one before the machine stops, and the folder must afterwards hold exactly the
// old version or exactly the new one once it is opened again.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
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

// Fails calls of a save and keeps a model of what has reached the disk: a file's written bytes count
// only once it has been flushed. Flushes are not waited for.
class FaultyDisk : public sys::Hook {
 public:
  enum class Mode { FailOne, StopFrom };
  long calls = 0;
  long failAt = 0;  // 0: nothing fails
  Mode mode = Mode::FailOne;
  bool noHardLinks = false;  // as on a FAT stick
  std::set<ino_t> unflushed;

  int Before(const sys::Call& call) override {
    if (noHardLinks && call.kind == sys::CallKind::Link) return EPERM;
    ++calls;
    if (failAt > 0 && (calls == failAt || (mode == Mode::StopFrom && calls > failAt))) return EIO;
    if (call.kind == sys::CallKind::Fsync) {
      struct stat st {};
      if (::fstat(call.fd, &st) == 0) unflushed.erase(st.st_ino);
      return kPretend;
    }
    return 0;
  }
  void After(const sys::Call& call, long result) override {
    if (result < 0) return;
    struct stat st {};
    if (call.kind == sys::CallKind::Write && ::fstat(call.fd, &st) == 0) unflushed.insert(st.st_ino);
    if (call.kind == sys::CallKind::Open && (call.flags & (O_WRONLY | O_RDWR)) && ::fstat(static_cast<int>(result), &st) == 0)
      unflushed.insert(st.st_ino);  // a new file is not on disk either until it is flushed
  }

  // The power goes: what was never flushed is torn.
  void LoseUnflushed(const std::string& folder) const {
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
      struct stat st {};
      if (e.is_regular_file() && ::lstat(e.path().c_str(), &st) == 0 && unflushed.count(st.st_ino))
        fs::resize_file(e.path(), static_cast<std::uintmax_t>(st.st_size) / 2);
    }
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

// ----- what killed saves leave behind --------------------------------------------------------------------

TEST(SaveJournal, ACutOffSaveIsRolledBackWithOneMessageAndLeftoversGo) {
  ScratchFolder dir;
  const std::string images = dir.Sub("Images");
  fs::create_directories(images);
  WriteFile(dir.Sub("T.qtx"), "new project file");
  WriteFile(images + "/I_0_0_0.jpg", "new picture");
  WriteFile(images + "/I_0_0_2.jpg", "picture the save made");
  // The journal a killed save left: the old project file and the old first picture kept, the second
  // picture made by the save.
  fs::create_directories(dir.Sub(".kvizor-undo-journal"));
  WriteFile(dir.Sub(".kvizor-undo-journal/0"), "old project file");
  WriteFile(dir.Sub(".kvizor-undo-journal/1"), "old picture");
  WriteFile(dir.Sub(".kvizor-undo-journal/journal"),
            "kvizor save journal 1\nimages 1\nkeep 0 0 T.qtx\nkeep 1 1 I_0_0_0.jpg\nend\n");
  // Leftovers of earlier kills: temporary files and keep folders of an older kind.
  WriteFile(images + "/.I_0_0_4.jpg.4242.7.a1b2c3.tmp", "half a picture");
  WriteFile(dir.Sub(".T.htm.4242.8.ff.tmp"), "half a page");
  fs::create_directories(dir.Sub(".kvizor-undo-Ab12Cd"));
  WriteFile(dir.Sub(".kvizor-undo-Ab12Cd/I_0_0_0.jpg"), "stale");
  WriteFile(dir.Sub(".teacher-notes.tmp"), "not ours");  // not a name our writes make: stays

  EXPECT_EQ(RecoverInterruptedSave(dir.path()), RolledBackSaveMessage());
  EXPECT_EQ(ReadFile(dir.Sub("T.qtx")), "old project file");
  EXPECT_EQ(ReadFile(images + "/I_0_0_0.jpg"), "old picture");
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

TEST(SaveJournal, ASaveRollsBackACutOffOneFirstAndSaysSo) {
  ScratchFolder dir;
  Project p(dir.path());
  p.ctl.NameFieldClicked();
  ASSERT_TRUE(p.ctl.NameFieldEdited("T"));
  ASSERT_EQ(p.ctl.CreateProject(), CommandOutcome::Done);
  MakeVersion(p.doc, 'A');
  ASSERT_EQ(p.ctl.SaveUnderProjectName(), CommandOutcome::Done);
  // Another program's save of this folder was killed after it had replaced the project file.
  const std::string saved = ReadFile(dir.Sub("T/T.qtx"));
  fs::create_directories(dir.Sub("T/.kvizor-undo-journal"));
  WriteFile(dir.Sub("T/.kvizor-undo-journal/0"), saved);
  WriteFile(dir.Sub("T/.kvizor-undo-journal/journal"), "kvizor save journal 1\nimages 1\nkeep 0 0 T.qtx\nend\n");
  WriteFile(dir.Sub("T/T.qtx"), "half of another version");
  WriteFile(dir.Sub("T/Images/I_5_5_0.jpg"), "a picture of that version");

  MakeVersion(p.doc, 'B');
  ASSERT_EQ(p.ctl.SaveUnderProjectName(), CommandOutcome::Done);
  EXPECT_EQ(p.messages, std::vector<std::string>{RolledBackSaveMessage()});
  EXPECT_FALSE(fs::exists(dir.Sub("T/Images/I_5_5_0.jpg")));
  EXPECT_EQ(HiddenEntries(dir.Sub("T")), std::vector<std::string>());
  Project q(dir.path());
  ASSERT_TRUE(q.ctl.OpenProject(dir.Sub("T/T.qtx")));
  EXPECT_EQ(q.doc.Phrases.Zagolovok, "version B");
  EXPECT_TRUE(q.messages.empty());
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
}

}  // namespace
}  // namespace kvizor::authoring
