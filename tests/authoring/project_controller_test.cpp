#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <random>

#include <signal.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "authoring/file_commands.h"
#include "document/cp1251.h"
#include "document/file_io.h"
#include "document/packed_code.h"
#include "document/project_folder.h"
#include "support/child_process.h"
#include "support/read_only_folder.h"
#include "folder_snapshot.h"
#include "test_support.h"

namespace kvizor::authoring {
namespace {

namespace fs = std::filesystem;
using testing_support::HiddenEntries;
using testing_support::Snapshot;
using testing_support::ReadFile;
using testing_support::ScratchFolder;
using testing_support::WriteFile;

// ----- fakes ----------------------------------------------------------------------------------------------

class FakeWindows : public Dialogs,
                    public ProjectMainWindow,
                    public SettingsView,
                    public PictureButtons,
                    public ScriptView,
                    public ProjectServerPanel {
 public:
  operator FileCommandWindows() { return FileCommandWindows{*this, *this, *this, *this, *this, *this}; }

  std::deque<Answer> answers;  // scripted answers; a question without one fails the test
  std::vector<QuestionBox> questions;
  std::optional<std::string> savePath;
  std::vector<std::string> saveDialogStarts;
  std::optional<OpenChoice> openChoice;
  int openDialogs = 0;
  std::vector<std::string> messages;
  std::string caption, shownName, shownFolder;
  bool saveVisible = false, saveAsVisible = false, locked = false, pictureCommands = false, backgroundCommands = false;
  bool scriptTab = false;
  std::vector<std::string> previews;
  int serverResets = 0, insertMatches = 0, documentReplaced = 0;
  std::vector<std::string> shutdown;  // the order of the closing steps

  Answer Ask(const QuestionBox& q) override {
    questions.push_back(q);
    if (answers.empty()) {
      ADD_FAILURE() << "unexpected question";
      return Answer::Cancel;
    }
    Answer a = answers.front();
    answers.pop_front();
    return a;
  }
  std::optional<std::string> ChooseSavePath(const std::string& start, const std::string& filter) override {
    EXPECT_EQ(filter, Win("файлы *.QTX|*.QTX"));
    saveDialogStarts.push_back(start);
    return savePath;
  }
  std::optional<OpenChoice> ChooseOpenPath(const std::string&, const std::string& filter, OpenEntry pre) override {
    EXPECT_EQ(filter, Win("Текст скрипта (*.qtx)|*.qtx|HTML-страница (*.htm,*.html)|*.htm; *.html"));
    EXPECT_EQ(pre, OpenEntry::ProjectFile);
    ++openDialogs;
    return openChoice;
  }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void SetCaption(const std::string& text) override { caption = text; }
  void SetSaveCommandsVisible(bool save, bool saveAs) override {
    saveVisible = save;
    saveAsVisible = saveAs;
  }
  void ShowProjectName(const std::string& name) override { shownName = name; }
  void SetProjectFieldsLocked(bool l) override { locked = l; }
  void SetPictureCommandsEnabled(bool e) override { pictureCommands = e; }
  void SetBackgroundCommandsEnabled(bool e) override { backgroundCommands = e; }
  void WidthsToBoundaries() override {}
  void PlaceGradePanel() override {}
  void ShowText(ScriptText) override {}
  void ShowCurrentFolder(const std::string& f) override { shownFolder = f; }
  void DocumentReplaced() override { ++documentReplaced; }
  void ScriptTextsChanged() override {}
  bool ScriptTabActive() override { return scriptTab; }
  void ShowPreview(const std::string& page) override { previews.push_back(page); }
  void ResetServerPanel() override { ++serverResets; }
  void MatchServerInsertToOpen() override { ++insertMatches; }
  std::vector<std::pair<int, int>> progress;
  void Progress(int position, int maximum) override { progress.emplace_back(position, maximum); }
  // The way out of a failed save: each offer is recorded, and taken when the test says so.
  int offers = 0;
  bool takeOffer = false;
  bool OfferAnotherFolder(const std::string& message) override {
    messages.push_back(message);
    ++offers;
    return takeOffer;
  }
  void ReleaseFolderBrowser() override { shutdown.push_back("folder browser"); }
  void ReleaseForClosing() override { shutdown.push_back("release"); }
  void StopWebServer() override { shutdown.push_back("stop server"); }
};

// Stands in for the page generator: fixed texts tagged with a version, picture effects on request.
class FakeGeneration : public GenerationPort {
 public:
  std::string tag = "A";
  std::size_t padding = 0;  // extra bytes per text, to make writes take a while
  std::map<std::string, std::string> writePictures;  // Images file name -> bytes
  std::vector<std::string> deletePictures;
  std::optional<Failure> failAfterPictures;
  std::vector<std::string> namesSeen, foldersSeen;
  bool projectFileOnDiskAtIndex = false;

  Status RunGeneration(const TestDocument& doc, ScriptTexts& texts, const ProgressFn& progress) override {
    if (progress) progress(100, 100);
    namesSeen.push_back(doc.NameProject);
    foldersSeen.push_back(doc.ProjectFolder);
    texts.Clear();
    if (!doc.ProjectFolder.empty()) {
      const std::string images = JoinPath(doc.ProjectFolder, "Images");
      for (const auto& [name, bytes] : writePictures) {
        if (Status s = MakeDirectory(images)) return s;
        if (Status s = WriteFileAtomically(JoinPath(images, name), bytes + tag)) return s;
      }
      for (const auto& name : deletePictures) RemoveFileIfExists(JoinPath(images, name));
    }
    if (failAfterPictures) return failAfterPictures;
    texts.SummaryText = {"summary " + tag};
    texts.PageScript = {"<page " + tag + ">", std::string(padding, tag[0])};
    texts.PackedCode = "3 packed " + tag + std::string(padding, tag[0]);
    return std::nullopt;
  }
  std::vector<std::string> BuildIndexPage(const TestDocument& doc, const std::string& folder) override {
    projectFileOnDiskAtIndex = FileExists(JoinPath(folder, Cp1251ToUtf8(doc.NameProject) + ".qtx"));
    auto names = ListHtmFiles(folder);
    std::sort(names.begin(), names.end());
    std::vector<std::string> lines = {"<index " + tag + ">"};
    lines.insert(lines.end(), names.begin(), names.end());
    return lines;
  }
};

// ----- helpers --------------------------------------------------------------------------------------------

const FontCatalog kFonts{};

void SetText(TestLine& line, const std::string& text) {
  line.Text = text;
  line.Pictures.assign(text.size());
}

// A real project file: one question whose question line holds `text`.
std::string ProjectFileBytes(const std::string& text, bool variants) {
  TestDocument d;
  d.CBVariant = variants;
  SetText(d.Questions[0].Lines[0], text);
  CommitCurrentQuestion(d);
  std::vector<std::string> lines;
  EXPECT_FALSE(WriteSummaryText(d, kFonts, {}, lines));
  return PackSummaryText(JoinLines(lines));
}

class ProjectCommands : public ::testing::Test {
 protected:
  ProjectCommands() { Remake(); }

