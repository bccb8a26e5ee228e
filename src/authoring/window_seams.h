#pragma once
// The seams between the main window and the windows that live below it. Each secondary window implements
// the one small interface the main window (and the file commands) call on it; every window gets the
// MainWindowServices of the main window for what it needs back. The Qt windows implement these, the
// tests fake them. No Qt here: texts are Windows-1251 std::string, paths UTF-8.
//
// Question numbers are 1-based as on screen (`VoprTek`), line indexes 0..5.
//
// Stability: other windows build against these. Change them only compatibly: a new method gets a default
// body, nothing is renamed or removed.

#include <array>
#include <optional>
#include <string>

#include "document/model.h"

namespace kvizor::authoring {

// The main window's tabs, in their order on the tab control.
enum class MainTab { Settings = 0, Data = 1, Text = 2, Graphics = 3, Script = 4, Server = 5 };

// Which of the script window's three texts is in front (the view buttons of the "Скрипт" tab).
enum class ScriptText { SummaryText, PackedCode, PageScript };

// Marks that tell the picture editor what to lay out again. The question editor sets a line's mark when
// its text changes; the layout clears them all when it has laid the question out or shown it.
// The views reach each other through these marks rather than hearing from the document what changed. A
// change notice from the document would be the cleaner shape, but the question editor, the format
// controls, the picture commands and both main windows rely on when the marks are set and cleared (a
// relayout runs once per batch of marks), so moving them is a change of its own, with its own tests.
struct LayoutMarks {
  bool relayoutAll = false;
  std::array<bool, kLinesPerQuestion> lines{};
  // Set when the document was reset or loaded: the question editor's next ResetMarks shows the current
  // question's six fields afresh from the document, and clears this. Nothing of the document is erased
  // for it: after a load the document holds the loaded test.
  bool clearRequest = false;

  bool AnyLine() const {
    for (bool m : lines)
      if (m) return true;
    return false;
  }
  void SetAllLines() { lines.fill(true); }
  // What LayoutQuestion and ShowQuestionItems do when they are through.
  void ClearAll() {
    relayoutAll = false;
    lines.fill(false);
  }
};

// ----- what every window may ask of the main window ---------------------------------------------------

class UndoCommand;

class MainWindowServices {
 public:
  virtual ~MainWindowServices() = default;

  virtual LayoutMarks& Marks() = 0;
  virtual MainTab CurrentTab() const = 0;

  // The kind buttons "единственный ответ", "несколько ответов", "строка ответа" (`RBSelect1`..`RBSelect3`):
  // the question editor reads which is selected when the number of answer lines is chosen, and its
  // ShowCorrectAnswer selects the stored kind. Selecting here changes no question.
  virtual QuestionKind KindButton() const = 0;
  virtual void SelectKindButton(QuestionKind kind) = 0;

  // The shared progress bar. Repaints are coalesced to the screen's frame rate, so a layout may call this
  // once per item.
  virtual void SetProgress(int position, int maximum) = 0;
  // The status line of selections and picture commands (`Label1`).
  virtual void SetStatusText(const std::string& textCp1251) = 0;
  // The window caption ("KVIZOR - " + name once a project is named).
  virtual void SetCaption(const std::string& textCp1251) = 0;

  // True once shutdown has begun: the picture editor then leaves its items alone when it hides.
  virtual bool Closing() const = 0;

  // The settings window's "Варианты" switch (after ProjectController::SetVariants accepted it): the
  // key-phrase selector gets its fifth phrase (the index page title) while variants are on.
  virtual void VariantsChanged(bool on) = 0;

  // The script font was switched ("Русский шрифт" / "Казахский шрифт", `ScriptFont` of the document):
  // the key-phrase edit `Zagolovok` takes FontNameOf(0) or FontNameOf(3).
  virtual void ScriptFontChanged() {}

  // An undo or a redo went through `step`, from whichever window: the strip names it and shows the
  // question it changed.
  virtual void HistoryStepTaken(const UndoCommand& step, bool undone) {
    (void)step;
    (void)undone;
  }
};

// ----- the question editor "Данные" -------------------------------------------------------------------

// The editor always shows the current question (`VoprTek`) of the document.
class QuestionEditorView {
 public:
  virtual ~QuestionEditorView() = default;

