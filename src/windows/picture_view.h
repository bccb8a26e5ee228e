#pragma once
// The picture editor window: one painted view of the current question inside a scroll area. It paints
// what the picture editor's flow says (glyphs, pictures at their display size, the eight markers, the
// dotted caret and resize marks, the tiled background or the background colour) and forwards the mouse.

#include <QImage>
#include <QWidget>

#include <array>
#include <memory>
#include <unordered_map>

#include "authoring/picture_editor.h"
#include "document/fonts.h"
#include "document/model.h"

class QScrollArea;

namespace kvizor::windows {

class PictureView : public QWidget {
  Q_OBJECT
 public:
  PictureView(const TestDocument& doc, const FontCatalog& fonts, QWidget* parent = nullptr);
  void setEditor(authoring::PictureEditor* editor) { editor_ = editor; }
  // The flow's geometry changed: take the new size and repaint.
  void refresh();
  // The backdrop: tiles of the background picture sized as the flow's tiling says.
  void setBackdrop(const authoring::BackgroundTiling& tiling) {
    tiling_ = tiling;
    refresh();
  }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  const QImage& ImageOf(const PicturePtr& picture);
  void UpdateCursor(const QPoint& at);
  void PlaceMarkerPanels();

 public:
  // The eight size markers are small panels of their own (`PanelSZMarker` ... `PanelZMarker`), so that
  // they can be named and reached; they pass the mouse on to the view.
  QWidget* markerPanel(int tag) const { return markers_[static_cast<std::size_t>(tag - 1)]; }
  void markerPressed(const QPoint& at, Qt::MouseButton button);
  void markerMoved(const QPoint& at);
  void markerReleased(const QPoint& at);

 private:
  std::array<QWidget*, authoring::kMarkerCount> markers_{};

  const TestDocument& doc_;
  const FontCatalog& fonts_;
  authoring::PictureEditor* editor_ = nullptr;
  authoring::BackgroundTiling tiling_;
  // Converted pictures, keyed by the picture (kept alive here so a key is never reused while cached).
  std::unordered_map<const Picture*, std::pair<PicturePtr, QImage>> images_;
};

// The window `TForm4`: a sizeable tool window without caption text around the view.
class PictureEditorWindow : public QWidget {
  Q_OBJECT
 public:
  PictureEditorWindow(const TestDocument& doc, const FontCatalog& fonts, QWidget* parent = nullptr);
  PictureView* view() const { return view_; }
  QScrollArea* scrollArea() const { return scroll_; }
  QSize clientSize() const;
  // Grows or shrinks the window so that its content area becomes `width` wide, within the screen.
  void setClientWidth(int width);

 signals:
  void clientResized(int width, int height);
  void shown();
  void hidden();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QScrollArea* scroll_;
  PictureView* view_;
};

}  // namespace kvizor::windows