  void Remake() {
    ctl = std::make_unique<ProjectController>(doc, texts, kFonts, gen, win, root.path());
    ctl->Start();
  }
  // Creates a project through the settings window, as the teacher does.
  void Create(const std::string& nameUtf8, bool variants) {
    ctl->NameFieldClicked();
    ASSERT_TRUE(ctl->NameFieldEdited(nameUtf8));
    ASSERT_TRUE(ctl->SetVariants(variants));
    ASSERT_EQ(ctl->CreateProject(), CommandOutcome::Done);
  }
  void Type(const std::string& text) { SetText(doc.Current().Lines[0], text); }
  std::string Folder(const std::string& name) const { return root.Sub(name); }
  std::string Page(const std::string& pageText, const std::string& tag) const {
    return JoinLines({"<page " + tag + ">", pageText});
  }

  ScratchFolder root;
  TestDocument doc;
  ScriptTexts texts;
  FakeGeneration gen;
  FakeWindows win;
  std::unique_ptr<ProjectController> ctl;
};

// ----- names and folders ----------------------------------------------------------------------------------

TEST(ProjectFolder, DefaultNameTakesTheSmallestFreeNumber) {
  ScratchFolder root;
  EXPECT_EQ(DefaultProjectName(root.path()), "Untitled1");
  fs::create_directory(root.Sub("Untitled1"));
  fs::create_directory(root.Sub("Untitled2"));
  WriteFile(root.Sub("Untitled3"), "a file is no folder to enter");
  EXPECT_EQ(DefaultProjectName(root.path()), "Untitled3");
}

TEST(ProjectFolder, NameChecks) {
  struct Case {
    const char* nameUtf8;
    bool variants;
    NameProblem expected;
  } cases[] = {
      {"Test2", true, NameProblem::None},
      {"Тест 1", true, NameProblem::None},
      {"Test2.QTX", false, NameProblem::None},  // without variants a point is only part of the file name
      {"Test2.QTX", true, NameProblem::PointWithVariants},
      {"a/b", false, NameProblem::ForbiddenCharacter},
      {"a\\b", false, NameProblem::ForbiddenCharacter},
      {"a\tb", false, NameProblem::ForbiddenCharacter},
      {"a\x7f", false, NameProblem::ForbiddenCharacter},
      {"..", false, NameProblem::ForbiddenCharacter},
      {".", false, NameProblem::ForbiddenCharacter},
      {"...", false, NameProblem::None},
      {"", false, NameProblem::Empty},
      {"Қазақ", false, NameProblem::NotInCodePage},
      {"Test\xff", false, NameProblem::NotInCodePage},  // not UTF-8 at all
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckTypedProjectName(c.nameUtf8, c.variants), c.expected) << c.nameUtf8 << " " << c.variants;
  for (NameProblem p : {NameProblem::Empty, NameProblem::ForbiddenCharacter, NameProblem::PointWithVariants,
                        NameProblem::NotInCodePage})
    EXPECT_EQ(NameProblemMessage(p).rfind(Win("Извините, "), 0), 0u);
}

TEST(ProjectFolder, FolderHasNoPage) {
  ScratchFolder root;
  EXPECT_TRUE(FolderHasNoPage(root.path()));
  EXPECT_TRUE(FolderHasNoPage(""));  // no project folder yet
  WriteFile(root.Sub(".T.htm.1a2b.tmp"), "left by an interrupted save");
  fs::create_directory(root.Sub("folder.htm"));
  WriteFile(root.Sub("T.qtx"), "x");
  EXPECT_TRUE(FolderHasNoPage(root.path()));
  WriteFile(root.Sub("index.htm"), "x");  // the index page counts as a page
  EXPECT_FALSE(FolderHasNoPage(root.path()));
  // A page is a page by the server's rule, whatever the spelling of its extension.
  for (const char* page : {"index.html", "T.HTML", "T.Htm"}) {
    ScratchFolder other;
    WriteFile(other.Sub(page), "x");
    EXPECT_FALSE(FolderHasNoPage(other.path())) << page;
  }
}

TEST_F(ProjectCommands, StartProposesTheDefaultName) {
  fs::create_directory(Folder("Untitled1"));
  fs::create_directory(Folder("Untitled2"));
  Remake();
  EXPECT_EQ(doc.NameProject, "Untitled3");
  EXPECT_EQ(win.caption, "KVIZOR - Untitled3");
  EXPECT_EQ(win.shownName, "Untitled3");
  EXPECT_FALSE(win.saveVisible);
  // Moving the folder browser proposes again; once the teacher has typed, nothing is proposed.
  ctl->FolderBrowserChanged(Folder("Untitled1"));
  EXPECT_EQ(doc.NameProject, "Untitled1");
  ctl->NameFieldClicked();
  ctl->FolderBrowserChanged(root.path());
  EXPECT_EQ(doc.NameProject, "Untitled1");
}

TEST_F(ProjectCommands, CreationMakesEntersAndLocksTheFolder) {
  for (bool variants : {false, true}) {
    ScratchFolder here;
    TestDocument d;
    ProjectController c(d, texts, kFonts, gen, win, here.path());
    c.Start();
    ASSERT_TRUE(c.SetVariants(variants));
    ASSERT_EQ(c.CreateProject(), CommandOutcome::Done);
    const std::string folder = here.path() + "/Untitled1";
    EXPECT_TRUE(DirectoryExists(folder + "/Images"));
    EXPECT_EQ(d.ProjectFolder, folder);
    EXPECT_EQ(c.CurrentFolder(), folder);
    EXPECT_EQ(win.shownFolder, folder);
    EXPECT_EQ(win.caption, "KVIZOR - Untitled1");
    EXPECT_TRUE(win.locked);
    EXPECT_TRUE(win.pictureCommands);
    EXPECT_TRUE(win.saveVisible);
    EXPECT_EQ(win.saveAsVisible, variants);
    EXPECT_EQ(c.CreateProject(), CommandOutcome::Unavailable);
  }
}

TEST_F(ProjectCommands, CreationUsesAnExistingFolderAndFallsBackToTheCurrentOne) {
  fs::create_directories(Folder("Kept/Images"));
  WriteFile(Folder("Kept/Images/fon.jpg"), "old background");
  Create("Kept", false);
  EXPECT_EQ(doc.ProjectFolder, Folder("Kept"));
  EXPECT_EQ(ReadFile(Folder("Kept/Images/fon.jpg")), "old background");

  // A file of the project's name: the folder can be neither made nor entered, and the current folder serves.
  ScratchFolder other;
  WriteFile(other.path() + "/Blocked", "");
  TestDocument d2;
  ProjectController c(d2, texts, kFonts, gen, win, other.path());
  c.Start();
  ASSERT_TRUE(c.NameFieldEdited("Blocked"));
  ASSERT_EQ(c.CreateProject(), CommandOutcome::Done);
  EXPECT_EQ(d2.ProjectFolder, other.path());
  EXPECT_TRUE(DirectoryExists(other.path() + "/Images"));
  EXPECT_TRUE(win.messages.empty());
}

TEST_F(ProjectCommands, CreatingANameThatIsThereAlreadyOpensTheOldTestOrReturnsToTheName) {
  const std::string name = "Физика 8 класс";
  const std::string file = Folder(name + "/" + name + ".qtx");
  const std::string old = ProjectFileBytes(Win("Старый вопрос "), false);
  fs::create_directories(Folder(name));
  WriteFile(file, old);
  ctl->NameFieldClicked();
  ASSERT_TRUE(ctl->NameFieldEdited(name));
  Type("New ");

  win.answers = {Answer::No};
  EXPECT_EQ(ctl->CreateProject(), CommandOutcome::Refused);
  ASSERT_EQ(win.questions.size(), 1u);
  EXPECT_EQ(win.questions[0].text, Win("Проект «Физика 8 класс» уже есть в этой папке. Открыть его?"));
  EXPECT_FALSE(win.questions[0].withCancel);
  EXPECT_FALSE(ctl->ProjectOpen());
  EXPECT_FALSE(win.locked);  // the name can be typed again
  EXPECT_EQ(doc.Current().Lines[0].Text, "New ");
  EXPECT_EQ(ReadFile(file), old);

  // "Да" opens it, after the typed test was given up; saving it again keeps its question.
  win.answers = {Answer::Yes, Answer::Yes};
  EXPECT_EQ(ctl->CreateProject(), CommandOutcome::Done);
  EXPECT_EQ(win.questions.back().text, DiscardQuestionText());
  EXPECT_TRUE(ctl->ProjectOpen());
  EXPECT_EQ(doc.ProjectFolder, Folder(name));
  EXPECT_EQ(doc.Questions[0].Lines[0].Text, Win("Старый вопрос "));
  EXPECT_EQ(ReadFile(file), old);
  EXPECT_EQ(win.caption, "KVIZOR - " + Win(name.c_str()));
}

TEST_F(ProjectCommands, TheProjectFolderIsToldWhenAProjectIsMadeOrOpened) {
  std::vector<std::string> told;
  ctl->SetProjectFolderListener([&](const std::string& folder) { told.push_back(folder); });
  Create("Made", false);
  fs::create_directories(Folder("Other"));
  WriteFile(Folder("Other/Opened.qtx"), ProjectFileBytes("Q ", false));
  ASSERT_TRUE(ctl->OpenProject(Folder("Other/Opened.qtx")));
  EXPECT_EQ(told, (std::vector<std::string>{Folder("Made"), Folder("Other")}));
}

TEST_F(ProjectCommands, NamesThatCouldNotBeReopenedAreRefusedWhereTheyAreMade) {
  // Creation with variants and a point.
  ASSERT_TRUE(ctl->SetVariants(true));
  ASSERT_TRUE(ctl->NameFieldEdited("Test.1"));
  EXPECT_EQ(ctl->CreateProject(), CommandOutcome::Refused);
  EXPECT_FALSE(fs::exists(Folder("Test.1")));
  EXPECT_FALSE(ctl->ProjectOpen());
  ASSERT_EQ(win.messages.size(), 1u);
  EXPECT_EQ(win.messages.back(), Win("Извините, при включённых вариантах имя проекта не может содержать точку."));

  // Switching variants on while the name holds a point; off again is always allowed.
  ASSERT_TRUE(ctl->SetVariants(false));
  EXPECT_FALSE(ctl->SetVariants(true));
  EXPECT_FALSE(doc.CBVariant);
  EXPECT_FALSE(win.saveAsVisible);
  EXPECT_EQ(win.messages.size(), 2u);

  // A slash is refused with or without variants.
  ASSERT_TRUE(ctl->NameFieldEdited("a/b"));
  EXPECT_EQ(ctl->CreateProject(), CommandOutcome::Refused);
  EXPECT_FALSE(fs::exists(Folder("a")));

  // A character the code page lacks cannot even be held by the document.
  const std::string before = doc.NameProject;
  EXPECT_FALSE(ctl->NameFieldEdited("Тест😀"));
  EXPECT_EQ(doc.NameProject, before);
  EXPECT_EQ(win.messages.back(), Win("Извините, этот символ не поддерживается! (U+1F600)"));

  // Cyrillic names are fine and become UTF-8 folder names.
  ASSERT_TRUE(ctl->NameFieldEdited("Тест"));
  EXPECT_EQ(doc.NameProject, Win("Тест"));
  EXPECT_EQ(ctl->CreateProject(), CommandOutcome::Done);
  EXPECT_TRUE(DirectoryExists(Folder("Тест/Images")));
}

// ----- Save, Save As, Generate ----------------------------------------------------------------------------

TEST_F(ProjectCommands, SaveWithVariantsAsksForTheFirstNameThenWritesInOrder) {
  Create("Proj", true);
  Type("Q ");
  win.savePath = "T";  // a bare name lies in the project folder
  ASSERT_EQ(ctl->Save(), CommandOutcome::Done);
  ASSERT_EQ(win.saveDialogStarts, std::vector<std::string>{Folder("Proj")});
  const std::string folder = Folder("Proj");
  EXPECT_EQ(ReadFile(folder + "/T.htm"), "<page A>\r\n\r\n");
  EXPECT_EQ(ReadFile(folder + "/T.qtx"), "3 packed A");  // the packed bytes exactly, nothing added
  // The index page came last: it lists the page just written and the project file was already there.
  EXPECT_EQ(ReadFile(folder + "/index.htm"), "<index A>\r\nT.htm\r\n");
  EXPECT_TRUE(gen.projectFileOnDiskAtIndex);
  EXPECT_EQ(texts.SummaryText, (std::vector<std::string>{"summary A", "<index A>", "T.htm"}));
  EXPECT_EQ(doc.VoprMax, 1);  // the question being composed counts
  EXPECT_EQ(doc.NameProject, "T");
  EXPECT_EQ(ctl->RememberedPagePath(), folder + "/T.htm");

  // A page exists now: Save writes under the name without a dialog.
  gen.tag = "B";
  ASSERT_EQ(ctl->Save(), CommandOutcome::Done);
  EXPECT_EQ(win.saveDialogStarts.size(), 1u);
  EXPECT_EQ(ReadFile(folder + "/T.htm"), "<page B>\r\n\r\n");
  EXPECT_EQ(ReadFile(folder + "/index.htm"), "<index B>\r\nT.htm\r\nindex.htm\r\n");
  EXPECT_TRUE(HiddenEntries(folder).empty());
}

TEST_F(ProjectCommands, SaveWithoutVariantsNeverShowsADialog) {
  Create("Proj", false);
  ASSERT_EQ(ctl->Save(), CommandOutcome::Done);  // no page yet
  WriteFile(Folder("Proj/Other.htm"), "");
  ASSERT_EQ(ctl->Save(), CommandOutcome::Done);  // a page exists
  EXPECT_TRUE(win.saveDialogStarts.empty());
  EXPECT_TRUE(FileExists(Folder("Proj/Proj.htm")));
  EXPECT_TRUE(FileExists(Folder("Proj/Proj.qtx")));
  EXPECT_FALSE(FileExists(Folder("Proj/index.htm")));
  EXPECT_TRUE(win.previews.empty());
  win.scriptTab = true;
  ASSERT_EQ(ctl->Save(), CommandOutcome::Done);
  EXPECT_EQ(win.previews, std::vector<std::string>{Folder("Proj/Proj.htm")});
}

TEST_F(ProjectCommands, SaveAsNames) {
  struct Case {
    std::string chosen;  // relative to the project folder
    std::string name;
  } cases[] = {
      {"Test2", "Test2"},
      {"Test2.qtx", "Test2"},
      {"Test2.QTX", "Test2.QTX"},  // only the lower-case extension is the dialog's
      {"Test2.qtx.qtx", "Test2.qtx"},
  };
  for (const Case& c : cases) {
    ScratchFolder here;
    TestDocument d;
    FakeWindows w;
    ProjectController ctl2(d, texts, kFonts, gen, w, here.path());
    ctl2.Start();
    ASSERT_EQ(ctl2.CreateProject(), CommandOutcome::Done);  // Untitled1, without variants
    const std::string folder = here.path() + "/Untitled1";
    w.savePath = folder + "/" + c.chosen;
    w.scriptTab = true;
    ASSERT_EQ(ctl2.SaveAs(), CommandOutcome::Done) << c.chosen;
    EXPECT_TRUE(FileExists(folder + "/" + c.name + ".htm")) << c.chosen;
    EXPECT_TRUE(FileExists(folder + "/" + c.name + ".qtx")) << c.chosen;
    EXPECT_EQ(d.NameProject, c.name);
    EXPECT_EQ(w.caption, "KVIZOR - " + c.name);
    EXPECT_EQ(ctl2.RememberedPagePath(), folder + "/" + c.name + ".htm");
    EXPECT_EQ(w.previews.back(), folder + "/" + c.name + ".htm");
  }
}

TEST_F(ProjectCommands, SaveAsWithVariantsGeneratesUnderTheNewName) {
  Create("Proj", true);
  win.savePath = "Вариант1";
  ASSERT_EQ(ctl->SaveAs(), CommandOutcome::Done);
  win.savePath = "Вариант2";
  ASSERT_EQ(ctl->SaveAs(), CommandOutcome::Done);
  // Each test's picture stems carry its own name, so a new variant never overwrites the previous one's.
  EXPECT_EQ(gen.namesSeen, (std::vector<std::string>{Win("Вариант1"), Win("Вариант2")}));
  EXPECT_EQ(ReadFile(Folder("Proj/index.htm")), "<index A>\r\nindex.htm\r\nВариант1.htm\r\nВариант2.htm\r\n");

  // Refused and cancelled choices change nothing.
  const auto before = Snapshot(Folder("Proj"));
  win.savePath = "Вариант.3";
  EXPECT_EQ(ctl->SaveAs(), CommandOutcome::Refused);
  win.savePath = "Variant😀";
  EXPECT_EQ(ctl->SaveAs(), CommandOutcome::Refused);
  win.savePath.reset();
  EXPECT_EQ(ctl->SaveAs(), CommandOutcome::Cancelled);
  EXPECT_EQ(Snapshot(Folder("Proj")), before);
  EXPECT_EQ(doc.NameProject, Win("Вариант2"));
  EXPECT_EQ(gen.namesSeen.size(), 2u);
}

TEST_F(ProjectCommands, GenerateFollowsTheProjectState) {
  // Never saved: texts only, no file anywhere, no picture folder handed to the run.
  gen.writePictures["I_0_0_0.jpg"] = "pic";
  Type("Q ");
  ASSERT_EQ(ctl->Generate(), CommandOutcome::Done);
  EXPECT_EQ(texts.PageScript.front(), "<page A>");
  EXPECT_EQ(gen.foldersSeen.back(), "");
  EXPECT_TRUE(Snapshot(root.path()).empty());

  // With variants and no page yet it is Save As.
  ASSERT_TRUE(ctl->SetVariants(true));
  EXPECT_EQ(ctl->Generate(), CommandOutcome::Cancelled);
  EXPECT_EQ(win.saveDialogStarts.size(), 1u);
  ASSERT_TRUE(ctl->SetVariants(false));

  // An open project: saved and previewed, whichever tab is active.
  ASSERT_EQ(ctl->CreateProject(), CommandOutcome::Done);
  ASSERT_EQ(ctl->Generate(), CommandOutcome::Done);
  EXPECT_TRUE(FileExists(Folder("Untitled1/Untitled1.htm")));
  EXPECT_EQ(win.previews, std::vector<std::string>{Folder("Untitled1/Untitled1.htm")});

  // After New the old folder is no longer the document's: generating writes nothing there.
  win.answers = {Answer::No};
  ASSERT_EQ(ctl->New(), CommandOutcome::Done);
  const auto before = Snapshot(Folder("Untitled1"));
  ASSERT_EQ(ctl->Generate(), CommandOutcome::Done);
  EXPECT_EQ(gen.foldersSeen.back(), "");
  EXPECT_EQ(Snapshot(Folder("Untitled1")), before);
}

// ----- New, Open, Exit ------------------------------------------------------------------------------------

TEST_F(ProjectCommands, NewWithoutAProjectResetsWithoutAsking) {
  Type("typed ");
  doc.Phrases.Zagolovok = "Theme";
  ASSERT_EQ(ctl->New(), CommandOutcome::Done);
  EXPECT_TRUE(win.questions.empty());
  EXPECT_TRUE(doc.Current().Lines[0].Text.empty());
  EXPECT_TRUE(doc.Phrases.Zagolovok.empty());
  EXPECT_EQ(win.serverResets, 1);
  EXPECT_FALSE(win.saveVisible);
  EXPECT_FALSE(win.saveAsVisible);
}

TEST_F(ProjectCommands, NewAnswers) {
  for (Answer answer : {Answer::Yes, Answer::No, Answer::Cancel}) {
    ScratchFolder here;
    TestDocument d;
    FakeWindows w;
    ProjectController c(d, texts, kFonts, gen, w, here.path());
    c.Start();
    ASSERT_TRUE(c.SetVariants(true));
    ASSERT_EQ(c.CreateProject(), CommandOutcome::Done);
    WriteFile(here.path() + "/Untitled1/Other.htm", "");
    SetText(d.Current().Lines[0], "Q ");
    w.answers = {answer};
    const CommandOutcome outcome = c.New();
    ASSERT_EQ(w.questions.size(), 1u);
    EXPECT_EQ(w.questions[0].title, Win("Подтвердите сохранение"));
    EXPECT_EQ(w.questions[0].text, Win("Сохранить работу?"));
    EXPECT_TRUE(w.questions[0].withCancel);
    const bool saved = FileExists(here.path() + "/Untitled1/Untitled1.htm");
    if (answer == Answer::Cancel) {
      EXPECT_EQ(outcome, CommandOutcome::Cancelled);
      EXPECT_EQ(d.Current().Lines[0].Text, "Q ");
      EXPECT_TRUE(w.saveVisible && w.saveAsVisible && c.ProjectOpen());
      EXPECT_EQ(w.serverResets, 0);
      EXPECT_FALSE(saved);
    } else {
      EXPECT_EQ(outcome, CommandOutcome::Done);
      EXPECT_EQ(saved, answer == Answer::Yes);
      EXPECT_TRUE(d.Current().Lines[0].Text.empty());
      EXPECT_EQ(d.VoprMax, 0);
      EXPECT_FALSE(w.saveVisible || w.saveAsVisible || c.ProjectOpen());
      EXPECT_EQ(w.serverResets, 1);
      EXPECT_FALSE(w.locked);
      // The folder entered at creation is the current one: the new proposal is made inside it.
      EXPECT_EQ(d.NameProject, "Untitled1");
      EXPECT_EQ(c.CurrentFolder(), here.path() + "/Untitled1");
    }
  }
}

TEST_F(ProjectCommands, OpenLoadsAProjectFile) {
  fs::create_directories(Folder("P/Images"));
  WriteFile(Folder("P/Test.qtx"), ProjectFileBytes(Win("Вопрос "), true));
  win.openChoice = OpenChoice{Folder("P/Test.qtx"), OpenEntry::ProjectFile};
  ASSERT_EQ(ctl->Open(), CommandOutcome::Done);
  EXPECT_TRUE(win.questions.empty());  // a fresh document is loaded over without asking
  EXPECT_EQ(doc.Questions[0].Lines[0].Text, Win("Вопрос "));
  EXPECT_EQ(doc.NameProject, "Test");
  EXPECT_EQ(doc.ProjectFolder, Folder("P"));
  EXPECT_EQ(ctl->CurrentFolder(), Folder("P"));
  EXPECT_EQ(win.caption, "KVIZOR - Test");
  EXPECT_TRUE(win.saveVisible && win.saveAsVisible && win.locked && win.pictureCommands);
  EXPECT_EQ(win.insertMatches, 1);
  EXPECT_EQ(ctl->RememberedPagePath(), Folder("P/Test.htm"));
  EXPECT_EQ(texts.PackedCode, ReadFile(Folder("P/Test.qtx")));

  // "Создать" on a loaded project only takes its folder: nothing is created inside it.
  EXPECT_EQ(ctl->CreateProject(), CommandOutcome::Done);
  EXPECT_FALSE(fs::exists(Folder("P/Test")));

  // Loaded with variants and no page in the folder yet: Save asks for the test's name; with a page it does not.
  EXPECT_EQ(ctl->Save(), CommandOutcome::Cancelled);
  EXPECT_EQ(win.saveDialogStarts, std::vector<std::string>{Folder("P")});
  WriteFile(Folder("P/Other.htm"), "");
  ASSERT_EQ(ctl->Save(), CommandOutcome::Done);
  EXPECT_EQ(win.saveDialogStarts.size(), 1u);
  EXPECT_EQ(ReadFile(Folder("P/Test.htm")), "<page A>\r\n\r\n");

  // The remembered page outlives New.
  win.answers = {Answer::No};
  ASSERT_EQ(ctl->New(), CommandOutcome::Done);
  EXPECT_EQ(ctl->RememberedPagePath(), Folder("P/Test.htm"));
}

TEST_F(ProjectCommands, OpenThroughThePageEntryOnlyRemembersThePage) {
  Type("typed ");
  for (const auto& [chosen, remembered] : {std::pair{"x/Page.html", "x/Page.htm"}, std::pair{"x/Page.htm", "x/Page.htm"},
                                           std::pair{"a.b/Page", "a.b/Page.htm"}}) {
    win.openChoice = OpenChoice{Folder(chosen), OpenEntry::HtmlPage};
    ASSERT_EQ(ctl->Open(), CommandOutcome::Done);
    EXPECT_EQ(ctl->RememberedPagePath(), Folder(remembered));
  }
  EXPECT_TRUE(win.questions.empty());
  EXPECT_EQ(doc.Current().Lines[0].Text, "typed ");
  EXPECT_FALSE(ctl->ProjectOpen());
}

TEST_F(ProjectCommands, OpenOverATypedTestAsksFirst) {
  WriteFile(Folder("Test.qtx"), ProjectFileBytes("Loaded ", false));
  win.openChoice = OpenChoice{Folder("Test.qtx"), OpenEntry::ProjectFile};
  Type("typed ");
  win.answers = {Answer::No};
  EXPECT_EQ(ctl->Open(), CommandOutcome::Cancelled);
  ASSERT_EQ(win.questions.size(), 1u);
  EXPECT_FALSE(win.questions[0].withCancel);
  EXPECT_EQ(win.questions[0].text.rfind(Win("Извините, "), 0), 0u);
  EXPECT_EQ(doc.Current().Lines[0].Text, "typed ");
  EXPECT_EQ(ctl->RememberedPagePath(), "");
  win.answers = {Answer::Yes};
  EXPECT_EQ(ctl->Open(), CommandOutcome::Done);
  EXPECT_EQ(doc.Current().Lines[0].Text, "Loaded ");
}

TEST_F(ProjectCommands, OpenWithAProjectOpenAsksAndLeavesIt) {
  Create("Proj", false);
  Type("Q ");
  win.openChoice.reset();

  win.answers = {Answer::Cancel};
  EXPECT_EQ(ctl->Open(), CommandOutcome::Cancelled);
  EXPECT_EQ(win.openDialogs, 0);
  EXPECT_TRUE(ctl->ProjectOpen());
  EXPECT_EQ(doc.Current().Lines[0].Text, "Q ");

  win.answers = {Answer::Yes};  // saves, resets, then the dialog, cancelled here
  EXPECT_EQ(ctl->Open(), CommandOutcome::Cancelled);
  EXPECT_TRUE(FileExists(Folder("Proj/Proj.qtx")));
  EXPECT_EQ(win.openDialogs, 1);
  EXPECT_TRUE(doc.Current().Lines[0].Text.empty());
  // The reset document belongs to no folder: Save is gone and leaving asks nothing, so an empty test can
  // never be written over the project.
  EXPECT_FALSE(win.saveVisible);
  EXPECT_EQ(ctl->Save(), CommandOutcome::Unavailable);
  EXPECT_TRUE(ctl->Exit());
  EXPECT_EQ(win.questions.size(), 2u);
  EXPECT_EQ(ReadFile(Folder("Proj/Proj.htm")), "<page A>\r\n\r\n");
}

TEST_F(ProjectCommands, DamagedProjectFileLeavesAFreshDocumentAndNoProject) {
  Create("Proj", false);
  WriteFile(Folder("Bad.qtx"), "not a packed code at all");
  win.openChoice = OpenChoice{Folder("Bad.qtx"), OpenEntry::ProjectFile};
  win.answers = {Answer::No};
  EXPECT_EQ(ctl->Open(), CommandOutcome::Failed);
  EXPECT_EQ(win.messages, std::vector<std::string>{Win("Извините, файл с данными испорчен.")});
  EXPECT_EQ(doc.VoprMax, 0);
  EXPECT_FALSE(ctl->ProjectOpen());
  EXPECT_FALSE(win.saveVisible);
  EXPECT_TRUE(doc.ProjectFolder.empty());
  EXPECT_FALSE(win.locked);
}

TEST_F(ProjectCommands, ExitAndTheCloseBox) {
  struct Case {
    Answer answer;
    bool closes;
    bool saved;
  } cases[] = {{Answer::Cancel, false, false}, {Answer::No, true, false}, {Answer::Yes, true, true}};
  for (const Case& c : cases) {
    ScratchFolder here;
    TestDocument d;
    FakeWindows w;
    ProjectController ctl2(d, texts, kFonts, gen, w, here.path());
    ctl2.Start();
    ASSERT_EQ(ctl2.CreateProject(), CommandOutcome::Done);
    w.answers = {c.answer};
    EXPECT_EQ(ctl2.Exit(), c.closes);
    EXPECT_EQ(FileExists(here.path() + "/Untitled1/Untitled1.qtx"), c.saved);
    if (!c.closes) {
      EXPECT_TRUE(w.shutdown.empty());
      continue;
    }
    EXPECT_EQ(w.shutdown, (std::vector<std::string>{"folder browser", "release", "stop server"}));
    EXPECT_TRUE(ctl2.MainWindowClosing());  // the question was answered: nothing more is asked
    EXPECT_EQ(w.questions.size(), 1u);
    EXPECT_EQ(w.shutdown.size(), 3u);
  }

  // The close box asks once, Yes and No only, and saves on Yes.
  Create("Proj", false);
  win.answers = {Answer::Yes};
  EXPECT_TRUE(ctl->MainWindowClosing());
  ASSERT_EQ(win.questions.size(), 1u);
  EXPECT_FALSE(win.questions[0].withCancel);
  EXPECT_TRUE(FileExists(Folder("Proj/Proj.qtx")));
  EXPECT_EQ(doc.VoprMax, 0);  // CloseDownProject reset the document
  EXPECT_EQ(win.shutdown, (std::vector<std::string>{"folder browser", "release", "stop server"}));

  // Without a project nothing is asked.
  TestDocument d;
  FakeWindows w;
  ProjectController fresh(d, texts, kFonts, gen, w, root.path());
  EXPECT_TRUE(fresh.Exit());
  EXPECT_TRUE(fresh.MainWindowClosing());
  EXPECT_TRUE(w.questions.empty());
  EXPECT_EQ(w.shutdown.size(), 3u);
}

// ----- failures -------------------------------------------------------------------------------------------

TEST_F(ProjectCommands, FailedWriteAtEachStepLeavesTheFolderAsItWas) {
  enum Step { Picture, Page, ProjectFile, IndexPage };
  for (Step step : {Picture, Page, ProjectFile, IndexPage}) {
    SCOPED_TRACE(step);
    ScratchFolder here;
    TestDocument d;
    FakeWindows w;
    FakeGeneration g;
    ProjectController c(d, texts, kFonts, g, w, here.path());
    c.Start();
    c.NameFieldClicked();
    ASSERT_TRUE(c.NameFieldEdited("T"));
    ASSERT_TRUE(c.SetVariants(true));
    ASSERT_EQ(c.CreateProject(), CommandOutcome::Done);
    const std::string folder = here.path() + "/T";
    for (const char* name : {"T.htm", "T.qtx", "index.htm", "Other.htm", "Images/p.jpg", "Images/r.jpg"})
      WriteFile(folder + "/" + name, std::string("old ") + name);
    // The run replaces one picture, adds one and deletes one.
    g.writePictures = {{"p.jpg", "new"}, {"q.jpg", "new"}};
    g.deletePictures = {"r.jpg"};
    std::string failing;
    if (step == Picture) {
      failing = folder + "/Images/s.jpg";
      // The reason is known by its errno, whatever words the system's language gives it.
      g.failAfterPictures = Failure{failing, "Kein Platz auf dem Ger\xC3\xA4t", ENOSPC};
    } else {
      // A folder standing where the file goes makes its replacement fail.
      failing = folder + "/" + (step == Page ? "T.htm" : step == ProjectFile ? "T.qtx" : "index.htm");
      fs::remove(failing);
      fs::create_directories(failing + "/inside");
    }
    SetText(d.Current().Lines[0], "Q ");
    const auto before = Snapshot(folder);
    const std::string remembered = c.RememberedPagePath();

    EXPECT_EQ(c.Save(), CommandOutcome::Failed);
    EXPECT_EQ(Snapshot(folder), before);
    EXPECT_TRUE(HiddenEntries(folder).empty()) << HiddenEntries(folder).front();
    ASSERT_EQ(w.messages.size(), 1u);
    const std::string& message = w.messages[0];
    // Whichever file failed, the teacher reads the name of the project file.
    EXPECT_EQ(message.rfind(Win("Извините, не удалось сохранить проект в файл ") + folder + "/T.qtx (", 0), 0u)
        << message;
    if (step == Picture) {
      EXPECT_NE(message.find(Win("на диске нет места")), std::string::npos);
    }
    EXPECT_TRUE(c.ProjectOpen() && w.saveVisible);
    EXPECT_EQ(d.Current().Lines[0].Text, "Q ");
    EXPECT_EQ(d.NameProject, "T");

    // Save As fails the same way and keeps the old name.
    if (step == Page || step == ProjectFile) {
      fs::rename(failing, folder + "/U" + failing.substr(failing.size() - 4));
      w.savePath = "U";
      const auto beforeSaveAs = Snapshot(folder);
      EXPECT_EQ(c.SaveAs(), CommandOutcome::Failed);
      EXPECT_EQ(Snapshot(folder), beforeSaveAs);
      EXPECT_EQ(d.NameProject, "T");
      EXPECT_EQ(w.caption, "KVIZOR - T");
      EXPECT_EQ(c.RememberedPagePath(), remembered);
    }
  }
}

TEST_F(ProjectCommands, ASaveIntoAReadOnlyFolderNamesTheProjectFileAndOffersAnotherFolder) {
  for (const bool variants : {false, true}) {
    SCOPED_TRACE(variants);
    ScratchFolder here;
    TestDocument d;
    FakeWindows w;
    FakeGeneration g;
    g.writePictures = {{"p.jpg", "picture"}};
    ProjectController c(d, texts, kFonts, g, w, here.path());
    c.Start();
    c.NameFieldClicked();
    ASSERT_TRUE(c.NameFieldEdited("T"));
    ASSERT_TRUE(c.SetVariants(variants));
    ASSERT_EQ(c.CreateProject(), CommandOutcome::Done);
    const std::string folder = here.Sub("T");
    WriteFile(folder + "/T.htm", "old page");  // with variants, Save then writes without a dialog
    SetText(d.Current().Lines[0], "Q ");
    const auto before = Snapshot(folder);
    testing_support::ReadOnlyFolder readOnly(folder);

    // Declined: nothing was written, the project stays open, and the message is about the project file.
    EXPECT_EQ(c.Save(), CommandOutcome::Failed);
    ASSERT_EQ(w.offers, 1);
    const std::string message = w.messages.back();
    EXPECT_EQ(message, Win("Извините, не удалось сохранить проект в файл ") + folder +
                           Win("/T.qtx (нет прав на запись). Работа не сохранена, проект остался открытым."));
    EXPECT_TRUE(w.saveDialogStarts.empty());
    EXPECT_EQ(Snapshot(folder), before);
    EXPECT_TRUE(c.ProjectOpen());

    // Taken: the save dialog, and the whole project goes into the folder chosen there.
    w.takeOffer = true;
    w.savePath = here.Sub("Stick/T2.qtx");
    fs::create_directory(here.Sub("Stick"));
    EXPECT_EQ(c.Save(), CommandOutcome::Done);
    EXPECT_EQ(w.offers, 2);
    EXPECT_EQ(w.saveDialogStarts.size(), 1u);
    EXPECT_EQ(Snapshot(folder), before);
    EXPECT_EQ(ReadFile(here.Sub("Stick/T2.qtx")), "3 packed A");
    EXPECT_EQ(ReadFile(here.Sub("Stick/Images/p.jpg")), "pictureA");
    EXPECT_EQ(d.ProjectFolder, here.Sub("Stick"));
    EXPECT_EQ(d.NameProject, "T2");
    EXPECT_EQ(w.caption, "KVIZOR - T2");
    EXPECT_EQ(w.shownFolder, here.Sub("Stick"));
  }
}

TEST_F(ProjectCommands, ACancelledWayOutLeavesTheWorkUnsavedAndTheWindowOpen) {
  Create("Proj", false);
  Type("Q ");
  testing_support::ReadOnlyFolder readOnly(Folder("Proj"));
  win.takeOffer = true;
  win.savePath.reset();  // the save dialog is closed without a choice
  win.answers = {Answer::Yes};
  EXPECT_FALSE(ctl->MainWindowClosing());
  EXPECT_EQ(win.offers, 1);
  EXPECT_TRUE(win.shutdown.empty());
  EXPECT_EQ(doc.Current().Lines[0].Text, "Q ");
}

TEST_F(ProjectCommands, EscapeNeverStandsForAnAnswerThatLosesWork) {
  Create("Proj", false);
  win.answers = {Answer::Cancel};
  ctl->New();
  win.answers = {Answer::Yes};
  ctl->MainWindowClosing();
  ASSERT_EQ(win.questions.size(), 2u);
  EXPECT_EQ(EscapeAnswer(win.questions[0]), Answer::Cancel);  // with "Отмена", Escape is "Отмена"
  EXPECT_EQ(EscapeAnswer(win.questions[1]), std::nullopt);    // the close box's question stays open
  // A question whose "Нет" loses nothing takes Escape as "Нет".
  EXPECT_EQ(EscapeAnswer(QuestionBox{DiscardQuestionTitle(), DiscardQuestionText(), false}), Answer::No);
}

TEST_F(ProjectCommands, TheProgressBarIsEmptyOnceARunEnds) {
  ctl->Generate();  // without a project
  ASSERT_FALSE(win.progress.empty());
  EXPECT_EQ(win.progress.back().first, 0);
  Create("Proj", false);
  win.progress.clear();
  ASSERT_EQ(ctl->Save(), CommandOutcome::Done);
  ASSERT_GE(win.progress.size(), 2u);
  EXPECT_EQ(win.progress.front().first, 100);
  EXPECT_EQ(win.progress.back().first, 0);
}

TEST_F(ProjectCommands, RemovedFolderFailsTheSaveAndTheProjectStaysOpen) {
  Create("Proj", false);
  Type("Q ");
  fs::remove_all(Folder("Proj"));
  EXPECT_EQ(ctl->Save(), CommandOutcome::Failed);
  ASSERT_EQ(win.messages.size(), 1u);
  EXPECT_NE(win.messages[0].find(Folder("Proj/Proj.qtx")), std::string::npos);
  EXPECT_NE(win.messages[0].find(Win("папка не найдена")), std::string::npos);
  EXPECT_TRUE(ctl->ProjectOpen());
  EXPECT_EQ(doc.Current().Lines[0].Text, "Q ");

  // A failed save behind the exit question keeps the program open and asks again next time.
  win.answers = {Answer::Yes};
  EXPECT_FALSE(ctl->Exit());
  win.answers = {Answer::Yes};
  EXPECT_FALSE(ctl->MainWindowClosing());
  EXPECT_TRUE(win.shutdown.empty());
  fs::create_directory(Folder("Proj"));
  win.answers = {Answer::Yes};
  EXPECT_TRUE(ctl->MainWindowClosing());
  EXPECT_TRUE(FileExists(Folder("Proj/Proj.qtx")));
}

// A save killed at any moment leaves every project file either old or new, never half-written, and no
// temporary file that could pass for a page or a project file.
TEST_F(ProjectCommands, KillDuringSaveNeverLeavesAHalfWrittenFile) {
  Create("T", true);
  WriteFile(Folder("T/T.htm"), "");  // so Save writes under the name without a dialog
  gen.padding = 200000;
  gen.writePictures = {{"p.jpg", std::string(50000, 'p')}};
  ASSERT_EQ(ctl->Save(), CommandOutcome::Done);  // from now on the index page lists itself too
  gen.tag = "B";
  ASSERT_EQ(ctl->Save(), CommandOutcome::Done);
  const auto versionB = Snapshot(Folder("T"));
  gen.tag = "A";
  const auto saveStart = std::chrono::steady_clock::now();
  ASSERT_EQ(ctl->Save(), CommandOutcome::Done);
  // The kills below land within one save's time after a given save of the child has ended, so that they
  // hit saves under way however slow the machine is at the moment.
  const auto saveTime = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                               saveStart);
  const auto versionA = Snapshot(Folder("T"));
  ASSERT_EQ(versionA.size(), 4u);  // T.htm, T.qtx, index.htm, Images/p.jpg

