// Stands in for the picture editor, the format controls and the picture buttons until they are built.
#include "authoring/window_seams.h"
#include "windows/placeholder_widget.h"
#include "windows/secondary_windows.h"

namespace kvizor::windows {
namespace {

class PictureEditorPlaceholder : public PlaceholderWindow,
                                 public authoring::QuestionLayoutView,
                                 public authoring::LineFormatControls,
                                 public authoring::PictureButtons {
 public:
  PictureEditorPlaceholder(QWidget* parent, const WindowContext& context)
      : PlaceholderWindow(parent, QStringLiteral("Текст"), {633, 301}), context_(context) {}
  void SetCaption(const std::string&) override {}
  // A layout, as far as the marks are concerned, so the main window's rules can be watched at work.
  void LayoutQuestion(int) override { context_.main.Marks().ClearAll(); }
  void ShowQuestionItems(int) override { context_.main.Marks().ClearAll(); }
  void HideQuestionItems(int) override {}
  void HideSizeMarkers() override {}
  void ClearOverflow() override {}
  void LoadLineFormat() override {}
  void SetPictureCommandsEnabled(bool) override {}

 private:
  const WindowContext& context_;
};

}  // namespace

MadePictureEditor MakePictureEditor(QWidget* parent, QWidget*, QWidget*, const WindowContext& context) {
  auto* w = new PictureEditorPlaceholder(parent, context);
  return {w, w, w, w};
}

}  // namespace kvizor::windows