  // Unchecks and disables the ten answer marks and disables answer fields 1..5; honours the clear request.
  virtual void ResetMarks() = 0;
  // Enables marks and answer fields 1..count (0 enables nothing).
  virtual void EnableAnswerLines(int count) = 0;
  // The current question's six fields come to the front (or are loaded into the editor's one set of fields).
  virtual void RaiseQuestionFields() = 0;
  // Shows the stored correct answer and selects the matching kind button through MainWindowServices.
  virtual void ShowCorrectAnswer() = 0;
  // A kind button was released over: the question's marks were reset to that kind's initial value; show
  // its label ("Строки ответов:" or "Варианты ответа:") and its family of marks, cleared.
  virtual void ShowKindMarks(QuestionKind kind) = 0;
  // The document was reset (New, Open, Exit) or loaded: show the current question afresh.
  virtual void DocumentReplaced() {}
  // The script font was switched: every editor line takes FontNameOf(0) (Russian) or FontNameOf(3).
  virtual void ScriptFontChanged() {}
};

// ----- the picture editor and the two tabs it owns ("Текст", "Графика") -------------------------------

class QuestionLayoutView {
 public:
  virtual ~QuestionLayoutView() = default;

  // "Текст" or "Графика".
  virtual void SetCaption(const std::string& textCp1251) = 0;
  // Lays question `question` out (re-flowing what the marks ask for) and shows it.
  virtual void LayoutQuestion(int question) = 0;
  virtual void ShowQuestionItems(int question) = 0;
  virtual void HideQuestionItems(int question) = 0;
  // The eight size markers of the selected picture.
  virtual void HideSizeMarkers() = 0;
  // A word no longer fits its row: cleared when another question becomes current.
  virtual void ClearOverflow() = 0;
  // The last slot was deleted (`question` is its former number): its items go with it.
  virtual void SlotRemoved(int question) { (void)question; }
  // The document was reset or loaded: every question's items are stale.
  virtual void DocumentReplaced() {}
  // The page background (its colour, its picture or whether either is on) changed: the backdrop follows.
  virtual void BackgroundChanged() {}
};

// The format controls of the "Текст" tab (font, style, alignment, size, colour, "Формат по образцу").
class LineFormatControls {
 public:
  virtual ~LineFormatControls() = default;
  // Shows the format of line `SelectedLine` of the current question.
  virtual void LoadLineFormat() = 0;
  virtual void DocumentReplaced() {}
  // The colour grid's background marker stands on the page colour `index`, or is hidden for -1.
  virtual void ShowPageColourMarker(int index) { (void)index; }
};

// The picture buttons of the "Графика" tab.
class PictureButtons {
 public:
  virtual ~PictureButtons() = default;
  // "Открыть" and "Вставить" work only while the project has a folder to write pictures into.
  virtual void SetPictureCommandsEnabled(bool enabled) = 0;
};

// ----- the settings window "Настройка" ------------------------------------------------------------------

class SettingsView {
 public:
  virtual ~SettingsView() = default;

  // The grade boundaries' answer counts depend on `VoprMax`: refreshed after every tab change and step.
  virtual void WidthsToBoundaries() = 0;
  // After a project was loaded: the grade panel is placed for the loaded boundaries.
  virtual void PlaceGradePanel() = 0;

  // From the file commands.
  virtual void ShowProjectName(const std::string& nameCp1251) = 0;
  // The name field, the folder browser and "Создать" locked (true) or editable.
  virtual void SetProjectFieldsLocked(bool locked) = 0;
  virtual void ShowCurrentFolder(const std::string& folderUtf8) = 0;
  // The background picture commands "Открыть" and "Вставить".
  virtual void SetBackgroundCommandsEnabled(bool enabled) = 0;
  // Shutdown: the folder browser lets go of the folder it shows.
  virtual void ReleaseFolderBrowser() = 0;
  // The document was reset or loaded: name, background and grade scale shown afresh.
  virtual void DocumentReplaced() {}
  // The "Текст" tab's colour grid moved its background marker: the page background colour is now
  // `index` (already stored in the document); the settings window's own grid follows.
  virtual void PageColourChosen(int index) { (void)index; }
  // The script font was switched: the grade-text edit and the calibration bar take FontNameOf(0) or
  // FontNameOf(3).
  virtual void ScriptFontChanged() {}
};

// ----- the script window "Скрипт" -----------------------------------------------------------------------

class ScriptView {
 public:
  virtual ~ScriptView() = default;

  virtual void ShowText(ScriptText which) = 0;
  // The generation run rebuilt or emptied the three texts.
  virtual void ScriptTextsChanged() = 0;
  // The saved page in the preview, brought to the front (the main window clears its view buttons).
  virtual void ShowPreview(const std::string& pagePathUtf8) = 0;
};

// ----- the whole set ------------------------------------------------------------------------------------

// Every window of the program, filled in during start-up in creation order: a window may keep this and
// reach a window created after it once start-up is over. Tests fill in what they need.
struct WindowSet {
  MainWindowServices* main = nullptr;
  SettingsView* settings = nullptr;
  QuestionEditorView* editor = nullptr;
  QuestionLayoutView* layout = nullptr;
  LineFormatControls* format = nullptr;
  PictureButtons* pictures = nullptr;
  ScriptView* script = nullptr;
};

}  // namespace kvizor::authoring
