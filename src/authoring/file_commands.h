#pragma once
// The File menu ("Новый", "Открыть", "Сохранить", "Сохранить как", "Выход"), the close box, the settings
// window's "Создать" and the main window's "Генерация", as a controller without any widget. Whatever the
// commands need from windows (questions, file dialogs, messages, the preview, the server panel, the
// settings window's fields) goes through FileCommandWindows; the Qt windows implement it, the tests fake it,
// and HeadlessWindows serves the command-line tool.
//
// The controller holds the project state: whether a project is open, the visibility of the two save
// commands, the RememberedPagePath, the current folder (a value, never the process's working folder) and
// whether the closing question has been answered. Texts are Windows-1251, paths UTF-8.

#include <functional>
#include <optional>
#include <string>

#include "authoring/window_seams.h"
#include "browser/web_server_pages.h"
#include "document/dialog_filters.h"
#include "document/fonts.h"
#include "document/generation_port.h"
#include "document/model.h"
#include "document/summary_text.h"

namespace kvizor::authoring {

enum class Answer { Yes, No, Cancel };

struct QuestionBox {
  std::string title;  // Windows-1251
  std::string text;   // Windows-1251
  bool withCancel = false;  // Yes, No and Cancel; otherwise Yes and No
  // Where "Нет" throws work away, Escape (or the box's own close button) must not stand for it: without
  // "Отмена" such a box then stays open until a button is pressed.
  bool noDiscardsWork = false;
};

// The answer Escape gives on `question`; nothing when the box is to stay open.
std::optional<Answer> EscapeAnswer(const QuestionBox& question);

// The two entries of the open dialog's filter, in their order.
enum class OpenEntry { ProjectFile, HtmlPage };

struct OpenChoice {
  std::string path;  // UTF-8
  OpenEntry entry = OpenEntry::ProjectFile;  // the entry selected when the file was chosen
};

// Message boxes and file dialogs, shown over the main window.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual Answer Ask(const QuestionBox& question) = 0;
  // The save dialog, starting in `startFolder`; nothing when cancelled.
  virtual std::optional<std::string> ChooseSavePath(const std::string& startFolderUtf8,
                                                    const std::string& filterCp1251) = 0;
  // The open dialog with its two entries, `preselected` chosen when it opens; nothing when cancelled.
  virtual std::optional<OpenChoice> ChooseOpenPath(const std::string& startFolderUtf8,
                                                   const std::string& filterCp1251, OpenEntry preselected) = 0;
  // A message box with one of the program's "Извините, ..." texts.
  virtual void ShowMessage(const std::string& textCp1251) = 0;
  // A save failed with `messageCp1251`: true when the teacher wants to save the project into another
  // folder instead. Where nobody can answer, the message is only shown.
  virtual bool OfferAnotherFolder(const std::string& messageCp1251) {
    ShowMessage(messageCp1251);
    return false;
  }
};

// The main window as the file commands see it.
class ProjectMainWindow {
 public:
  virtual ~ProjectMainWindow() = default;
  virtual void SetCaption(const std::string& textCp1251) = 0;
  virtual void SetSaveCommandsVisible(bool save, bool saveAs) = 0;
  virtual void Progress(int position, int maximum) = 0;
  // The document was reset or loaded: every editor shows it afresh.
  virtual void DocumentReplaced() = 0;
  virtual bool ScriptTabActive() = 0;
  // The view buttons are cleared and the script window shows the page in its browser.
  virtual void ShowPreview(const std::string& pagePathUtf8) = 0;
  // Shutdown: the per-question object lists are released and the program notes that it is closing.
  virtual void ReleaseForClosing() = 0;
};

// The server panel of the "Сервер" tab.
class ProjectServerPanel {
 public:
  virtual ~ProjectServerPanel() = default;
  // After New: "Вставить" disabled, client list emptied, not listening, both client hosts a single
  // space, MainDocument "index.htm", BasePath empty, "Имя страницы: index.htm"; the start and stop button
  // keeps its caption.
  virtual void ResetServerPanel() = 0;
  // After a successful Open: "Вставить" takes the enabled state of its "Открыть".
  virtual void MatchServerInsertToOpen() = 0;
  virtual void StopWebServer() = 0;
};

// Every window the file commands talk to, one small interface each.
struct FileCommandWindows {
  Dialogs& dialogs;
  ProjectMainWindow& main;
  SettingsView& settings;
  PictureButtons& pictures;
  ScriptView& script;
  ProjectServerPanel& server;
};

