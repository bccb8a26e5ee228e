// A real save (summary text, pictures, page, project file, index page) killed with SIGKILL at random
// moments and at the first change of each kind of file: once the folder is opened again, by the program or
// as the command-line tool opens it, the project file, the pages and every picture belong to one version.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>

#include <gtest/gtest.h>

#include "authoring/file_commands.h"
#include "document/file_io.h"
#include "document/save_journal.h"
#include "folder_snapshot.h"
#include "generator/generation.h"

namespace kvizor::authoring {
namespace {

namespace fs = std::filesystem;
using testing_support::HiddenEntries;
using testing_support::Snapshot;

const FontCatalog kFonts{};
constexpr int kQuestions = 200;
constexpr int kRounds = 30;

RasterImage Image(unsigned seed) {
  RasterImage img{12, 12, std::vector<std::uint8_t>(12 * 12 * 3)};
  for (std::size_t i = 0; i < img.rgb.size(); ++i) img.rgb[i] = static_cast<std::uint8_t>((i * 13 + seed * 71) % 251);
  return img;
}

// Two versions of a 200-question test with about 140 pictures each. From one to the other pictures are
// replaced, dropped and added, and every text changes.
void MakeVersion(TestDocument& doc, char version) {
  while (doc.SlotCount() < kQuestions) AppendQuestion(doc);
  doc.VoprMax = doc.VoprTek = kQuestions;
  const bool b = version == 'B';
  doc.Phrases.Zagolovok = std::string("Version ") + version;
  for (int q = 0; q < kQuestions; ++q) {
    Question& question = doc.Questions[static_cast<std::size_t>(q)];
    question.VoprKolVariant = 2;
    question.VoprNomPravOtv = "1";
    for (int k = 0; k < 3; ++k) {
      TestLine& line = question.Lines[static_cast<std::size_t>(k)];
      line.Text = std::string("Line ") + version + std::to_string(q) + "/" + std::to_string(k) + " ";
      line.Pictures.assign(line.Text.size());
    }
    auto put = [&](int k, std::size_t slot, unsigned seed) {
      question.Lines[static_cast<std::size_t>(k)].Pictures.Set(slot, PictureSlot{MakePicture(Image(seed)), 12, 12});
    };
    if (q % 2 == 0) put(0, 0, b && q % 4 == 0 ? 1000 + q : q);
    if (q % 5 == 0 && !(b && q % 10 == 0)) put(1, 2, 2000 + q);
    if (b && q % 6 == 0) put(2, 0, 3000 + q);
  }
}

// The first change of one kind of file, where the child dies.
enum class FirstChange { None, Picture, PictureDeleted, Page, ProjectFile, IndexPage };

class KillAt : public sys::Hook {
 public:
  explicit KillAt(FirstChange change) : change_(change) {}
  int Before(const sys::Call& call) override {
    const std::string_view target = call.target;
    const std::string_view name = call.name;
    const bool visible = call.kind == sys::CallKind::Rename ? !target.starts_with(".") : !name.starts_with(".");
    bool hit = false;
    switch (change_) {
      case FirstChange::Picture: hit = call.kind == sys::CallKind::Rename && visible && target.ends_with(".jpg"); break;
      case FirstChange::PictureDeleted:
        hit = call.kind == sys::CallKind::Unlink && visible && name.starts_with("I_") && name.ends_with(".jpg");
        break;
      case FirstChange::Page:
        hit = call.kind == sys::CallKind::Rename && visible && target.ends_with(".htm") && target != "index.htm";
        break;
      case FirstChange::ProjectFile: hit = call.kind == sys::CallKind::Rename && target.ends_with(".qtx"); break;
      case FirstChange::IndexPage: hit = call.kind == sys::CallKind::Rename && target == "index.htm"; break;
      case FirstChange::None: break;
    }
    if (hit) ::raise(SIGKILL);
    return 0;
  }

 private:
  FirstChange change_;
};

// Dies at the n-th change of a folder entry (a rename or a deletion): used to cut off a rollback.
class KillAtChange : public sys::Hook {
 public:
  explicit KillAtChange(int n) : left_(n) {}
  int Before(const sys::Call& call) override {
    if ((call.kind == sys::CallKind::Rename || call.kind == sys::CallKind::Unlink) && --left_ == 0) ::raise(SIGKILL);
    return 0;
  }

