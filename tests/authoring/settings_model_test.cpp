/*
 * Checks the settings page's model against a project controller working in a fresh temporary
 * folder, with the window, the generator and the other pages replaced by small recording classes.
 * The tests call the model as the page's controls would, then compare the document, the enabled
 * states, the folders on disk and the notices received. Control also runs backwards: the
 * controller calls its windows object, which hands lock and command states on to the model.
 */
#include "authoring/settings_model.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "document/cp1251.h"
#include "document/fonts.h"
#include "document/summary_text.h"

namespace kvizor::authoring {
namespace {

namespace fs = std::filesystem;

class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "kvizor-settings-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs the string's own writable
    // buffer; the resulting name is copied into path_ before that local string goes.
    path_ = mkdtemp(pattern.data());
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Passes the controller's window calls to the settings model, as the main window does.
class Windows : public HeadlessWindows {
 public:
  // Null until SetUp has built the model, since the controller, which needs this object, is built
  // first; the overrides below drop forwarded calls that come earlier.
  SettingsModel* settings = nullptr;
  std::string shownName;
  std::vector<std::string> messages;
  void ShowProjectName(const std::string& name) override { shownName = name; }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void SetProjectFieldsLocked(bool locked) override {
    if (settings) settings->SetProjectFieldsLocked(locked);
  }
  void SetBackgroundCommandsEnabled(bool enabled) override {
    if (settings) settings->SetBackgroundCommandsEnabled(enabled);
  }
};

class NoGeneration : public GenerationPort {
 public:
  Status RunGeneration(const TestDocument&, ScriptTexts&, const ProgressFn&) override { return std::nullopt; }
  std::vector<std::string> BuildIndexPage(const TestDocument&, const std::string&) override { return {}; }
};

// Keeps the model's notices to the other pages in call order, so a test can also see that a
// refused change sent none. An empty colour means that the background colour is switched off.
class Peers : public SettingsPeers {
 public:
  std::vector<std::optional<int>> colours;
  std::vector<bool> pictures;
  std::vector<bool> variants;
  std::vector<std::string> messages;
  void BackgroundColourChanged(std::optional<int> index) override { colours.push_back(index); }
  void BackgroundPictureChanged(bool present) override { pictures.push_back(present); }
  void VariantsChanged(bool on) override { variants.push_back(on); }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
};

class Settings : public ::testing::Test {
 protected:
  // Build order matters. With Untitled1 and Untitled2 taken, the first free name is Untitled3. The
  // controller must exist before the model, which refers to it, and windows.settings must be set
  // before Start so that states sent from there reach the model.
  void SetUp() override {
    fs::create_directory(scratch.path() + "/Untitled1");
    fs::create_directory(scratch.path() + "/Untitled2");
    controller = std::make_unique<ProjectController>(doc, texts, fonts, generation, windows, scratch.path());
    model = std::make_unique<SettingsModel>(doc, *controller, peers);
    windows.settings = model.get();
    controller->Start();
  }