enum class CommandOutcome {
  Done,
  Cancelled,    // the user ended the command (Cancel, or a dialog closed without a choice); nothing changed
  Refused,      // a name was refused with a message; nothing changed
  Failed,       // a file could not be written or read; the message was shown, the folder is as it was
  Unavailable,  // the command is hidden in this state
};

// The fixed texts of the commands (Windows-1251).
const std::string& SaveQuestionTitle();   // "Подтвердите сохранение"
const std::string& SaveQuestionText();    // "Сохранить работу?"
const std::string& SaveDialogFilter();    // "файлы *.QTX|*.QTX"
const std::string& DiscardQuestionTitle();
const std::string& DiscardQuestionText();  // asked before a project file is loaded over a typed test
std::string CaptionOf(const std::string& nameCp1251);  // "KVIZOR - " + name
// The message for a file that could not be written or read (Windows-1251), naming the file and the reason.
std::string WriteFailureMessage(const Failure& failure);
// The message for a save that failed: it names the project file the teacher knows, whichever file of the
// save failed, and the reason.
std::string SaveFailureMessage(const std::string& projectFileUtf8, const Failure& failure);
const std::string& AnotherFolderQuestion();  // "Сохранить проект в другую папку?"
// Asked when "Создать" meets a folder that holds the project's file already.
std::string ExistingProjectQuestion(const std::string& nameCp1251);

// True when the document holds something the teacher typed or chose: a line text, a picture, a key phrase,
// a grade text or boundary, or a page background that differs from a fresh document's.
bool DocumentHasTypedContent(const TestDocument& doc);

// The page a project file or page path stands for: the path without the extension of its file name,
// followed by ".htm".
std::string PagePathOf(const std::string& pathUtf8);

class ProjectController : private ResetListener {
 public:
  // `startFolder` is the first current folder (made absolute).
  ProjectController(TestDocument& doc, ScriptTexts& texts, const FontCatalog& fonts, GenerationPort& port,
                    FileCommandWindows windows, std::string startFolderUtf8);

  // The settings window has been created: the default name is proposed.
  void Start();
  // Told the project folder each time a project is made or opened, so the program can remember where
  // the teacher works.
  void SetProjectFolderListener(std::function<void(const std::string& projectFolderUtf8)> listener) {
    projectFolderListener_ = std::move(listener);
  }

  // --- settings window ---
  // The folder browser moved to another folder.
  void FolderBrowserChanged(const std::string& folderUtf8);
  // The teacher clicked the name field: from now on no name is proposed.
  void NameFieldClicked();
  // The teacher edited the name field. A name with a character Windows-1251 lacks is refused with a
  // message and the document keeps its name (the field should show it again): false then.
  bool NameFieldEdited(const std::string& nameUtf8);
  void ProposeProjectName();
  // "Варианты" switched. Switching on is refused with a message while the name holds a "." or begins with
  // a digit: false then.
  bool SetVariants(bool on);
  // "Создать": creates and enters the project folder (or, for a project loaded from a file, takes its folder).
  CommandOutcome CreateProject();

  // --- File menu and main window ---
  CommandOutcome New();
  CommandOutcome Open();
  CommandOutcome Save();
  CommandOutcome SaveAs();
  CommandOutcome Generate();  // "Генерация"
  // Saves made from now on also prepare their pages for a school's own web server (nothing: as before).
  void SetWebServerPages(std::optional<browser::WebServerPageOptions> options) { webServerPages_ = std::move(options); }
  const std::optional<browser::WebServerPageOptions>& WebServerPages() const { return webServerPages_; }
  // "Выход": true when the main window is to close now (CloseDownProject has then run).
  bool Exit();
  // The main window is closing, by any means: true when it may close (CloseDownProject has then run).
  // A save the teacher asked for that fails keeps the window open, so the work is not lost.
  bool MainWindowClosing();
  void CloseDownProject();

  // --- without dialogs: the start-up path and the command-line tool ---
  // Loads a project file as Open does after its dialog; reports through ShowMessage; true on success.
  bool OpenProject(const std::string& pathUtf8);
  // Why the last OpenProject failed (another program saving the folder, say); success after a load.
  const Status& LastOpenFailure() const { return lastOpenFailure_; }
  // Commit, generation run and the three files under the project name, with the folder given back as it
  // was when anything fails. A project without a name asks for one with "Сохранить как".
  CommandOutcome SaveUnderProjectName();
  // Makes another folder the project folder (created with its "Images"); the background picture file comes
  // along. Later saves write there.
  Status MoveProjectTo(const std::string& folderUtf8);

