/*
 * Paints the laid-out question and passes mouse input to the picture editor, inside a window that
 * scrolls. The view reads items, marks and marker places from the editor instead of keeping its
 * own, so refresh() has to follow a change of geometry for the view's size and the marker panels
 * to catch up. Presses, drags and releases reach the editor in view coordinates, whether they
 * begin on the view or on a marker panel. The window reports its viewport's size by signal and
 * then refreshes the view.
 */
#include "windows/picture_view.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "authoring/glyph_format.h"
#include "windows/color_grid.h"
#include "windows/picture_convert.h"
#include "qtgui/qt_glyph_measurer.h"

namespace kvizor::windows {
namespace {
using authoring::LayoutItem;
using authoring::PictureEditor;
using authoring::Rect;

// Passes width and height, because QRect's two-corner form counts the right and bottom pixels as
// inside.
QRect ToQRect(const Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

authoring::MouseButton ButtonOf(Qt::MouseButton b) {
  if (b == Qt::LeftButton) return authoring::MouseButton::Left;
  if (b == Qt::RightButton) return authoring::MouseButton::Right;
  return authoring::MouseButton::Other;
}

// Tags four apart share a cursor: 1 and 5 one diagonal, 3 and 7 the other, while 4 and 8 take the
// default.
Qt::CursorShape MarkerCursor(int tag) {
  switch (tag) {
    case 1: case 5: return Qt::SizeFDiagCursor;
    case 2: case 6: return Qt::SizeVerCursor;
    case 3: case 7: return Qt::SizeBDiagCursor;
    default: return Qt::SizeHorCursor;
  }
}

// One size marker: a black 5 by 5 panel with its resize cursor; the view decides what its mouse does.
class MarkerPanel : public QWidget {
 public:
  MarkerPanel(PictureView* view, int tag) : QWidget(view), view_(view) {
    static const char* const names[] = {"PanelSZMarker", "PanelSMarker", "PanelSVMarker", "PanelVMarker",
                                        "PanelUVMarker", "PanelUMarker", "PanelUZMarker", "PanelZMarker"};
    // Tags count from 1 and the table from 0, so the tag must lie within 1 to 8.
    setObjectName(names[tag - 1]);
    setAccessibleName(QString::fromUtf8("Маркер размера рисунка"));
    setFixedSize(authoring::kMarkerSize, authoring::kMarkerSize);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    setCursor(MarkerCursor(tag));
    hide();
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override { view_->markerPressed(MapToView(e), e->button()); }
  void mouseMoveEvent(QMouseEvent* e) override { view_->markerMoved(MapToView(e)); }
  void mouseReleaseEvent(QMouseEvent* e) override { view_->markerReleased(MapToView(e)); }

 private:
  // Event positions are relative to the panel: (2, 3) on a marker standing at (100, 40) becomes
  // (102, 43) in the view. The panel's current place is used, so the result stays right when the
  // panel moves during a drag.
  QPoint MapToView(QMouseEvent* e) const { return mapToParent(e->position().toPoint()); }
  PictureView* view_;
};

void DottedRect(QPainter& p, const QRect& r) {
  // Drawn by inverting the pixels, so the mark shows on every background.
  p.save();
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  p.setPen(QPen(Qt::white, 1, Qt::DotLine));
  p.setBrush(Qt::NoBrush);
  // A one-pixel pen draws one pixel beyond the rectangle's width and height, so a 10 by 10 mark is
  // drawn as 9 by 9 to stay within its bounds.
  p.drawRect(r.adjusted(0, 0, -1, -1));
  p.restore();
}
}  // namespace

PictureView::PictureView(const TestDocument& doc, const FontCatalog& fonts, QWidget* parent)
    : QWidget(parent), doc_(doc), fonts_(fonts) {
  setObjectName("Image1");
  setAccessibleName(QString::fromUtf8("Вид вопроса"));
  // Without tracking, moves arrive only while a button is down, and the hover cursor would not
  // change.
  setMouseTracking(true);
  // Qt no longer clears the background first; this holds because paintEvent begins by filling the
  // whole dirty area.
  setAttribute(Qt::WA_OpaquePaintEvent);
  for (int tag = 1; tag <= authoring::kMarkerCount; ++tag)
    markers_[static_cast<std::size_t>(tag - 1)] = new MarkerPanel(this, tag);
}

void PictureView::PlaceMarkerPanels() {
  const bool shown = editor_ && editor_->MarkersShown() && editor_->Layout().visible;
  for (int i = 0; i < authoring::kMarkerCount; ++i) {
    QWidget* m = markers_[static_cast<std::size_t>(i)];
    if (!shown) {
      m->hide();
      continue;
    }
    // Entry 0 belongs to the panel with tag 1, the same shift as in the constructor.
    const Rect& r = editor_->Markers()[static_cast<std::size_t>(i)];
    m->move(r.left, r.top);
    m->show();
    m->raise();
  }
}

void PictureView::markerPressed(const QPoint& at, Qt::MouseButton button) {
  if (editor_) editor_->Press(at.x(), at.y(), ButtonOf(button));
}

void PictureView::markerMoved(const QPoint& at) {
  if (editor_ && editor_->Dragging()) editor_->Move(at.x(), at.y());
}

void PictureView::markerReleased(const QPoint& at) {
  if (editor_) editor_->Release(at.x(), at.y());
}

// Takes the largest of the content, the backdrop and the viewport in each direction: heights of
// 800, 600 and 300 give 800. Without an editor only the viewport counts.
void PictureView::refresh() {
  int w = 0, h = 0;
  if (editor_) {
    w = std::max(editor_->ClientWidth(), tiling_.backdropWidth);
    h = std::max(editor_->ContentHeight(), tiling_.backdropHeight);
  }
  // A scroll area makes its widget a child of the viewport, so the area itself is the grandparent.
  if (auto* area = qobject_cast<QScrollArea*>(parentWidget() ? parentWidget()->parentWidget() : nullptr)) {
    w = std::max(w, area->viewport()->width());
    h = std::max(h, area->viewport()->height());
  }
  if (size() != QSize(w, h)) resize(w, h);
  PlaceMarkerPanels();
  update();
}

// The key is the picture's address, and the entry also holds the pointer, so that address cannot
// pass to another picture while the entry exists. Pixels are converted once per entry; changing
// them in place would not show.
const QImage& PictureView::ImageOf(const PicturePtr& picture) {
  auto it = images_.find(picture.get());
  if (it == images_.end()) {
    // Pictures the question no longer shows fall out before a new one comes in.
    if (images_.size() > 64) images_.clear();
    it = images_.emplace(picture.get(), std::make_pair(picture, ToQImage(picture->pixels))).first;
  }
  return it->second.second;
}

void PictureView::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  const QRect dirty = event->rect();
  const PageBackground& bg = doc_.Background;
  // Clamping keeps a bad index within the palette: -1 paints colour 0.
  p.fillRect(dirty, bg.ColourOn ? PaletteQColor(std::clamp(bg.ColourIndex, 0, kPaletteSize - 1)) : QColor(Qt::white));
  if (bg.PicturePresent && bg.Picture && !bg.Picture->pixels.empty()) {
    const QImage& tile = ImageOf(bg.Picture);
    for (int i = 0; i < tiling_.columns; ++i)
      for (int j = 0; j < tiling_.rows; ++j) {
        // With a 200 by 100 tile, column 2 of row 1 starts at (400, 100).
        const QRect r(i * tile.width(), j * tile.height(), tile.width(), tile.height());
        if (r.intersects(dirty)) p.drawImage(r.topLeft(), tile);
      }
  }
  if (!editor_) return;
  const authoring::QuestionLayout& layout = editor_->Layout();
  // The layout belongs to the editor and the questions to the document, so the index is checked
  // before it is used. The page background is already painted by now.
  if (!layout.visible || layout.questionIndex < 0 || layout.questionIndex >= doc_.SlotCount()) return;
  const Question& question = doc_.Questions[static_cast<std::size_t>(layout.questionIndex)];
  const int selectedLine = doc_.SelectedLine;
  const int selected = editor_->SelectedPicture();
  const LayoutItem* selectedItem = nullptr;
  const QImage* selectedImage = nullptr;
  for (int k = 0; k < kLinesPerQuestion; ++k) {
    const TestLine& line = question.Lines[static_cast<std::size_t>(k)];
    const auto& items = layout.lines[static_cast<std::size_t>(k)].items;
    // A line of n characters has 2n items, pictures at even places and glyphs at odd ones: for
    // "ab", items 0 and 2 are picture slots, 1 and 3 the letters. A line whose count differs does
    // not match its layout and is skipped, which keeps i / 2 within the text.
    if (items.size() != 2 * line.Text.size() || items.empty()) continue;
    const authoring::GlyphFormat format = authoring::GlyphFormatOf(line.Format, fonts_);
    const QFont font = FontOf(format);
    p.setFont(font);
    p.setPen(QColor(format.red, format.green, format.blue));
    const int ascent = QFontMetrics(font).ascent();
    for (std::size_t i = 0; i < items.size(); ++i) {
      const LayoutItem& item = items[i];
      if (!item.placed || item.width <= 0 || item.height <= 0) continue;
      const QRect r(item.left, item.top, item.width, item.height);
      if (!r.intersects(dirty)) continue;
      if (i % 2 == 0) {
        const PictureSlot& slot = line.Pictures[i / 2];
        if (!slot.Bitmap || slot.Bitmap->pixels.empty()) {
          // A picture whose file was missing keeps its place as a grey frame the teacher can select.
          p.fillRect(r, QColor(224, 224, 224));
          // The pen is still the line's, so the frame takes the text colour.
          p.drawRect(r.adjusted(0, 0, -1, -1));
          continue;
        }
        const QImage& image = ImageOf(slot.Bitmap);
        if (k == selectedLine && static_cast<int>(i) == selected) {
          selectedItem = &item;  // brought to the front: painted last
          selectedImage = &image;
          continue;
        }
        p.drawImage(r, image);
      } else {
        // Through unsigned char, so that codes above 127 do not turn negative.
        const unsigned char ch = static_cast<unsigned char>(line.Text[i / 2]);
        // drawText wants the baseline, not the top: a top of 20 with an ascent of 11 draws at 31.
        if (ch != ' ') p.drawText(item.left, item.top + ascent, QString(CharOf(ch)));
      }
    }
  }
  if (selectedItem && selectedImage) p.drawImage(ToQRect(selectedItem->Bounds()), *selectedImage);
  // The marks come last because they invert what is already painted, the selected picture
  // included.
  if (auto caret = editor_->CaretMark()) DottedRect(p, ToQRect(*caret));
  if (auto resize = editor_->ResizeMark()) DottedRect(p, ToQRect(*resize));
}

// During a drag the cursor stays as it was, even when the pointer runs over other items.
void PictureView::UpdateCursor(const QPoint& at) {
  if (!editor_ || editor_->Dragging()) return;
  const PictureEditor::Hit hit = editor_->HitTest(at.x(), at.y());
  switch (hit.kind) {
    case PictureEditor::Hit::Kind::Marker: setCursor(MarkerCursor(hit.index)); break;
    case PictureEditor::Hit::Kind::Picture:
    case PictureEditor::Hit::Kind::Glyph: setCursor(Qt::PointingHandCursor); break;
    default: unsetCursor(); break;
  }
}

void PictureView::mousePressEvent(QMouseEvent* event) {
  if (!editor_) return;
  const QPoint at = event->position().toPoint();
  editor_->Press(at.x(), at.y(), ButtonOf(event->button()));
}

void PictureView::mouseMoveEvent(QMouseEvent* event) {
  if (!editor_) return;
  const QPoint at = event->position().toPoint();
  if (editor_->Dragging()) editor_->Move(at.x(), at.y());
  else UpdateCursor(at);
}

void PictureView::mouseReleaseEvent(QMouseEvent* event) {
  if (!editor_) return;
  const QPoint at = event->position().toPoint();
  editor_->Release(at.x(), at.y());
  // Called after Release, since UpdateCursor does nothing while the editor is still dragging.
  UpdateCursor(at);
}

// With a parent this is an embedded widget; alone it is a tool window with a title bar but without
// the default close button.
PictureEditorWindow::PictureEditorWindow(const TestDocument& doc, const FontCatalog& fonts, QWidget* parent)
    : QWidget(parent, parent ? Qt::Widget : Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName("TForm4");
  QFont small(QStringLiteral("MS Sans Serif"));
  small.setPointSize(8);
  setFont(small);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  // The view sets its own size in refresh(); a resizable widget would have its size managed by the
  // area as well.
  scroll_->setWidgetResizable(false);
  view_ = new PictureView(doc, fonts);
  scroll_->setWidget(view_);
  layout->addWidget(scroll_);
  scroll_->viewport()->installEventFilter(this);
  resize(633, 301);
}

QSize PictureEditorWindow::clientSize() const { return scroll_->viewport()->size(); }

// The difference between window and viewport, such as a scroll bar, is added to the request: with
// a window of 633 and a viewport of 616, asking for 700 gives 717. The screen's available width
// caps this, so the viewport can end up narrower than asked.
void PictureEditorWindow::setClientWidth(int width) {
  const int frame = this->width() - scroll_->viewport()->width();
  int target = width + std::max(0, frame);
  if (QScreen* s = screen()) target = std::min(target, s->availableGeometry().width());
  if (target != this->width()) resize(target, height());
  // Needed even when the width stays the same, because then no resize event leads to a refresh.
  view_->refresh();
}

bool PictureEditorWindow::eventFilter(QObject* watched, QEvent* event) {
  // The content area is what the layout fills: it also narrows when a scroll bar comes in.
  if (watched == scroll_->viewport() && event->type() == QEvent::Resize) {
    const QSize client = clientSize();
    // Emitted before the refresh, so that a directly connected slot can lay out for the new size
    // and refresh() reads the result.
    emit clientResized(client.width(), client.height());
    view_->refresh();
  }
  return QWidget::eventFilter(watched, event);
}

void PictureEditorWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  emit shown();
}

void PictureEditorWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // PictureEditing answers this by hiding the current question's items unless the main window is
  // closing, so hiding the window reaches beyond the screen.
  emit hidden();
}

}  // namespace kvizor::windows
