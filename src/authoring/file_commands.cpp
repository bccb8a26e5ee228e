/*
 * Runs the project's file commands: creating, opening, saving, generating and leaving.
 * ProjectController keeps the document, the script texts and the windows in step, mainly through
 * projectOpen_, currentFolder_ and the document's ProjectFolder. Project saves end in SaveTo,
 * which puts the whole set of files under a SaveGuard and then keeps or restores it. A failed save
 * leaves its message in failedSave_, and Rescue offers another folder until a save works or no
 * usable path is chosen. New, Open and closing pass through AskAndSave when a project is open, and
 * go on only when it returns Done.
 */
#include "authoring/file_commands.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "authoring/web_server_folder.h"
#include "authoring/entered_text.h"
#include "document/cp1251.h"
#include "document/file_io.h"
#include "document/project_folder.h"

namespace kvizor::authoring {
namespace {

// The reasons a teacher meets (a full stick, a write-protected folder, a folder removed meanwhile) in the
// program's language, known by their errno; anything rarer is shown as the system words it.
std::string ReasonText(const Failure& failure) {
  struct Known {
    int code;
    const char* text;
  };
  static const Known known[] = {
      {ENOSPC, "на диске нет места"},
      {EDQUOT, "исчерпана квота диска"},
      {EACCES, "нет прав на запись"},
      {EPERM, "нет прав на запись"},
      {EROFS, "диск защищён от записи"},
      {ENOENT, "папка не найдена"},
      {ENOTDIR, "папка не найдена"},
      {EISDIR, "на месте файла стоит папка"},
      {EIO, "ошибка чтения или записи диска"},
      {ELOOP, "на месте папки или файла стоит ссылка"},
  };
  // A code of 0 carries no errno, so the table is skipped and the failure's own wording is used,
  // as it is for a code the table lacks.
  if (failure.code != 0)
    for (const Known& k : known)
      if (failure.code == k.code) return Win(k.text);
  return Utf8ToCp1251Lossy(failure.reason);
}

std::string AbsoluteFolder(const std::string& folder) {
  std::error_code ec;
  std::filesystem::path p = folder.empty() ? std::filesystem::current_path(ec) : std::filesystem::absolute(folder, ec);
  // Normalising works on the text alone, so "/a/b/../c/" becomes "/a/c/" and the loop below cuts
  // it to "/a/c". The size test there keeps a lone root separator. If the lookup above fails, the
  // path is empty and so is the result.
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == kPathSeparator) s.pop_back();
  return s;
}

std::string FolderOf(const std::string& path) { return SplitPath(path).first; }
std::string FileNameOf(const std::string& path) { return SplitPath(path).second; }

bool IsAbsolute(const std::string& path) { return !path.empty() && path[0] == kPathSeparator; }

// A path from a dialog or the command line; a relative one is taken from `folder`, never from the
// process's working folder.
std::string Resolve(const std::string& folder, const std::string& path) {
  return IsAbsolute(path) ? path : JoinPath(folder, path);
}

// Lets the loader's messages reach the teacher through the same dialogs as the commands. It holds
// only a reference, so it must not outlive the dialogs; OpenProject makes one on the stack for a
// single load.
class WindowReporter : public LoadReporter {
 public:
  explicit WindowReporter(Dialogs& windows) : windows_(windows) {}
  void Message(const std::string& text) override { windows_.ShowMessage(text); }

 private:
  Dialogs& windows_;
};

// Compares field by field, as SameGrades does. A field added to either type must be added here
// too, or a change to it will not count as typed content in DocumentHasTypedContent.
bool SamePhrases(const KeyPhrases& a, const KeyPhrases& b) {
  return a.Zagolovok == b.Zagolovok && a.ZagolovokTime == b.ZagolovokTime && a.ZagolovokError == b.ZagolovokError &&
         a.ZagolovokTrue == b.ZagolovokTrue && a.ZagolovokIndexFile == b.ZagolovokIndexFile;
}

bool SameGrades(const GradeScale& a, const GradeScale& b) {
  return a.Texts == b.Texts && a.P12 == b.P12 && a.P23 == b.P23 && a.P34 == b.P34 && a.P45 == b.P45;
}

}  // namespace

