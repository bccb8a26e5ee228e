/*
 * Keeps the state of the settings window and carries the teacher's actions to the document, the
 * project controller and the other windows. Name and folder changes go through DirectoryChange,
 * which decides anew whether the browsed folder may be deleted and then has a project name
 * proposed. Background actions change the document and then tell the peers; a new picture reaches
 * the disk before the document takes it. The controller's calls lock the fields and switch the
 * picture commands, and a replaced document has its caption and grade bar worked out again.
 */
#include "authoring/settings_model.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "document/cp1251.h"
#include "document/file_io.h"
#include "document/jpeg.h"
#include "document/project_folder.h"
#include "document/summary_text.h"

namespace kvizor::authoring {
namespace {

// A folder counts as empty when it holds nothing, or nothing but an empty "Images" folder: that is what
// "Создать" leaves behind, and the teacher sees no difference between the two.
bool RemoveEmptyFolder(const std::string& folderUtf8) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path folder(folderUtf8);
  const fs::path images = folder / kImagesFolderName;
  if (fs::is_directory(images, ec) && fs::is_empty(images, ec)) {
    bool onlyImages = true;
    for (const auto& entry : fs::directory_iterator(folder, ec))
      if (entry.path().filename() != kImagesFolderName) onlyImages = false;
    // "Images" goes first, since a folder still holding it could not be removed. A listing that
    // failed leaves `ec` set, and then nothing is taken out.
    if (!ec && onlyImages) fs::remove(images, ec);
  }
  ec.clear();
  return fs::remove(folder, ec) && !ec;  // removes nothing but an empty folder
}

}  // namespace

std::string ParentOf(const std::string& folderUtf8) {
  std::string parent = SplitPath(folderUtf8).first;
  // A path without a parent part returns itself, so the caller is never handed an empty folder.
  return parent.empty() ? folderUtf8 : parent;
}

const std::string& BackgroundCaptionText(BackgroundCaption caption) {
  static const std::string noneYet = Win("Фонового рисунка нет");
  // The texts are statics because the function returns references to them; this one is the empty
  // caption shown while a picture is present.
  static const std::string none;
  static const std::string noPicture = Win("Рисунка нет");
  switch (caption) {
    case BackgroundCaption::NoBackgroundYet: return noneYet;
    case BackgroundCaption::None: return none;
    case BackgroundCaption::NoPicture: break;
  }
  return noPicture;
}

std::string LastPathPart(const std::string& folderUtf8) {
  // Trailing separators would make the last part empty, so they are dropped first: "/home/tests/"
  // gives "tests". The size check keeps a bare "/" from being emptied.
  std::string folder = folderUtf8;
  while (folder.size() > 1 && folder.back() == kPathSeparator) folder.pop_back();
  return SplitPath(folder).second;
}

SettingsModel::SettingsModel(TestDocument& doc, ProjectController& projects, SettingsPeers& peers)
    : doc_(doc), projects_(projects), peers_(peers), grades_(doc.Grades) {
  grades_.Place(doc_.VoprMax);
}

// --- project name and folder -----------------------------------------------------------------------------

void SettingsModel::NameProjectClick() {
  if (fieldsLocked_) return;
  nameTyped_ = true;
  projects_.NameFieldClicked();
}

bool SettingsModel::NameProjectEdited(const std::string& nameUtf8) {
  // While the fields are locked the controller is not asked at all. A refused name leaves both the
  // typed mark and the delete button as they were.
  if (fieldsLocked_ || !projects_.NameFieldEdited(nameUtf8)) return false;
  nameTyped_ = true;
  DirectoryChange();
  return true;
}

void SettingsModel::FolderChanged(const std::string& folderUtf8) {
  // For a test loaded from a file or one with variants, browsing changes neither the current
  // folder nor the name.
  if (fieldsLocked_ || doc_.LoadedFromFile || doc_.CBVariant) return;
  projects_.FolderBrowserChanged(folderUtf8);
  DirectoryChange();
}

// Deleting is offered when the browsed folder's last part equals the project name, compared as
// UTF-8 although the document keeps the name in Windows-1251. The comparison uses the name as it
// stands before a new one is proposed.
void SettingsModel::DirectoryChange() {
  if (doc_.LoadedFromFile || doc_.CBVariant) return;
  // Only a folder that is not the open project's can go: removing the project's own folder would leave
  // the next save without a place to write.
  deleteDirEnabled_ = !projects_.ProjectOpen() && !doc_.NameProject.empty() &&
                      LastPathPart(projects_.CurrentFolder()) == Cp1251ToUtf8(doc_.NameProject);
  projects_.ProposeProjectName();
}

CommandOutcome SettingsModel::CreateDirClick() {
  // Locked fields block creation except for a test that was loaded from a file.
  if (fieldsLocked_ && !doc_.LoadedFromFile) return CommandOutcome::Unavailable;
  const CommandOutcome outcome = projects_.CreateProject();
  // The folder now belongs to the open project and must no longer be offered for deletion.
  if (outcome == CommandOutcome::Done) deleteDirEnabled_ = false;
  return outcome;
}