  // Members are destroyed from the bottom up: the model goes before the controller, both go before
  // the objects they were given, and the temporary folder is removed last.
  Scratch scratch;
  TestDocument doc;
  ScriptTexts texts;
  FontCatalog fonts;
  NoGeneration generation;
  Windows windows;
  Peers peers;
  std::unique_ptr<ProjectController> controller;
  std::unique_ptr<SettingsModel> model;
};

TEST_F(Settings, ProposesTheFirstFreeNameUntilTheTeacherTypesOne) {
  EXPECT_EQ(doc.NameProject, "Untitled3");
  EXPECT_EQ(windows.shownName, "Untitled3");
  EXPECT_EQ(controller->Caption(), "KVIZOR - Untitled3");

  // Sub is empty, so the proposal starts again at Untitled1; the name still follows the folder
  // because nobody has typed one.
  fs::create_directory(scratch.path() + "/Sub");
  model->FolderChanged(scratch.path() + "/Sub");
  EXPECT_EQ(doc.NameProject, "Untitled1");

  model->NameProjectClick();
  EXPECT_TRUE(model->NameFieldTyped());
  ASSERT_TRUE(model->NameProjectEdited("Физика"));
  model->FolderChanged(scratch.path());
  EXPECT_EQ(doc.NameProject, Win("Физика"));
  EXPECT_FALSE(model->NameProjectEdited("名"));  // not in the code page: refused with a message
  EXPECT_EQ(doc.NameProject, Win("Физика"));
  // The refusal arrives through the controller's windows object, not through peers, and the
  // accepted edit before it was silent.
  EXPECT_EQ(windows.messages.size(), 1u);
}

TEST_F(Settings, CreateLocksTheFieldsAndMakesTheFolderWithImages) {
  model->NameProjectClick();
  ASSERT_TRUE(model->NameProjectEdited("Тест"));
  EXPECT_TRUE(model->CreateDirEnabled());
  EXPECT_FALSE(model->PictureButtonsEnabled());
  ASSERT_EQ(model->CreateDirClick(), CommandOutcome::Done);
  const std::string folder = scratch.path() + "/Тест";
  EXPECT_TRUE(fs::is_directory(folder + "/Images"));
  EXPECT_EQ(doc.ProjectFolder, folder);
  EXPECT_EQ(model->FolderShown(), folder);
  EXPECT_TRUE(model->FieldsLocked());
  EXPECT_FALSE(model->CreateDirEnabled());
  EXPECT_FALSE(model->DeleteDirEnabled());
  EXPECT_TRUE(model->PictureButtonsEnabled());
  EXPECT_TRUE(controller->SaveVisible());
  // Locked: neither the name nor the folder moves any more.
  EXPECT_FALSE(model->NameProjectEdited("Другой"));
  model->FolderChanged(scratch.path());
  EXPECT_EQ(doc.NameProject, Win("Тест"));
  EXPECT_EQ(model->FolderShown(), folder);
}

TEST_F(Settings, DeleteRemovesOnlyAnEmptyFolderNamedAfterTheProject) {
  // Clicking marks the name as typed, so the folder changes below keep Old instead of proposing a
  // free name.
  model->NameProjectClick();
  ASSERT_TRUE(model->NameProjectEdited("Old"));
  fs::create_directories(scratch.path() + "/Old/Images");
  model->FolderChanged(scratch.path() + "/Old");
  ASSERT_TRUE(model->DeleteDirEnabled());
  // An empty Images folder does not count as content: both levels are removed and the parent
  // becomes the shown folder.
  EXPECT_TRUE(model->DeleteDirClick());
  EXPECT_FALSE(fs::exists(scratch.path() + "/Old"));
  EXPECT_EQ(model->FolderShown(), scratch.path());
  EXPECT_FALSE(model->DeleteDirEnabled());

  fs::create_directories(scratch.path() + "/Old/Images");
  { std::ofstream(scratch.path() + "/Old/Old.qtx") << "x"; }
  model->FolderChanged(scratch.path() + "/Old");
  ASSERT_TRUE(model->DeleteDirEnabled());
  EXPECT_FALSE(model->DeleteDirClick());  // holds a project file: stays, with its Images
  EXPECT_TRUE(fs::is_directory(scratch.path() + "/Old/Images"));
  // The refused click still moves the shown folder up to the parent, whose name is not Old, so the
  // button goes off although Old remains on disk.
  EXPECT_FALSE(model->DeleteDirEnabled());
  EXPECT_EQ(model->FolderShown(), scratch.path());

  model->FolderChanged(scratch.path() + "/Untitled1");  // not the project's name
  EXPECT_FALSE(model->DeleteDirEnabled());
}

TEST_F(Settings, BackgroundColourSwitchAndGrid) {
  model->CColorGrid1Change(11);  // the grid is disabled while the switch is off
  EXPECT_EQ(doc.Background.ColourIndex, 0);
  EXPECT_FALSE(model->PanelColour());

  model->CheckBox1Click(true);
  model->CColorGrid1Change(11);
  EXPECT_EQ(model->PanelColour(), 11);
  EXPECT_EQ(model->PanelTextColour(), 12);
  // The ignored grid click reported nothing; switching on reports the stored index 0, then the
  // grid reports 11.
  EXPECT_EQ(peers.colours, (std::vector<std::optional<int>>{0, 11}));

  model->CheckBox1Click(false);
  EXPECT_FALSE(model->PanelColour());
  EXPECT_FALSE(model->PanelTextColour());
  EXPECT_EQ(peers.colours.back(), std::nullopt);
  EXPECT_EQ(doc.Background.ColourIndex, 11);  // kept for when the switch comes back on
}

TEST_F(Settings, BackgroundPictureIsWrittenAndDeletedWithItsFile) {
  RasterImage image{4, 3, std::vector<std::uint8_t>(4 * 3 * 3, 200)};
  // A result that tests true is an error: without a project folder there is nowhere to write the
  // file.
  EXPECT_TRUE(model->SetBackgroundPicture(MakePicture(image), true));  // no project folder yet
  EXPECT_FALSE(model->DeleteFonBmpEnabled());

  ASSERT_EQ(model->CreateDirClick(), CommandOutcome::Done);
  EXPECT_EQ(model->PanelCaption(), BackgroundCaption::NoBackgroundYet);
  ASSERT_FALSE(model->SetBackgroundPicture(MakePicture(image), false));  // from the clipboard
  const std::string file = BackgroundPicturePath(doc.ProjectFolder);
  EXPECT_TRUE(fs::exists(file));
  EXPECT_TRUE(model->DeleteFonBmpEnabled());
  EXPECT_FALSE(model->CheckBox6Enabled());
  EXPECT_EQ(BackgroundCaptionText(model->PanelCaption()), "");

  ASSERT_FALSE(model->SetBackgroundPicture(MakePicture(image), true));  // from a file
  EXPECT_TRUE(model->CheckBox6Enabled());
  model->CheckBox6Click(true);
  EXPECT_TRUE(doc.Background.Bind);

  model->DeleteFonBmp();
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(model->DeleteFonBmpEnabled());
  EXPECT_FALSE(model->CheckBox6Enabled());
  EXPECT_FALSE(doc.Background.Bind);
  EXPECT_EQ(BackgroundCaptionText(model->PanelCaption()), Win("Рисунка нет"));
  // The attempt without a project folder left no entry; the two accepted pictures and the deletion
  // did, in that order.
  EXPECT_EQ(peers.pictures, (std::vector<bool>{true, true, false}));
}

TEST_F(Settings, AnUnwritablePictureLeavesTheBackgroundAsItWas) {
  ASSERT_EQ(model->CreateDirClick(), CommandOutcome::Done);
  // A folder standing where the file goes cannot be replaced, whoever runs the test.
  fs::create_directories(BackgroundPicturePath(doc.ProjectFolder) + "/in-the-way");
  RasterImage image{2, 2, std::vector<std::uint8_t>(12, 9)};
  EXPECT_TRUE(model->SetBackgroundPicture(MakePicture(image), true));
  EXPECT_FALSE(model->DeleteFonBmpEnabled());
  EXPECT_FALSE(model->CheckBox6Enabled());
  EXPECT_EQ(model->PanelCaption(), BackgroundCaption::NoBackgroundYet);
  // One message and no picture notice: the other pages do not hear of a picture that failed to
  // reach the disk.
  EXPECT_EQ(peers.messages.size(), 1u);
  EXPECT_TRUE(peers.pictures.empty());
}

TEST_F(Settings, VariantsReachTheMainWindowAndStopFolderChanges) {
  ASSERT_TRUE(model->CBVariantClick(true));
  EXPECT_TRUE(controller->SaveAsVisible());
  // Untitled1 exists, so it is the variants switch, not a missing folder, that keeps the old
  // folder shown.
  model->FolderChanged(scratch.path() + "/Untitled1");
  EXPECT_EQ(model->FolderShown(), scratch.path());
  ASSERT_TRUE(model->CBVariantClick(false));
  EXPECT_EQ(peers.variants, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace kvizor::authoring