// Here and in the similar functions below, the text is converted once, on the first call, and the
// returned reference stays valid until the program's statics are destroyed.
const std::string& SaveQuestionTitle() {
  static const std::string text = Win("Подтвердите сохранение");
  return text;
}
const std::string& SaveQuestionText() {
  static const std::string text = Win("Сохранить работу?");
  return text;
}
const std::string& SaveDialogFilter() {
  static const std::string text = Win("файлы *.QTX|*.QTX");
  return text;
}
const std::string& DiscardQuestionTitle() {
  static const std::string text = Win("Подтвердите открытие");
  return text;
}
const std::string& DiscardQuestionText() {
  static const std::string text = Win("Извините, набранный тест не сохранён и будет потерян. Открыть файл?");
  return text;
}

// Chooses what closing a question without a button means. Cancel wins where it is offered; a box
// whose "no" would discard work gives no answer at all, so the teacher has to choose; otherwise it
// counts as No.
std::optional<Answer> EscapeAnswer(const QuestionBox& question) {
  if (question.withCancel) return Answer::Cancel;
  if (question.noDiscardsWork) return std::nullopt;
  return Answer::No;
}

std::string CaptionOf(const std::string& nameCp1251) { return "KVIZOR - " + nameCp1251; }

// Names the file the failure itself reports, whereas SaveFailureMessage names the project file the
// teacher was saving, whichever file of the set failed.
std::string WriteFailureMessage(const Failure& failure) {
  return Win("Извините, не удалось записать файл ") + Utf8ToCp1251Lossy(failure.path) + " (" +
         ReasonText(failure) + Win("). Работа не сохранена, проект остался открытым.");
}

std::string SaveFailureMessage(const std::string& projectFileUtf8, const Failure& failure) {
  return Win("Извините, не удалось сохранить проект в файл ") + Utf8ToCp1251Lossy(projectFileUtf8) + " (" +
         ReasonText(failure) + Win("). Работа не сохранена, проект остался открытым.");
}

const std::string& AnotherFolderQuestion() {
  static const std::string text = Win("Сохранить проект в другую папку?");
  return text;
}

std::string ExistingProjectQuestion(const std::string& nameCp1251) {
  return Win("Проект «") + nameCp1251 + Win("» уже есть в этой папке. Открыть его?");
}

// Decides whether replacing the document needs a question first. One non-empty line or one picture
// is enough; failing that, the phrases, grades and background are compared with their defaults, so
// changed settings count even when no question has been written.
bool DocumentHasTypedContent(const TestDocument& doc) {
  for (const Question& q : doc.Questions)
    for (const TestLine& line : q.Lines) {
      if (!line.Text.empty()) return true;
      // A filled slot need not hold a picture, so each entry is asked rather than the list merely
      // tested for being empty.
      for (const SlotList::Entry& e : line.Pictures.Filled())
        if (e.slot.HasPicture()) return true;
    }
  const PageBackground fresh;
  return !SamePhrases(doc.Phrases, DefaultKeyPhrases()) || !SameGrades(doc.Grades, DefaultGradeScale()) ||
         doc.Background.ColourOn != fresh.ColourOn || doc.Background.PicturePresent != fresh.PicturePresent;
}

std::string PagePathOf(const std::string& pathUtf8) {
  // The extension is looked for in the file name only; a path written with "\" is accepted too.
  const std::string name = SplitPath(pathUtf8).second;
  const auto dot = name.rfind('.');
  if (dot == std::string::npos) return pathUtf8 + kPageExtension;
  // For "/w/my.dir/Test.abc" the name has 8 characters and its dot is at 4, so the last 4
  // characters are dropped and the page extension follows "/w/my.dir/Test". The dot in the
  // folder's name plays no part.
  return pathUtf8.substr(0, pathUtf8.size() - (name.size() - dot)) + kPageExtension;
}

