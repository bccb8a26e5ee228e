#pragma once
// The picture editor's decisions without a window: it lays the current question out as the page shows
// it (word by word, row by row, aligned as each line asks), keeps where every item stands, and turns
// presses, moves and releases into line and picture selection, picture moves and marker resizes.
// The view paints Layout() and the markers and forwards the mouse; the main window wires the rest.

#include <array>
#include <optional>
#include <string>

#include "authoring/command_history.h"
#include "authoring/glyph_format.h"
#include "authoring/picture_geometry.h"
#include "authoring/window_seams.h"
#include "document/fonts.h"
#include "document/model.h"

namespace kvizor::authoring {

enum class MouseButton { Left, Right, Other };

// What the editor needs from the windows around it.
class PictureEditorHost {
 public:
  virtual ~PictureEditorHost() = default;
  virtual MainTab CurrentTab() const = 0;
  // The main window's relayout-all mark and line marks.
  virtual LayoutMarks& Marks() = 0;
  // The width of the screen the window stands on; nothing when it cannot be learned.
  virtual std::optional<int> ScreenWidth() const = 0;
  // The window must give its content this width (a word wider than the window, or the zoom limit).
  virtual void ResizeClientWidth(int width) = 0;
  virtual void Progress(int position, int maximum) = 0;
  virtual void ShowMessage(const std::string& textCp1251) = 0;
  // The main window's status line of selections.
  virtual void ShowStatus(const std::string& textCp1251) = 0;
  // A line's format changed without the format controls (the zoom refusal, an undo): they show it again.
  virtual void LineFormatChanged() = 0;
  // A glyph was pressed: the format controls show that line, the preview empties, restore and delete
  // are disabled.
  virtual void LineSelected(int line) = 0;
  // A picture was pressed: the preview shows it; with the left button restore and delete are enabled.
  virtual void PictureSelected(const PictureSlot& slot, bool leftButton) = 0;
  // The backdrop must be tiled again (the window widened, the content height changed).
  virtual void BackgroundChanged() = 0;
  // Something the view paints moved.
  virtual void GeometryChanged() = 0;
};

// The zoom message, and the status texts after pressing a glyph or a picture of line 0..5 (Windows-1251).
const std::string& ZoomRefusalMessage();
const std::string& LineSelectedStatus(int line);
const std::string& PictureSelectedStatus(int line);

// The widest a window may grow: the screen's width minus 30, or 640 when the width is not known.
int ZoomLimit(std::optional<int> screenWidth);

class PictureEditor {
 public:
  PictureEditor(TestDocument& doc, const FontCatalog& fonts, GlyphMeasurer& measurer, PictureEditorHost& host,
                CommandHistory* history = nullptr);

  // --- layout (question numbers from 1, question indexes from 0) ---
  LayoutMarks& Marks() { return host_.Marks(); }
  // Lays out the lines of question `number`: marked lines are re-flowed, the others moved as a block.
  void LayoutQuestion(int number);
  // Lays out one line from `top`; returns the top of whatever follows it.
  int LayoutLine(int questionIndex, int line, int top);
  // Moves an already laid-out line so that it starts at `top`.
  int ShiftLine(int questionIndex, int line, int top);
  void ShowQuestionItems(int number);
  void HideQuestionItems(int number);
  bool Overflow() const { return overflow_; }
  void ClearOverflow() { overflow_ = false; }
  int ContentHeight() const { return contentHeight_; }
  // The window's client size changed (the resize handler). The first call only remembers it.
  void Resized(int clientWidth, int clientHeight);
  int ClientWidth() const { return clientWidth_; }
  // The width the window really shows, without laying anything out again: a window that cannot grow
  // (docked in its place) starts each question at the width it shows.
  void SetShownWidth(int width) {
    if (width > 0) clientWidth_ = width;
  }
  int ClientHeight() const { return clientHeight_; }
  // The document was replaced or questions were removed: nothing laid out is valid any more.
  void Forget();

  // --- what the view paints ---
  const QuestionLayout& Layout() const { return layout_; }
  bool MarkersShown() const { return markersShown_; }
  const std::array<Rect, kMarkerCount>& Markers() const { return markers_; }
  std::optional<Rect> CaretMark() const { return caret_; }
  std::optional<Rect> ResizeMark() const { return resizing_ ? std::optional<Rect>(resizeRect_) : std::nullopt; }
  // The item index of the selected picture in line SelectedLine, -1 when none.
  int SelectedPicture() const { return selectedPicture_; }
  // The slot of the selected picture, or nothing.
  const PictureSlot* SelectedSlot() const;

  struct Hit {
    enum class Kind { None, Marker, Picture, Glyph } kind = Kind::None;
    int line = -1;
    int index = -1;  // item index, or the marker tag 1..8
  };
  Hit HitTest(int x, int y) const;

  // --- mouse, in window coordinates ---
  void Press(int x, int y, MouseButton button);
  void Move(int x, int y);
  void Release(int x, int y);
  bool Dragging() const { return moving_ || resizing_; }

  // --- selection ---
  void PlaceMarkers();
  void HideMarkers();
  // Selects the picture of slot `slot` of line `line` of the current question and frames it.
  void SelectPicture(int line, int slot);
  // No picture is selected any more (after a delete, a restore, an undo).
  void ClearPictureSelection();
  // A step of the history changed question `questionIndex`: show it again if it is the current one.
  void ChangedByHistory(int questionIndex);

 private:
  bool LaidOut(int questionIndex, int line) const;
  void SetClientWidth(int width);
  // The word at `first` of a line widens the window past the zoom limit: steps the line's size back.
  bool RefuseZoom(TestLine& line);
  void Exchange(int line, int fromSlot, int toSlot);
  void FinishResize();

  TestDocument& doc_;
  const FontCatalog& fonts_;
  GlyphMeasurer& measurer_;
  PictureEditorHost& host_;
  CommandHistory* history_;

  QuestionLayout layout_;
  bool overflow_ = false;
  int contentHeight_ = 0;
  int clientWidth_ = 633;
  int clientHeight_ = 301;
  bool sizeKnown_ = false;
  bool zoomMessageShown_ = false;
  int layoutDepth_ = 0;

  int selectedPicture_ = -1;
  bool markersShown_ = false;
  std::array<Rect, kMarkerCount> markers_{};
  bool moving_ = false;
  int dropTarget_ = 0;
  std::optional<Rect> caret_;
  bool resizing_ = false;
  int markerTag_ = 0;
  int markerLeft_ = 0, markerTop_ = 0;
  Rect pressedBounds_;
  Rect resizeRect_;
};

}  // namespace kvizor::authoring
