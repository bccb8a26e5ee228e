#pragma once
// A row of the 16 palette colours with a foreground marker (moved with the left mouse button) and a
// background marker (moved with the right one, while it is enabled).

#include <QColor>
#include <QWidget>

namespace kvizor::windows {

// A palette entry (0..15; black for any other index) as the screen paints it.
QColor PaletteQColor(int index);

class ColorGrid : public QWidget {
  Q_OBJECT
 public:
  explicit ColorGrid(QWidget* parent = nullptr);

  int foregroundIndex() const { return foreground_; }
  int backgroundIndex() const { return background_; }
  bool backgroundEnabled() const { return backgroundEnabled_; }
  void setForegroundIndex(int index);
  void setBackgroundIndex(int index);
  void setBackgroundEnabled(bool enabled);
  // The cell under a point, -1 outside every cell.
  int cellAt(const QPoint& point) const;
  QRect cellRect(int index) const;
  // Where a marker's letters ("FG", "BG") stand in cell `index`, and the face that fits them into a
  // cell of this width.
  QRect markerRect(int index) const;
  QFont markerFont() const;
  bool MarkersFit() const;

  QSize sizeHint() const override;

 signals:
  // The left button chose a foreground colour.
  void clicked(int foregroundIndex);
  // Either marker moved (after `clicked` for the left button).
  void changed(int foregroundIndex, int backgroundIndex);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  int foreground_ = 0;
  int background_ = 0;
  bool backgroundEnabled_ = false;
};

}  // namespace kvizor::windows