// ---------------------------------------------------------------------------------------------------------

ProjectController::ProjectController(TestDocument& doc, ScriptTexts& texts, const FontCatalog& fonts,
                                     GenerationPort& port, FileCommandWindows windows, std::string startFolderUtf8)
    : doc_(doc),
      texts_(texts),
      fonts_(fonts),
      port_(port),
      windows_(windows),
      currentFolder_(AbsoluteFolder(startFolderUtf8)) {
  saveAsVisible_ = doc_.CBVariant;
}

// The first calls to the windows are made here, not in the constructor, so they have to be ready
// to show values by the time this runs.
void ProjectController::Start() {
  windows_.settings.ShowCurrentFolder(currentFolder_);
  ShowSaveCommands(projectOpen_, saveAsVisible_);
  ProposeProjectName();
}

// Remembers the "save as" state as well as showing it, so that CloseProject can hide the save
// command and leave the other as it was.
void ProjectController::ShowSaveCommands(bool save, bool saveAs) {
  saveAsVisible_ = saveAs;
  windows_.main.SetSaveCommandsVisible(save, saveAs);
}

void ProjectController::SetCaptionToName() {
  caption_ = CaptionOf(doc_.NameProject);
  windows_.main.SetCaption(caption_);
}

ProgressFn ProjectController::Progress() {
  // The callback captures this controller, so it must not be kept longer than the controller
  // lives.
  return [this](int position, int maximum) { windows_.main.Progress(position, maximum); };
}

// The document holds the name in Windows-1251 while paths are UTF-8, hence the conversion.
std::string ProjectController::ProjectPagePath() const {
  return JoinPath(doc_.ProjectFolder, Cp1251ToUtf8(doc_.NameProject)) + kPageExtension;
}

std::string ProjectController::DialogFolder() const {
  return doc_.ProjectFolder.empty() ? currentFolder_ : doc_.ProjectFolder;
}

// --- settings window ---------------------------------------------------------------------------------------

void ProjectController::ProposeProjectName() {
  // A proposal must not overwrite the teacher's own name, so it stops once the name field has been
  // clicked or edited. It is also held back while BindEnabled is set.
  if (doc_.Background.BindEnabled || nameTyped_) return;
  doc_.NameProject = DefaultProjectName(currentFolder_);
  windows_.settings.ShowProjectName(doc_.NameProject);
  SetCaptionToName();
}

void ProjectController::FolderBrowserChanged(const std::string& folderUtf8) {
  // Browsing moves the current folder only while the document is still unattached: an open or
  // loaded project, or one with variants, keeps the folder it has.
  if (projectOpen_ || doc_.LoadedFromFile || doc_.CBVariant) return;
  currentFolder_ = AbsoluteFolder(folderUtf8);
  ProposeProjectName();
}

// A click alone counts as typing, so a later change of folder no longer replaces the name while
// the teacher is about to edit it.
void ProjectController::NameFieldClicked() { nameTyped_ = true; }

bool ProjectController::NameFieldEdited(const std::string& nameUtf8) {
  if (projectOpen_) return false;  // the field is locked for the project's life
  const EnteredText name = CheckEnteredText(nameUtf8);
  // A refused edit returns before anything is stored, so both the document's name and nameTyped_
  // stay as they were; false tells the caller that the edit was not taken.
  if (!name.core) {
    windows_.dialogs.ShowMessage(CharacterRefusedMessage(name.refused));
    return false;
  }
  nameTyped_ = true;
  doc_.NameProject = *name.core;
  return true;
}