  std::mt19937 rng(20261222);
  int roundsWithNewFiles = 0;
  for (int round = 0; round < 40; ++round) {
    int saved[2];  // the child writes a byte after each save it finished
    ASSERT_EQ(::pipe2(saved, O_CLOEXEC), 0);
    testing_support::ChildProcess child = testing_support::ChildProcess::Fork([&] {
      ::close(saved[0]);
      for (int i = 0; i < 1000; ++i) {
        gen.tag = i % 2 ? "A" : "B";
        ctl->Save();
        if (::write(saved[1], "s", 1) != 1) return 1;
      }
      return 0;
    });
    ::close(saved[1]);
    const int savesFirst = round % 3;
    int finished = 0;
    while (finished < savesFirst) {
      pollfd p{saved[0], POLLIN, 0};
      char byte;
      if (::poll(&p, 1, 60000) != 1 || ::read(saved[0], &byte, 1) != 1) break;
      ++finished;
    }
    ::close(saved[0]);
    ASSERT_EQ(finished, savesFirst) << "the child stopped saving in round " << round;
    ::usleep(static_cast<useconds_t>(std::uniform_int_distribution<long>(0, saveTime.count())(rng)));
    child.Signal(SIGKILL);
    ASSERT_TRUE(child.Wait().has_value());
    const auto now = Snapshot(Folder("T"));
    ASSERT_EQ(now.size(), versionA.size());
    int fromB = 0;
    for (const auto& [name, bytes] : now) {
      ASSERT_TRUE(bytes == versionA.at(name) || bytes == versionB.at(name)) << name << " in round " << round;
      fromB += bytes == versionB.at(name);
    }
    roundsWithNewFiles += fromB > 0;
    auto pages = ListHtmFiles(Folder("T"));
    std::sort(pages.begin(), pages.end());
    ASSERT_EQ(pages, (std::vector<std::string>{"T.htm", "index.htm"}));
    for (const auto& e : fs::directory_iterator(Folder("T"))) {
      const std::string name = e.path().filename().string();
      if (name[0] != '.') continue;
      std::string lower = name;
      for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      EXPECT_FALSE(lower.ends_with(".htm") || lower.ends_with(".qtx")) << name;
    }
    // Every child starts from the parent's state of the temporary-name generator and would meet the
    // temporary files of the child before it under the same names; a real program run never does.
    for (const std::string& hidden : HiddenEntries(Folder("T")))
      if (fs::is_regular_file(hidden) && hidden.ends_with(".tmp")) fs::remove(hidden);
  }
  // The child did get to write: the kills landed during saves, not only before the first one.
  EXPECT_GT(roundsWithNewFiles, 0);
  // The next save that goes through gives a consistent folder and clears what the killed ones left.
  ASSERT_EQ(ctl->Save(), CommandOutcome::Done);
  EXPECT_EQ(Snapshot(Folder("T")), versionA);
  for (const std::string& hidden : HiddenEntries(Folder("T")))
    EXPECT_EQ(hidden.find(kKeepFolderPrefix), std::string::npos) << hidden;
}

// ----- the command-line tool's way in ---------------------------------------------------------------------

TEST(ProjectHeadless, OpensAndSavesWithoutAsking) {
  ScratchFolder root;
  fs::create_directories(root.Sub("P/Images"));
  WriteFile(root.Sub("P/V.qtx"), ProjectFileBytes("Q ", true));
  WriteFile(root.Sub("Bad.qtx"), "garbage");
  TestDocument doc;
  ScriptTexts texts;
  FakeGeneration gen;
  std::vector<std::string> messages;
  HeadlessWindows windows([&](const std::string& m) { messages.push_back(m); });
  ProjectController ctl(doc, texts, kFonts, gen, windows, root.path());

  EXPECT_FALSE(ctl.OpenProject("Bad.qtx"));  // relative to the controller's folder, not the process's
  EXPECT_EQ(messages, std::vector<std::string>{Win("Извините, файл с данными испорчен.")});
  EXPECT_EQ(ctl.SaveUnderProjectName(), CommandOutcome::Unavailable);

  ASSERT_TRUE(ctl.OpenProject(root.Sub("P/V.qtx")));
  // With variants and no page yet the menu's Save would ask for a name; the tool writes under the name.
  ASSERT_EQ(ctl.SaveUnderProjectName(), CommandOutcome::Done);
  EXPECT_EQ(ReadFile(root.Sub("P/V.htm")), "<page A>\r\n\r\n");
  EXPECT_TRUE(FileExists(root.Sub("P/index.htm")));

  WriteFile(root.Sub("P/Images/fon.jpg"), "background");
  ASSERT_FALSE(ctl.MoveProjectTo(root.Sub("out")));
  ASSERT_EQ(ctl.SaveUnderProjectName(), CommandOutcome::Done);
  EXPECT_TRUE(FileExists(root.Sub("out/V.qtx")));
  EXPECT_EQ(ReadFile(root.Sub("out/Images/fon.jpg")), "background");
}

}  // namespace
}  // namespace kvizor::authoring