bool SettingsModel::DeleteDirClick() {
  if (!deleteDirEnabled_) return false;
  // Copied first, because the call to FolderBrowserChanged below moves the current folder away
  // from it.
  const std::string folder = projects_.CurrentFolder();
  deleteDirEnabled_ = false;
  doc_.Background.Bind = false;
  doc_.Background.BindEnabled = false;
  const bool removed = RemoveEmptyFolder(folder);
  // Steps up even when the folder could not be removed; the return value tells the two cases
  // apart.
  projects_.FolderBrowserChanged(ParentOf(folder));
  projects_.ProposeProjectName();
  return removed;
}

bool SettingsModel::CBVariantClick(bool on) {
  // The peers hear of the switch after the controller has accepted it, so a refusal changes
  // nothing in the other windows.
  if (!projects_.SetVariants(on)) return false;
  peers_.VariantsChanged(on);
  return true;
}

// --- background colour -----------------------------------------------------------------------------------

void SettingsModel::CheckBox1Click(bool on) {
  doc_.Background.ColourOn = on;
  // Switching off sends no index but leaves ColourIndex in the document, so switching on again
  // brings the same colour back.
  peers_.BackgroundColourChanged(on ? std::optional<int>(doc_.Background.ColourIndex) : std::nullopt);
}

void SettingsModel::CColorGrid1Change(int index) {
  // Valid indexes run from 0 to kPaletteSize - 1; anything else, or a click while the colour is
  // off, is ignored.
  if (!doc_.Background.ColourOn || index < 0 || index >= kPaletteSize) return;
  doc_.Background.ColourIndex = index;
  peers_.BackgroundColourChanged(index);
}

std::optional<int> SettingsModel::PanelColour() const {
  if (!doc_.Background.ColourOn) return std::nullopt;
  return doc_.Background.ColourIndex;
}

std::optional<int> SettingsModel::PanelTextColour() const {
  if (!doc_.Background.ColourOn) return std::nullopt;
  return ContrastColorIndex(doc_.Background.ColourIndex);
}

// --- background picture ----------------------------------------------------------------------------------

Status SettingsModel::SetBackgroundPicture(PicturePtr picture, bool fromFile) {
  if (!picture || picture->pixels.empty()) return Failure{"", "no picture"};
  if (doc_.ProjectFolder.empty()) return Failure{"", "no project folder"};
  // Encoding comes before any work on the disk, so a picture that cannot be encoded leaves the old
  // file in place.
  auto bytes = JpegBytesOf(*picture);
  if (!bytes) {
    peers_.ShowMessage(Win("Извините, рисунок не удалось сохранить: ") + bytes.error().reason);
    return Failure{BackgroundPicturePath(doc_.ProjectFolder), bytes.error().reason};
  }
  // The folder may have been made before "Images" existed in it, or the teacher may have removed it.
  MakeDirectory(JoinPath(doc_.ProjectFolder, kImagesFolderName));
  const std::string path = BackgroundPicturePath(doc_.ProjectFolder);
  // The document is changed only below this point, so a failed write keeps the previous
  // background.
  if (Status failed = WriteFileAtomically(path, bytes.value())) {
    peers_.ShowMessage(WriteFailureMessage(*failed));
    return failed;
  }
  // Kept with the bytes just written, so that a later copy of the file needs no fresh encoding.
  doc_.Background.Picture =
      picture->sourceJpeg.empty() ? MakePictureFromJpeg(picture->pixels, bytes.value()) : picture;
  doc_.Background.PicturePresent = true;
  // A picture from the clipboard leaves the bind switch as it was.
  if (fromFile) doc_.Background.BindEnabled = true;
  caption_ = BackgroundCaption::None;
  peers_.BackgroundPictureChanged(true);
  return std::nullopt;
}

void SettingsModel::DeleteFonBmp() {
  if (!doc_.Background.PicturePresent) return;
  // The document and the windows drop the picture first; if the file then cannot be removed, the
  // teacher gets a message but the background stays dropped.
  doc_.Background.PicturePresent = false;
  doc_.Background.Picture.reset();
  doc_.Background.Bind = false;
  doc_.Background.BindEnabled = false;
  caption_ = BackgroundCaption::NoPicture;
  peers_.BackgroundPictureChanged(false);
  if (!doc_.ProjectFolder.empty())
    if (Status failed = RemoveFileIfExists(BackgroundPicturePath(doc_.ProjectFolder)))
      peers_.ShowMessage(Win("Извините, не удалось удалить файл ") +
                         Utf8ToCp1251(failed->path).value_or(Win("фона")));
}

void SettingsModel::CheckBox6Click(bool on) {
  if (!doc_.Background.BindEnabled) return;
  doc_.Background.Bind = on;
}

// --- from the ProjectController ----------------------------------------------------------------------------

void SettingsModel::SetProjectFieldsLocked(bool locked) {
  fieldsLocked_ = locked;
  // Unlocking does not bring the delete button back; that waits for the next DirectoryChange.
  if (locked) deleteDirEnabled_ = false;
}

void SettingsModel::SetBackgroundCommandsEnabled(bool enabled) { pictureCommands_ = enabled; }

void SettingsModel::DocumentReplaced() {
  // NoBackgroundYet is just the starting caption: once a document has been replaced, a missing
  // picture reads as NoPicture.
  caption_ = doc_.Background.PicturePresent ? BackgroundCaption::None : BackgroundCaption::NoPicture;
  grades_.Place(doc_.VoprMax);
}

}  // namespace kvizor::authoring