bool ProjectController::SetVariants(bool on) {
  if (on) {
    // Only the two problems that arise from variants block the switch. Others, found at this
    // point, are left for CreateProject, which refuses any problem the name has. Switching
    // variants off needs no check.
    const NameProblem problem = CheckProjectName(doc_.NameProject, true);
    if (problem == NameProblem::PointWithVariants || problem == NameProblem::DigitFirstWithVariants) {
      windows_.dialogs.ShowMessage(NameProblemMessage(problem));
      return false;
    }
  }
  doc_.CBVariant = on;
  ShowSaveCommands(projectOpen_, on);
  return true;
}

CommandOutcome ProjectController::CreateProject() {
  // A loaded document already has its folder, so nothing is created: the project is entered again
  // and the windows are brought up to date.
  if (doc_.LoadedFromFile) {
    EnterProjectFolder(true);
    return CommandOutcome::Done;
  }
  if (projectOpen_) return CommandOutcome::Unavailable;
  if (NameProblem problem = CheckProjectName(doc_.NameProject, doc_.CBVariant); problem != NameProblem::None) {
    windows_.dialogs.ShowMessage(NameProblemMessage(problem));
    return CommandOutcome::Refused;
  }
  // The same name again in the same folder is the old test, not a new one: its files must not be replaced.
  const std::string nameUtf8 = Cp1251ToUtf8(doc_.NameProject);
  // A project sits in a folder of its own name, so "Test" under "/w" is looked for as
  // "/w/Test/Test" plus the project extension.
  const std::string existing = JoinPath(JoinPath(currentFolder_, nameUtf8), nameUtf8) + kProjectFileExtension;
  if (FileExists(existing)) {
    if (windows_.dialogs.Ask(QuestionBox{DiscardQuestionTitle(), ExistingProjectQuestion(doc_.NameProject), false}) !=
        Answer::Yes)
      return CommandOutcome::Refused;
    // Opening the existing project replaces the document, so a second question follows, but only
    // when there is typed work to lose. Anything but Yes to either question leaves everything as
    // it was.
    if (DocumentHasTypedContent(doc_) &&
        windows_.dialogs.Ask(QuestionBox{DiscardQuestionTitle(), DiscardQuestionText(), false}) != Answer::Yes)
      return CommandOutcome::Refused;
    return OpenProject(existing) ? CommandOutcome::Done : CommandOutcome::Failed;
  }
  doc_.ProjectFolder = CreateProjectFolder(currentFolder_, doc_.NameProject);
  EnterProjectFolder(false);
  return CommandOutcome::Done;
}

void ProjectController::EnterProjectFolder(bool showName) {
  // Makes the project's folder the current one, so from here on the dialogs and relative paths
  // start inside it. ProjectFolder must already be set, by the load or by CreateProject.
  currentFolder_ = doc_.ProjectFolder;
  projectOpen_ = true;
  windows_.pictures.SetPictureCommandsEnabled(true);
  windows_.settings.SetBackgroundCommandsEnabled(true);
  windows_.settings.ShowCurrentFolder(currentFolder_);
  if (showName) windows_.settings.ShowProjectName(doc_.NameProject);
  windows_.settings.SetProjectFieldsLocked(true);
  SetCaptionToName();
  ShowSaveCommands(true, doc_.CBVariant);
  if (projectFolderListener_) projectFolderListener_(doc_.ProjectFolder);
}

// Leaves currentFolder_ alone, so once ProjectFolder is empty DialogFolder still has a place to
// start from.
void ProjectController::CloseProject() {
  projectOpen_ = false;
  // A document that no longer belongs to a folder must not write pictures into the folder it came from.
  doc_.ProjectFolder.clear();
  ShowSaveCommands(false, saveAsVisible_);
}

