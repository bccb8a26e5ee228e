#pragma once
// How the windows below the main window's strip come into being. Each is made by one factory function,
// called once at start-up in this order: settings, question editor, picture editor (with the controls of
// the "Текст" and "Графика" tabs), script window. A factory builds its widget as a child of `parent` (the
// shared place below the strip) and gives back the widget and its seam (authoring/window_seams.h).
//
// A window that is not built yet is stood in for by a file placeholder_*.cpp that defines its factory;
// the window's own source replaces that file.

#include <QWidget>

#include "authoring/window_seams.h"
#include "document/fonts.h"
#include "document/model.h"

namespace kvizor::authoring {
class CommandHistory;
class ProjectController;
}  // namespace kvizor::authoring

namespace kvizor::windows {

// What every window is made with; it stays valid for the whole run.
struct WindowContext {
  TestDocument& doc;
  ScriptTexts& texts;
  const FontCatalog& fonts;
  authoring::ProjectController& controller;
  // The one history of undoable changes; New and Open clear it.
  authoring::CommandHistory& history;
  // Filled in as the windows are made; complete once start-up is over.
  const authoring::WindowSet& windows;
  authoring::MainWindowServices& main;
};

template <class View>
struct MadeWindow {
  QWidget* widget = nullptr;
  View* view = nullptr;
};

MadeWindow<authoring::SettingsView> MakeSettingsWindow(QWidget* parent, const WindowContext& context);
MadeWindow<authoring::QuestionEditorView> MakeQuestionEditor(QWidget* parent, const WindowContext& context);

// The picture editor also fills the main window's "Текст" tab (the format controls) and "Графика" tab
// (the picture buttons and the picture view); both pages are empty widgets of the strip's tab area.
// Over both pages stand, in the strip's coordinates (the page starts about 2,24 below the tab row): the
// status line Panel3 at 5,27 (420x20), the navigator PanelVoprTek at 8,70 (92x28) and the progress bar at
// 511,37 (108x15).
struct MadePictureEditor {
  QWidget* widget = nullptr;
  authoring::QuestionLayoutView* layout = nullptr;
  authoring::LineFormatControls* format = nullptr;
  authoring::PictureButtons* pictures = nullptr;
};
MadePictureEditor MakePictureEditor(QWidget* parent, QWidget* textTabPage, QWidget* graphicsTabPage,
                                    const WindowContext& context);

MadeWindow<authoring::ScriptView> MakeScriptWindow(QWidget* parent, const WindowContext& context);

}  // namespace kvizor::windows
