#pragma once
// The picture editor window with the "Текст" tab's format controls and the "Графика" tab's picture
// buttons: it wires the three widgets to their decisions and is the main window's seam to all three
// (the layout of the current question, the line format controls and the picture buttons).

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

#include "authoring/command_history.h"
#include "authoring/format_controls.h"
#include "authoring/picture_commands.h"
#include "authoring/picture_editor.h"
#include "authoring/window_seams.h"
#include "document/fonts.h"
#include "document/model.h"

namespace kvizor::windows {

class FormatControlsWidget;
class PictureButtonsWidget;
class PictureEditorWindow;
class QtGlyphMeasurer;

class PictureEditing : public QObject,
                       public authoring::QuestionLayoutView,
                       public authoring::LineFormatControls,
                       public authoring::PictureButtons,
                       private authoring::PictureEditorHost,
                       private authoring::FormatControlsView,
                       private authoring::PictureButtonsView {
  Q_OBJECT
 public:
  // The editor window is made as a child of `parent` (the place below the main window's strip) and owns
  // this object; the format controls fill `textTabPage` and the picture buttons `graphicsTabPage`
  // (either may be null: the widget then stands alone).
  // `windows` (may be null) reaches the settings window when the colour grid picks the page colour.
  PictureEditing(TestDocument& doc, const FontCatalog& fonts, authoring::CommandHistory& history,
                 authoring::MainWindowServices& main, QWidget* parent, QWidget* textTabPage,
                 QWidget* graphicsTabPage, const authoring::WindowSet* windows = nullptr);
  ~PictureEditing() override;

  PictureEditorWindow* editorWindow() const { return window_; }
  FormatControlsWidget* formatControls() const { return formatWidget_; }
  PictureButtonsWidget* pictureButtons() const { return buttonsWidget_; }
  authoring::PictureEditor& editor() { return *editor_; }
  authoring::FormatControls& format() { return *format_; }
  authoring::PictureCommands& commands() { return *commands_; }

  // QuestionLayoutView
  void SetCaption(const std::string& textCp1251) override;
  void LayoutQuestion(int question) override;
  void ShowQuestionItems(int question) override;
  void HideQuestionItems(int question) override;
  void HideSizeMarkers() override { editor_->HideMarkers(); }
  void ClearOverflow() override { editor_->ClearOverflow(); }
  void SlotRemoved(int question) override;
  void BackgroundChanged() override { RepaintBackground(); }
  // LineFormatControls and QuestionLayoutView
  void LoadLineFormat() override { format_->LoadLineFormat(); }
  void DocumentReplaced() override;
  void ShowPageColourMarker(int index) override { format_->SetBackgroundMarker(index >= 0, index); }
  // PictureButtons
  void SetPictureCommandsEnabled(bool enabled) override;

  // The page background changed (picture or colour): the backdrop is painted again.
  void RepaintBackground();

 signals:
  // The script font was switched: the other windows' fonts follow.
  void scriptFontChanged(ScriptFontMode mode);

 private:
  // Another question than the one laid out: a width a word had widened the content to is given up.
  void StartQuestion(int question);

  // PictureEditorHost
  authoring::MainTab CurrentTab() const override { return main_.CurrentTab(); }
  authoring::LayoutMarks& Marks() override { return main_.Marks(); }
  std::optional<int> ScreenWidth() const override;
  void ResizeClientWidth(int width) override;
  void Progress(int position, int maximum) override { main_.SetProgress(position, maximum); }
  void ShowMessage(const std::string& textCp1251) override;
  void ShowStatus(const std::string& textCp1251) override { main_.SetStatusText(textCp1251); }
  void LineFormatChanged() override { format_->LoadLineFormat(); }
  void LineSelected(int line) override;
  void PictureSelected(const PictureSlot& slot, bool leftButton) override;
  void GeometryChanged() override;
  // FormatControlsView
  void ShowFormat(const authoring::FormatControlsState& state) override;
  // PictureButtonsView
  void SetRestoreDeleteEnabled(bool enabled) override;
  void ShowPreview(const PicturePtr& picture) override;
  void PaintBackground() override { RepaintBackground(); }

  TestDocument& doc_;
  authoring::MainWindowServices& main_;
  const authoring::WindowSet* windows_;
  std::unique_ptr<QtGlyphMeasurer> measurer_;
  // The tab widgets belong to the main window's tab pages; these pointers clear if those go first.
  QPointer<PictureEditorWindow> window_;
  QPointer<FormatControlsWidget> formatWidget_;
  QPointer<PictureButtonsWidget> buttonsWidget_;
  std::unique_ptr<authoring::PictureEditor> editor_;
  std::unique_ptr<authoring::FormatControls> format_;
  std::unique_ptr<authoring::PictureCommands> commands_;
};

}  // namespace kvizor::windows