// New and Open hand this controller to ResetDocument as the listener, and OpenProject calls this
// itself after a failed load. It unlocks the fields and disables the commands that need a project
// folder, undoing what EnterProjectFolder set.
void ProjectController::OnDocumentReset(TestDocument&) {
  windows_.settings.SetProjectFieldsLocked(false);
  windows_.pictures.SetPictureCommandsEnabled(false);
  windows_.settings.SetBackgroundCommandsEnabled(false);
  ProposeProjectName();
  windows_.main.DocumentReplaced();
  windows_.script.ScriptTextsChanged();
}

// --- saving ----------------------------------------------------------------------------------------------

CommandOutcome ProjectController::SaveTo(const std::string& baseUtf8) {
  // The bar is empty again once the run is over, whichever way it ends.
  struct ProgressDone {
    ProjectMainWindow& main;
    ~ProgressDone() { main.Progress(0, 100); }
  } progressDone{windows_.main};
  const std::string projectFile = baseUtf8 + kProjectFileExtension;
  // Leaves the message for Rescue instead of showing it here, so that the teacher sees the reason
  // and the offer of another folder together.
  auto fail = [&](const Failure& failure) {
    failedSave_ = SaveFailureMessage(projectFile, failure);
    return CommandOutcome::Failed;
  };
  // Every file the save will replace is named to the guard before the first write; with variants
  // that includes the index page, which lies beside the test's own page.
  std::vector<std::string> files = {baseUtf8 + kPageExtension, projectFile};
  if (doc_.CBVariant) files.push_back(JoinPath(FolderOf(baseUtf8), kIndexPageName));
  auto guard = SaveGuard::Begin(doc_.ProjectFolder, FileNameOf(baseUtf8), files);
  // The two result types read in opposite ways: the guard's result is true on success, while a
  // Status is true when it holds a failure. So "if (!failed)" below means that the steps so far
  // have worked.
  if (!guard) return fail(guard.error());
  if (!guard.value()->RecoveryNote().empty()) windows_.dialogs.ShowMessage(guard.value()->RecoveryNote());
  std::vector<std::string> removals;
  Status failed = port_.RunGenerationForSave(doc_, texts_, Progress(), removals);
  if (!failed) failed = WriteProjectFiles(baseUtf8, doc_, texts_, port_);
  if (!failed && webServerPages_) failed = PrepareFolderForWebServer(baseUtf8 + kPageExtension, *webServerPages_);
  // Announced before the outcome is examined, because the generation run was given texts_ and may
  // have changed them even if a later step failed.
  windows_.script.ScriptTextsChanged();
  if (failed) {
    guard.value()->Restore();
    return fail(*failed);
  }
  // Pictures the test no longer uses are removed only after every write has succeeded; until then
  // a failure leads to Restore, and the old files still need them. Keep comes last, and if it
  // fails the save is undone like any other.
  guard.value()->RemovePictures(removals);
  if (Status kept = guard.value()->Keep()) {
    guard.value()->Restore();
    return fail(*kept);
  }
  RelocateUndecodedPictures(doc_, doc_.ProjectFolder);
  return CommandOutcome::Done;
}

// Tries again for as long as a save fails with a message waiting. It calls SaveAsChosen rather
// than SaveAs, which would start a second Rescue inside this one. A Failed outcome with no
// message, such as a failed open, has nothing to offer and passes straight through.
CommandOutcome ProjectController::Rescue(CommandOutcome outcome) {
  while (outcome == CommandOutcome::Failed && !failedSave_.empty()) {
    const std::string message = std::move(failedSave_);
    // A moved-from string has no guaranteed content, so it is cleared explicitly; the loop's test
    // depends on it being empty unless the next try fails too.
    failedSave_.clear();
    if (!windows_.dialogs.OfferAnotherFolder(message)) return CommandOutcome::Failed;
    outcome = SaveAsChosen(true);
    // A dialog closed without a choice leaves the work where it was: still not saved.
    if (outcome == CommandOutcome::Cancelled || outcome == CommandOutcome::Refused) return CommandOutcome::Failed;
  }
  return outcome;
}