  // --- state ---
  bool ProjectOpen() const { return projectOpen_; }
  bool SaveVisible() const { return projectOpen_; }
  bool SaveAsVisible() const { return saveAsVisible_; }
  const std::string& RememberedPagePath() const { return rememberedPagePath_; }
  const std::string& CurrentFolder() const { return currentFolder_; }
  std::string Caption() const { return caption_; }
  bool QuestionAnswered() const { return questionAnswered_; }
  bool Closing() const { return closing_; }
  // The project folder's page under the project name.
  std::string ProjectPagePath() const;

 private:
  void OnDocumentReset(TestDocument& doc) override;
  void SetCaptionToName();
  void ShowSaveCommands(bool save, bool saveAs);
  void CloseProject();  // the document no longer belongs to a folder
  // The project folder `ProjectFolder` becomes the open project's; a loaded project's name is shown too,
  // a typed one already stands in its field.
  void EnterProjectFolder(bool showName);
  ProgressFn Progress();
  // Asks the save question when a project is open and saves on Yes. Done when the caller may go on.
  CommandOutcome AskAndSave(bool withCancel);
  // Generation run and the three files under `base`, all or nothing. A failure is kept for Rescue.
  CommandOutcome SaveTo(const std::string& baseUtf8);
  CommandOutcome SaveUnderName();
  // The save dialog; with `moveProject` the chosen folder becomes the project folder as well.
  CommandOutcome SaveAsChosen(bool moveProject);
  // A failed save offers another folder, whatever "Варианты" says, until one takes the project or the
  // teacher declines; the result is Done only when the work is on disk.
  CommandOutcome Rescue(CommandOutcome outcome);
  void PreviewIfScriptTab(const std::string& pagePathUtf8);
  std::string DialogFolder() const;

  TestDocument& doc_;
  ScriptTexts& texts_;
  const FontCatalog& fonts_;
  GenerationPort& port_;
  FileCommandWindows windows_;
  std::optional<browser::WebServerPageOptions> webServerPages_;
  std::string currentFolder_;
  std::string rememberedPagePath_;
  std::string caption_;
  std::function<void(const std::string&)> projectFolderListener_;
  std::string failedSave_;  // the message of the last failed save, until it is offered to the teacher
  bool projectOpen_ = false;
  bool saveAsVisible_ = false;
  bool nameTyped_ = false;
  bool questionAnswered_ = false;
  bool closing_ = false;
  Status lastOpenFailure_;
};

// Windows for the command-line tool: no question is ever asked (Cancel where offered, else No), no dialog
// chooses anything, messages go to `sink`, and nothing is shown.
class HeadlessWindows : public Dialogs,
                        public ProjectMainWindow,
                        public SettingsView,
                        public PictureButtons,
                        public ScriptView,
                        public ProjectServerPanel {
 public:
  explicit HeadlessWindows(std::function<void(const std::string& textCp1251)> sink = {}) : sink_(std::move(sink)) {}
  operator FileCommandWindows() { return FileCommandWindows{*this, *this, *this, *this, *this, *this}; }

  Answer Ask(const QuestionBox& q) override { return q.withCancel ? Answer::Cancel : Answer::No; }
  std::optional<std::string> ChooseSavePath(const std::string&, const std::string&) override { return std::nullopt; }
  std::optional<OpenChoice> ChooseOpenPath(const std::string&, const std::string&, OpenEntry) override {
    return std::nullopt;
  }
  void ShowMessage(const std::string& text) override {
    if (sink_) sink_(text);
  }
  void SetCaption(const std::string&) override {}
  void SetSaveCommandsVisible(bool, bool) override {}
  void Progress(int, int) override {}
  void DocumentReplaced() override {}
  bool ScriptTabActive() override { return false; }
  void ShowPreview(const std::string&) override {}
  void ReleaseForClosing() override {}
  void WidthsToBoundaries() override {}
  void PlaceGradePanel() override {}
  void ShowProjectName(const std::string&) override {}
  void SetProjectFieldsLocked(bool) override {}
  void ShowCurrentFolder(const std::string&) override {}
  void SetBackgroundCommandsEnabled(bool) override {}
  void ReleaseFolderBrowser() override {}
  void SetPictureCommandsEnabled(bool) override {}
  void ShowText(ScriptText) override {}
  void ScriptTextsChanged() override {}
  void ResetServerPanel() override {}
  void MatchServerInsertToOpen() override {}
  void StopWebServer() override {}

 private:
  std::function<void(const std::string&)> sink_;
};

}  // namespace kvizor::authoring
