#include "windows/color_grid.h"

#include <QMouseEvent>
#include <QPainter>

#include "document/model.h"

namespace kvizor::windows {
namespace {
constexpr int kCells = kPaletteSize;
}  // namespace

QColor PaletteQColor(int index) {
  const PaletteColour& c = Palette16(index);
  return QColor(c.red, c.green, c.blue);
}

ColorGrid::ColorGrid(QWidget* parent) : QWidget(parent) {
  setMinimumSize(kCells * 10, 16);
  setFocusPolicy(Qt::StrongFocus);
}

QSize ColorGrid::sizeHint() const { return {kCells * 16, 22}; }

QRect ColorGrid::cellRect(int index) const {
  const int w = width() / kCells;
  return QRect(index * w, 0, w, height());
}

QRect ColorGrid::markerRect(int index) const { return cellRect(index).adjusted(2, 1, -1, -1); }

namespace {
// The wider of the two markers decides the face of both.
int MarkerWidth(const QFont& font) {
  const QFontMetrics fm(font);
  return std::max(fm.horizontalAdvance(QStringLiteral("FG")), fm.horizontalAdvance(QStringLiteral("BG")));
}
}  // namespace

QFont ColorGrid::markerFont() const {
  // A third of the cell's height where the cell is wide enough, smaller in the narrow cells of the
  // settings window, never below a size that can still be told apart.
  constexpr int kSmallestPixels = 6;
  QFont f = font();
  f.setBold(true);
  const QRect room = markerRect(0);
  for (int size = std::max(7, height() / 3); size >= kSmallestPixels; --size) {
    f.setPixelSize(size);
    if (MarkerWidth(f) <= room.width() && QFontMetrics(f).height() <= room.height()) return f;
  }
  // Still too wide: a narrower face of the same size.
  f.setStretch(QFont::Condensed);
  return f;
}

bool ColorGrid::MarkersFit() const { return MarkerWidth(markerFont()) <= markerRect(0).width(); }

int ColorGrid::cellAt(const QPoint& p) const {
  const int w = width() / kCells;
  // Testing w before dividing matters: a widget narrower than the cell count gives w = 0.
  if (w <= 0 || p.y() < 0 || p.y() >= height() || p.x() < 0) return -1;
  // Integer division can leave a strip at the right end. With 16 cells and a width of 280, w is 17
  // and the cells end at 272, so x = 275 gives 16 and the result is -1.
  const int i = p.x() / w;
  return i < kCells ? i : -1;
}

void ColorGrid::setForegroundIndex(int index) {
  // An index outside the palette is ignored and the old marker stays.
  if (index < 0 || index >= kCells || index == foreground_) return;
  foreground_ = index;
  update();
}

void ColorGrid::setBackgroundIndex(int index) {
  if (index < 0 || index >= kCells || index == background_) return;
  background_ = index;
  update();
}

void ColorGrid::setBackgroundEnabled(bool enabled) {
  backgroundEnabled_ = enabled;
  update();
}

void ColorGrid::mousePressEvent(QMouseEvent* event) {
  const int cell = cellAt(event->position().toPoint());
  if (cell < 0) return;
  if (event->button() == Qt::LeftButton) {
    foreground_ = cell;
    update();
    emit clicked(foreground_);
    emit changed(foreground_, background_);
  } else if (event->button() == Qt::RightButton && backgroundEnabled_) {
    background_ = cell;
    update();
    emit changed(foreground_, background_);
  }
}

void ColorGrid::paintEvent(QPaintEvent*) {
  QPainter p(this);
  for (int i = 0; i < kCells; ++i) {
    const QRect r = cellRect(i).adjusted(1, 1, -1, -1);
    p.fillRect(r, PaletteQColor(i));
    p.setPen(QColor(128, 128, 128));
    p.drawRect(r.adjusted(0, 0, -1, -1));
  }
  // The markers: "FG" and "BG" in the corners of their cells, in a colour that stands out on the cell.
  p.setFont(markerFont());
  auto mark = [&](int index, const char* text, Qt::Alignment align) {
    const QRect r = markerRect(index);
    const QColor c = PaletteQColor(index);
    p.setPen(qGray(c.rgb()) > 110 ? Qt::black : Qt::white);
    p.drawText(r, static_cast<int>(align), QString::fromLatin1(text));
  };
  mark(foreground_, "FG", Qt::AlignLeft | Qt::AlignTop);
  if (backgroundEnabled_) mark(background_, "BG", Qt::AlignRight | Qt::AlignBottom);
  if (hasFocus()) {
    p.setPen(QPen(palette().highlight().color(), 1, Qt::DotLine));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

}  // namespace kvizor::windows
