#pragma once
// The grade bar: a five-section header whose sections carry the grade texts and whose dividers the
// teacher drags. It only shows a GradePanel and reports the mouse; the arithmetic lives in the panel.

#include <QHeaderView>

#include "authoring/grade_panel.h"

class QStandardItemModel;

namespace kvizor::windows {

class GradeHeader : public QHeaderView {
  Q_OBJECT
 public:
  explicit GradeHeader(QWidget* parent = nullptr);

  // Widths, texts and pictures as the panel has them; emits nothing.
  void Render(const authoring::GradePanel& panel);

  // The ten section pictures: 0..4 the plain sections, 5..9 the same sections when current.
  static QIcon SectionPicture(int index);

  // Where a section's text goes and in which face: beside its picture on one line, wrapped onto two,
  // or in a smaller face, whichever first shows it whole; `fits` is false when even that is too wide.
  struct SectionText {
    QRect pictureRect;  // empty when the section is too narrow for its picture
    QRect textRect;
    QFont font;
    int flags = 0;
    bool fits = true;
  };
  SectionText SectionTextLayout(int section) const;
  bool SectionTextFits(int section) const { return SectionTextLayout(section).fits; }

 signals:
  // The divider of `section` was dragged so that the section is `width` wide.
  void sectionTracked(int section, int width);
  // A mouse button went down anywhere on the bar.
  void barPressed();
  // The arrow keys chose another section, as a click on it would.
  void sectionChosen(int section);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  // The picture at the left, the text centred in the rest and cut short with "…" when it does not fit.
  void paintSection(QPainter* painter, const QRect& rect, int section) const override;

 private:
  QStandardItemModel* sections_;
  bool rendering_ = false;
  int hovered_ = -1;  // hot tracking: the section under the mouse
  int current_ = 0;   // the panel's current section, for the arrow keys
};

}  // namespace kvizor::windows