CommandOutcome ProjectController::SaveUnderName() {
  if (!projectOpen_) return CommandOutcome::Unavailable;
  // Goes to SaveAsChosen and not SaveAs, since the caller, SaveUnderProjectName, already wraps the
  // result in Rescue.
  if (doc_.NameProject.empty()) return SaveAsChosen(false);
  // A project already on disk under a name that variants cannot take (made before the rule, or by hand)
  // would write pictures that clash with another test's in the same folder.
  if (doc_.CBVariant) {
    const NameProblem problem = CheckProjectName(doc_.NameProject, true);
    if (problem == NameProblem::PointWithVariants || problem == NameProblem::DigitFirstWithVariants) {
      windows_.dialogs.ShowMessage(NameProblemMessage(problem));
      return CommandOutcome::Refused;
    }
  }
  CommitCurrentQuestion(doc_);
  return SaveTo(JoinPath(doc_.ProjectFolder, Cp1251ToUtf8(doc_.NameProject)));
}

CommandOutcome ProjectController::SaveUnderProjectName() { return Rescue(SaveUnderName()); }

void ProjectController::PreviewIfScriptTab(const std::string& pagePathUtf8) {
  if (windows_.main.ScriptTabActive()) windows_.main.ShowPreview(pagePathUtf8);
}

CommandOutcome ProjectController::Save() {
  if (!projectOpen_) return CommandOutcome::Unavailable;
  // A new project with variants gets its first test name from the teacher.
  if ((doc_.CBVariant && FolderHasNoPage(doc_.ProjectFolder)) || doc_.NameProject.empty()) return SaveAs();
  const CommandOutcome outcome = SaveUnderProjectName();
  if (outcome == CommandOutcome::Done) PreviewIfScriptTab(ProjectPagePath());
  return outcome;
}

CommandOutcome ProjectController::SaveAs() { return Rescue(SaveAsChosen(false)); }

// With moveProject the project's folder changes to the chosen one, which Rescue needs when the old
// folder cannot be written. Without it only the base path changes and ProjectFolder stays. The
// document's name and both folders are put back if the save does not end in Done.
CommandOutcome ProjectController::SaveAsChosen(bool moveProject) {
  const std::string start = DialogFolder();
  auto chosen = windows_.dialogs.ChooseSavePath(start, SaveDialogFilter());
  if (!chosen || chosen->empty()) return CommandOutcome::Cancelled;
  const std::string path = Resolve(start, *chosen);
  std::string name = FileNameOf(path);
  // Only the extension the dialog adds is dropped; "Test2.QTX" stays a name of its own.
  const std::string ext = kProjectFileExtension;
  // The comparison is case-sensitive and needs the whole extension at the end; the size test keeps
  // the subtraction from wrapping for shorter names.
  if (name.size() >= ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0)
    name.erase(name.size() - ext.size());
  const std::string base = JoinPath(FolderOf(path), name);
  if (NameProblem problem = CheckTypedProjectName(name, doc_.CBVariant); problem != NameProblem::None) {
    windows_.dialogs.ShowMessage(NameProblemMessage(problem));
    return CommandOutcome::Refused;
  }
  CommitCurrentQuestion(doc_);
  // The pictures and the background go with the test into the folder that can take it.
  const std::string previousFolder = doc_.ProjectFolder;
  const std::string previousCurrent = currentFolder_;
  // Moving comes before the save because SaveTo opens its guard on doc_.ProjectFolder, which must
  // by then be the new folder.
  if (moveProject && FolderOf(path) != doc_.ProjectFolder) {
    if (Status moved = MoveProjectTo(FolderOf(path))) {
      doc_.ProjectFolder = previousFolder;
      currentFolder_ = previousCurrent;
      failedSave_ = SaveFailureMessage(base + kProjectFileExtension, *moved);
      return CommandOutcome::Failed;
    }
  }
  // The run already uses the new name: with variants it ends every picture stem, and the pictures of the
  // test saved under the old name must not be overwritten by this one's.
  const std::string previousName = doc_.NameProject;
  doc_.NameProject = *Utf8ToCp1251(name);
  const CommandOutcome outcome = SaveTo(base);
  if (outcome != CommandOutcome::Done) {
    doc_.NameProject = previousName;
    doc_.ProjectFolder = previousFolder;
    currentFolder_ = previousCurrent;
    return outcome;
  }
  // Reached only after a successful save, so the remembered page, the caption and the name field
  // never show a name that was rolled back.
  rememberedPagePath_ = base + kPageExtension;
  if (doc_.ProjectFolder != previousFolder) windows_.settings.ShowCurrentFolder(currentFolder_);
  windows_.settings.ShowProjectName(doc_.NameProject);
  SetCaptionToName();
  PreviewIfScriptTab(base + kPageExtension);
  return CommandOutcome::Done;
}

