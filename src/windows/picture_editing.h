#pragma once
// Wires the picture editor window, the "Текст" tab's format controls and the "Графика" tab's picture
// buttons to their decisions, and gives the main window the calls it makes when tabs and questions change.
// Status texts and progress go out as signals; the main window shows them in `Label1` and `ProgressBar1`.

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

#include "authoring/command_history.h"
#include "authoring/format_controls.h"
#include "authoring/picture_commands.h"
#include "authoring/picture_editor.h"
#include "document/fonts.h"
#include "document/model.h"

namespace kvizor::windows {

class FormatControlsWidget;
class PictureButtonsWidget;
class PictureEditorWindow;
class QtGlyphMeasurer;

class PictureEditing : public QObject,
                       private authoring::PictureEditorHost,
                       private authoring::FormatControlsView,
                       private authoring::PictureButtonsView {
  Q_OBJECT
 public:
  // The three widgets are made here; the main window puts the two tab widgets into its tabs and docks
  // the editor window. `parentWindow` owns the editor window (it stays a separate tool window).
  PictureEditing(TestDocument& doc, const FontCatalog& fonts, authoring::CommandHistory& history,
                 QWidget* parentWindow = nullptr);
  ~PictureEditing() override;

  PictureEditorWindow* editorWindow() const { return window_; }
  FormatControlsWidget* formatControls() const { return formatWidget_; }
  PictureButtonsWidget* pictureButtons() const { return buttonsWidget_; }

  authoring::PictureEditor& editor() { return *editor_; }
  authoring::FormatControls& format() { return *format_; }
  authoring::PictureCommands& commands() { return *commands_; }
  authoring::LayoutMarks& marks() { return editor_->Marks(); }

  // --- what the main window calls ---
  void setCurrentTab(authoring::MainTab tab);
  void layoutQuestion(int number);
  void showQuestionItems(int number);
  void hideQuestionItems(int number);
  void hideMarkers() { editor_->HideMarkers(); }
  void loadLineFormat() { format_->LoadLineFormat(); }
  void clearOverflow() { editor_->ClearOverflow(); }
  // "Открыть" and "Вставить" follow whether a project folder is chosen.
  void setPictureCommandsEnabled(bool enabled);
  // The settings window's "Цвет фона": the grid's background marker.
  void setBackgroundMarker(bool enabled, int index) { format_->SetBackgroundMarker(enabled, index); }
  // The page background changed (picture, colour): the backdrop is painted again.
  void paintBackground();
  // The document was reset or loaded, or questions were removed: nothing laid out stands any more.
  void documentReplaced();

 signals:
  void statusText(const QString& text);
  void progress(int position, int maximum);
  void backgroundColourChosen(int paletteIndex);
  void scriptFontChanged(ScriptFontMode mode);

 private:
  // PictureEditorHost
  authoring::MainTab CurrentTab() const override { return tab_; }
  std::optional<int> ScreenWidth() const override;
  void ResizeClientWidth(int width) override;
  void Progress(int position, int maximum) override;
  void ShowMessage(const std::string& textCp1251) override;
  void ShowStatus(const std::string& textCp1251) override;
  void LineFormatChanged() override;
  void LineSelected(int line) override;
  void PictureSelected(const PictureSlot& slot, bool leftButton) override;
  void BackgroundChanged() override { paintBackground(); }
  void GeometryChanged() override;
  // FormatControlsView
  void ShowFormat(const authoring::FormatControlsState& state) override;
  // PictureButtonsView
  void SetRestoreDeleteEnabled(bool enabled) override;
  void ShowPreview(const PicturePtr& picture) override;
  void PaintBackground() override { paintBackground(); }

  TestDocument& doc_;
  const FontCatalog& fonts_;
  authoring::MainTab tab_ = authoring::MainTab::Settings;
  std::unique_ptr<QtGlyphMeasurer> measurer_;
  // The widgets belong to whichever window they were put into; these pointers clear if it goes first.
  QPointer<PictureEditorWindow> window_;
  QPointer<FormatControlsWidget> formatWidget_;
  QPointer<PictureButtonsWidget> buttonsWidget_;
  std::unique_ptr<authoring::PictureEditor> editor_;
  std::unique_ptr<authoring::FormatControls> format_;
  std::unique_ptr<authoring::PictureCommands> commands_;
  int lastProgressPosition_ = -1;
};

}  // namespace kvizor::windows