 private:
  int left_;
};

class Scratch {
 public:
  // In memory where the machine offers it: a kill, unlike a power loss, loses nothing that was written, so
  // the flushes of a real disk would only make the rounds slow.
  Scratch() {
    std::error_code ec;
    const fs::path base = fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm")
                                                                                              : fs::temp_directory_path();
    std::string tmpl = (base / "kvizor-kill-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    path_ = tmpl;
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(SaveKill, EveryKillLeavesOneWholeVersionOnceTheFolderIsOpened) {
  Scratch root;
  TestDocument doc;
  ScriptTexts texts;
  PageGenerationPort port(kFonts);
  std::vector<std::string> messages;
  HeadlessWindows windows([&](const std::string& m) { messages.push_back(m); });
  ProjectController ctl(doc, texts, kFonts, port, windows, root.path());
  ctl.Start();
  ctl.NameFieldClicked();
  ASSERT_TRUE(ctl.NameFieldEdited("Kill"));
  ASSERT_TRUE(ctl.SetVariants(true));
  ASSERT_EQ(ctl.CreateProject(), CommandOutcome::Done);
  const std::string folder = root.path() + "/Kill";

  MakeVersion(doc, 'B');
  ASSERT_EQ(ctl.SaveUnderProjectName(), CommandOutcome::Done);
  const auto versionB = Snapshot(folder);
  // Timed as the child does it, the test made and then saved, so that the kills spread over all of it.
  const auto start = std::chrono::steady_clock::now();
  MakeVersion(doc, 'A');
  ASSERT_EQ(ctl.SaveUnderProjectName(), CommandOutcome::Done);
  const auto saveMicros = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
  const auto versionA = Snapshot(folder);
  ASSERT_GT(versionA.size(), 100u);
  ASSERT_NE(versionA, versionB);

  const FirstChange firstChanges[] = {FirstChange::Picture, FirstChange::PictureDeleted, FirstChange::Page,
                                      FirstChange::ProjectFile, FirstChange::IndexPage};
  std::mt19937 rng(20261222);
  char current = 'A';
  int rolledBack = 0, completed = 0, recoveryMessages = 0, recoveriesKilled = 0, reportedDoneSaves = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    const char next = current == 'A' ? 'B' : 'A';
    const bool atFirstChange = round < static_cast<int>(std::size(firstChanges));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      KillAt hook(atFirstChange ? firstChanges[round] : FirstChange::None);
      sys::SetHook(&hook);
      MakeVersion(doc, next);
      ::_exit(ctl.SaveUnderProjectName() == CommandOutcome::Done ? 0 : 3);
    }
    if (!atFirstChange) {
      // Up to twice the save's own time (the child pays for copying the memory it writes to): some saves finish
      // and report done before the kill comes.
      ::usleep(static_cast<useconds_t>(std::uniform_int_distribution<long long>(0, saveMicros * 2)(rng)));
      ::kill(child, SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (atFirstChange) {
      ASSERT_TRUE(WIFSIGNALED(status)) << "the save never made that change";
    }
    const bool reportedDone = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (reportedDone) ++reportedDoneSaves;
    // Every other time the rollback of a cut-off save is itself killed part way, once.
    if (round % 2 == 1 && fs::exists(folder + "/.kvizor-undo-journal/journal")) {
      const int at = std::uniform_int_distribution<int>(1, 40)(rng);
      const pid_t recovering = ::fork();
      ASSERT_GE(recovering, 0);
      if (recovering == 0) {
        KillAtChange hook(at);
        sys::SetHook(&hook);
        RecoverInterruptedSave(folder);
        ::_exit(0);
      }
      ::waitpid(recovering, &status, 0);
      if (WIFSIGNALED(status)) ++recoveriesKilled;
    }

    // Opened again: by the program in even rounds, as the command-line tool's summary opens it in odd ones.
    TestDocument reopened;
    ScriptTexts reopenedTexts;
    std::vector<std::string> shown;
    HeadlessWindows reopenedWindows([&](const std::string& m) { shown.push_back(m); });
    if (round % 2 == 0) {
      ProjectController opener(reopened, reopenedTexts, kFonts, port, reopenedWindows, root.path());
      ASSERT_TRUE(opener.OpenProject(folder + "/Kill.qtx"));
    } else {
      class Collect : public LoadReporter {
       public:
        explicit Collect(std::vector<std::string>& to) : to_(to) {}
        void Message(const std::string& m) override { to_.push_back(m); }
        std::vector<std::string>& to_;
      } reporter(shown);
      ASSERT_TRUE(LoadProjectFile(folder + "/Kill.qtx", reopened, kFonts, reporter).ok());
    }
    const auto now = Snapshot(folder);
    const bool isCurrent = now == (current == 'A' ? versionA : versionB);
    const bool isNext = now == (next == 'A' ? versionA : versionB);
    ASSERT_TRUE(isCurrent || isNext) << now.size() << " files";
    // Done means done: no later opening undoes a save that said it had worked.
    if (reportedDone) {
      EXPECT_TRUE(isNext);
    }
    EXPECT_EQ(HiddenEntries(folder), std::vector<std::string>());
    // The loaded test is the one on disk, with all its pictures.
    EXPECT_EQ(reopened.Phrases.Zagolovok, std::string("Version ") + (isNext ? next : current));
    for (const std::string& m : shown) {
      EXPECT_EQ(m, RolledBackSaveMessage());
      ++recoveryMessages;
    }
    EXPECT_LE(shown.size(), 1u);
    if (isNext) {
      ++completed;
      current = next;
    } else {
      ++rolledBack;
    }
  }
  std::printf("kill loop: %d rounds, %d rolled back to the version before, %d found the new version complete, "
              "%d recovery messages, %d rollbacks killed and finished later, %d saves reported done\n",
              kRounds, rolledBack, completed, recoveryMessages, recoveriesKilled, reportedDoneSaves);
  EXPECT_GE(rolledBack, static_cast<int>(std::size(firstChanges)));
  EXPECT_GT(recoveryMessages, 0);
  EXPECT_GT(recoveriesKilled, 0);
}

}  // namespace
}  // namespace kvizor::authoring