// For a project with a folder and a name, generating is a full save, after which the page is
// previewed whichever tab is active; Save previews only on the script tab.
CommandOutcome ProjectController::Generate() {
  if (doc_.CBVariant && FolderHasNoPage(doc_.ProjectFolder)) return SaveAs();
  if (!projectOpen_) {
    // Never saved: the texts are brought up to date for the script window and nothing is written.
    CommitCurrentQuestion(doc_);
    Status failed = port_.RunGeneration(doc_, texts_, Progress());
    windows_.main.Progress(0, 100);
    windows_.script.ScriptTextsChanged();
    if (failed) {
      windows_.dialogs.ShowMessage(WriteFailureMessage(*failed));
      return CommandOutcome::Failed;
    }
    return CommandOutcome::Done;
  }
  if (doc_.NameProject.empty()) return SaveAs();
  const CommandOutcome outcome = SaveUnderProjectName();
  if (outcome == CommandOutcome::Done) windows_.main.ShowPreview(ProjectPagePath());
  return outcome;
}

// --- leaving a project -----------------------------------------------------------------------------------

CommandOutcome ProjectController::AskAndSave(bool withCancel) {
  if (!projectOpen_) return CommandOutcome::Done;
  switch (windows_.dialogs.Ask(QuestionBox{SaveQuestionTitle(), SaveQuestionText(), withCancel, true})) {
    case Answer::Yes: return SaveUnderProjectName();
    case Answer::No: return CommandOutcome::Done;
    // Where Cancel is not offered, an answer of Cancel is taken as No, and the caller goes on
    // without saving.
    case Answer::Cancel: return withCancel ? CommandOutcome::Cancelled : CommandOutcome::Done;
  }
  return CommandOutcome::Cancelled;
}

CommandOutcome ProjectController::New() {
  if (CommandOutcome asked = AskAndSave(true); asked != CommandOutcome::Done) return asked;
  // The reset comes before CloseProject, and the final call is needed because CloseProject hides
  // only the save command and keeps the "save as" state.
  ResetDocument(doc_, &texts_, this);
  CloseProject();
  ShowSaveCommands(false, false);
  windows_.server.ResetServerPanel();
  return CommandOutcome::Done;
}

