#pragma once
// The settings window's decisions: the project name and folder, "Варианты", the page background and the
// grade bar. The widgets only show the state kept here and forward the teacher's actions; the project
// state itself (current folder, open project, proposed name) belongs to the ProjectController.

#include <optional>
#include <string>

#include "authoring/grade_panel.h"
#include "authoring/file_commands.h"
#include "document/model.h"
#include "document/picture.h"
#include "document/result.h"

namespace kvizor::authoring {

// What a change of the settings means for the other windows.
class SettingsPeers {
 public:
  virtual ~SettingsPeers() = default;
  // The page background colour for the picture editor and the background marker of the "Текст" tab's
  // colour grid: an index, or nothing when the colour switch is off (button face, no marker).
  virtual void BackgroundColourChanged(std::optional<int> index) = 0;
  // A background picture was set or dropped: the picture editor clears its overflow flag and shows or
  // hides its backdrop.
  virtual void BackgroundPictureChanged(bool present) = 0;
  // "Варианты" switched: the key-phrase selector gets or loses the index page title.
  virtual void VariantsChanged(bool on) = 0;
  virtual void ShowMessage(const std::string& textCp1251) = 0;
};

// Where the background panel's caption stands.
enum class BackgroundCaption { NoBackgroundYet, None, NoPicture };

class SettingsModel {
 public:
  SettingsModel(TestDocument& doc, ProjectController& projects, SettingsPeers& peers);

  // --- project name and folder ---
  void NameProjectClick();
  // The teacher typed in the name field. False when the name was refused (the field shows the document's
  // name again then).
  bool NameProjectEdited(const std::string& nameUtf8);
  // The folder browser moved.
  void FolderChanged(const std::string& folderUtf8);
  CommandOutcome CreateDirClick();
  // "Удалить": removes the browsed folder when it holds nothing (an empty "Images" of its own counts as
  // nothing) and steps up to its parent. True when the folder is gone.
  bool DeleteDirClick();
  // "Варианты". False when switching on was refused (the box goes back to off).
  bool CBVariantClick(bool on);

  // --- background colour ---
  void CheckBox1Click(bool on);
  void CColorGrid1Change(int index);

  // --- background picture ---
  // A picture read from a file ("Открыть", the bind switch becomes available) or taken from the clipboard
  // ("Вставить"). Its JPEG goes to the project's Images/fon.jpg first; when that cannot be written the
  // message is shown and the background stays as it was.
  Status SetBackgroundPicture(PicturePtr picture, bool fromFile);
  void DeleteFonBmp();
  void CheckBox6Click(bool on);

  // --- grade bar ---
  GradePanel& Grades() { return grades_; }
  const GradePanel& Grades() const { return grades_; }
  // Number of questions changed (tab change, navigation, load): the labels' counts follow.
  void RefreshGradeLabels() { grades_.WidthsToBoundaries(doc_.VoprMax); }
  void PlaceGradePanel() { grades_.Place(doc_.VoprMax); }
  void ResetGrades() { grades_.Reset(doc_.VoprMax); }

  // --- from the ProjectController's window calls ---
  void SetProjectFieldsLocked(bool locked);
  void SetBackgroundCommandsEnabled(bool enabled);
  // The document was reset or loaded: background and grade bar shown afresh.
  void DocumentReplaced();

  // --- what the widgets show ---
  const TestDocument& Document() const { return doc_; }
  std::string FolderShown() const { return projects_.CurrentFolder(); }
  bool FieldsLocked() const { return fieldsLocked_; }
  bool NameFieldTyped() const { return nameTyped_; }  // button-face colour
  bool CreateDirEnabled() const { return !fieldsLocked_; }
  bool DeleteDirEnabled() const { return deleteDirEnabled_; }
  bool ColourGridEnabled() const { return doc_.Background.ColourOn; }
  // Panel1's colour and its caption's colour as Palette16 indexes; nothing means the system colours.
  std::optional<int> PanelColour() const;
  std::optional<int> PanelTextColour() const;
  BackgroundCaption PanelCaption() const { return caption_; }
  bool PictureButtonsEnabled() const { return pictureCommands_; }  // "Открыть", "Вставить"
  bool DeleteFonBmpEnabled() const { return doc_.Background.PicturePresent; }
  bool CheckBox6Enabled() const { return doc_.Background.BindEnabled; }
  bool CheckBox6Checked() const { return doc_.Background.Bind; }
  const PicturePtr& BackgroundPicture() const { return doc_.Background.Picture; }

 private:
  void DirectoryChange();

  TestDocument& doc_;
  ProjectController& projects_;
  SettingsPeers& peers_;
  GradePanel grades_;
  bool fieldsLocked_ = false;
  bool nameTyped_ = false;
  bool deleteDirEnabled_ = false;
  bool pictureCommands_ = false;
  BackgroundCaption caption_ = BackgroundCaption::NoBackgroundYet;
};

// The caption texts (Windows-1251).
const std::string& BackgroundCaptionText(BackgroundCaption caption);

// The last part of a folder path (after its last "/").
std::string LastPathPart(const std::string& folderUtf8);
// The folder a folder stands in; the folder itself when it has none.
std::string ParentOf(const std::string& folderUtf8);

}  // namespace kvizor::authoring