// An open project is asked about and reset before the dialog appears, so closing the dialog
// without a choice leaves an empty document, not the old project.
CommandOutcome ProjectController::Open() {
  const bool wasOpen = projectOpen_;
  if (wasOpen) {
    if (CommandOutcome asked = AskAndSave(true); asked != CommandOutcome::Done) return asked;
    ResetDocument(doc_, &texts_, this);
    // The reset document belongs to no folder any more: offering "Сохранить" now would write an empty
    // test over the project just left.
    CloseProject();
    ShowSaveCommands(false, false);
  }
  auto choice = windows_.dialogs.ChooseOpenPath(currentFolder_, OpenDialogFilter(), OpenEntry::ProjectFile);
  if (!choice || choice->path.empty()) return CommandOutcome::Cancelled;
  const std::string path = Resolve(currentFolder_, choice->path);
  // Choosing a page loads nothing: only its path is remembered, and the document stays as it is.
  if (choice->entry == OpenEntry::HtmlPage) {
    rememberedPagePath_ = PagePathOf(path);
    return CommandOutcome::Done;
  }
  // An open project has already been asked about above. This covers work typed without ever
  // creating a project, and it waits until a file has really been chosen.
  if (!wasOpen && DocumentHasTypedContent(doc_) &&
      windows_.dialogs.Ask(QuestionBox{DiscardQuestionTitle(), DiscardQuestionText(), false}) != Answer::Yes)
    return CommandOutcome::Cancelled;
  return OpenProject(path) ? CommandOutcome::Done : CommandOutcome::Failed;
}

bool ProjectController::OpenProject(const std::string& pathUtf8) {
  const std::string path = Resolve(currentFolder_, pathUtf8);
  WindowReporter reporter(windows_.dialogs);
  LoadOptions options;
  options.progress = Progress();
  lastOpenFailure_ = LoadProjectFile(path, doc_, fonts_, reporter, &texts_, options);
  const bool loaded = lastOpenFailure_.ok();
  windows_.main.Progress(0, 100);
  // Remembered whether or not the load worked, so it follows the file last asked for.
  rememberedPagePath_ = PagePathOf(path);
  if (loaded) {
    EnterProjectFolder(true);
    windows_.server.MatchServerInsertToOpen();
    windows_.main.DocumentReplaced();
    windows_.script.ScriptTextsChanged();
  } else {
    // After a failed load the document belongs to no project. CloseProject empties its folder
    // first, then the windows go through the same update as after a reset.
    CloseProject();
    OnDocumentReset(doc_);
  }
  return loaded;
}

// The document and currentFolder_ change only after every step has worked, so an early return
// leaves them untouched, though folders already made stay on disk. The caller still keeps the old
// values, because the save that follows can fail too.
Status ProjectController::MoveProjectTo(const std::string& folderUtf8) {
  const std::string folder = AbsoluteFolder(folderUtf8);
  if (Status s = MakeDirectory(folder)) return s;
  if (Status s = MakeDirectory(JoinPath(folder, kImagesFolderName))) return s;
  if (!doc_.ProjectFolder.empty() && folder != doc_.ProjectFolder)
    if (Status s = CopyBackgroundPicture(doc_.ProjectFolder, folder)) return s;
  doc_.ProjectFolder = folder;
  currentFolder_ = folder;
  return std::nullopt;
}

bool ProjectController::Exit() {
  if (closing_) return true;
  if (projectOpen_) {
    if (AskAndSave(true) != CommandOutcome::Done) return false;
    // Closing the main window after this must not ask a second time; MainWindowClosing tests this
    // flag and closing_. Without an open project Exit only agrees, and the closing down is left to
    // MainWindowClosing.
    questionAnswered_ = true;
    CloseDownProject();
  }
  return true;
}

bool ProjectController::MainWindowClosing() {
  if (closing_ || questionAnswered_) return true;
  // Cancel is not offered here, so No lets the window close, and a save that was asked for but did
  // not end in Done keeps it open.
  if (AskAndSave(false) != CommandOutcome::Done) return false;
  CloseDownProject();
  return true;
}

void ProjectController::CloseDownProject() {
  if (closing_) return;
  // Unlike in New, this controller is not passed as listener, so the reset is not meant to refresh
  // windows that are about to go.
  ResetDocument(doc_, &texts_);
  windows_.settings.ReleaseFolderBrowser();
  windows_.main.ReleaseForClosing();
  // Set before the web server is stopped, so a closing request arriving during that call returns
  // at once and nothing is released twice.
  closing_ = true;
  windows_.server.StopWebServer();
}

}  // namespace kvizor::authoring
