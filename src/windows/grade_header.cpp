/*
 * Draws the bar of grade sections and reports what the user does on it. Render() copies texts,
 * pictures and widths from the grade panel into a small header model, which painting then reads.
 * Dragged widths, arrow keys and mouse presses go out as signals; the bar does not change the
 * current section itself, but takes it from the panel at the next Render(). Painting and text
 * fitting share one layout, so the picture, the text and the decision to shorten it agree.
 */
#include "windows/grade_header.h"

#include <QFontInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStandardItemModel>
#include <QStyleOptionFocusRect>
#include <QStyleOptionHeader>

#include "windows/qt_text.h"

namespace kvizor::windows {
namespace {

constexpr int kPictureSize = 16;

// From the lowest grade to the highest: red, orange, yellow, light green, green.
const QColor kGradeColours[authoring::kGradeSections] = {
    QColor(200, 40, 40), QColor(230, 120, 30), QColor(220, 190, 20), QColor(120, 190, 50), QColor(30, 150, 60)};

// Indexes from kCurrentPictureOffset up are the current-section versions of the same grades: the
// offset plus 2 gives grade 2, drawn highlighted with the digit 3.
QPixmap DrawSectionPicture(int index) {
  const bool current = index >= authoring::kCurrentPictureOffset;
  const int grade = index % authoring::kCurrentPictureOffset;
  QPixmap pixmap(kPictureSize, kPictureSize);
  // A new pixmap's contents are undefined until it is filled.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // The disc is 13 pixels wide, set in by 1.5 so that the outer half of the pen is not clipped at
  // the edge.
  const QRectF disc(1.5, 1.5, kPictureSize - 3, kPictureSize - 3);
  const QColor colour = kGradeColours[grade];
  if (current) {
    // The current section: a filled disc with a dark ring, so it stands out on the bar.
    p.setPen(QPen(QColor(30, 30, 30), 1.5));
    p.setBrush(colour);
  } else {
    p.setPen(QPen(colour.darker(120), 1.2));
    p.setBrush(QColor(250, 250, 250));
  }
  p.drawEllipse(disc);
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(10);
  f.setBold(true);
  p.setFont(f);
  p.setPen(current ? Qt::white : colour.darker(130));
  p.drawText(QRectF(0, 0, kPictureSize, kPictureSize), Qt::AlignCenter, QString::number(grade + 1));
  return pixmap;
}

}  // namespace

GradeHeader::GradeHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
  // No rows are needed: a header view reads only the column headers.
  sections_ = new QStandardItemModel(0, authoring::kGradeSections, this);
  setModel(sections_);
  setSectionsMovable(false);
  setSectionsClickable(true);
  setHighlightSections(false);
  setStretchLastSection(false);
  // Lets a section be dragged down to no width at all.
  setMinimumSectionSize(0);
  setSectionResizeMode(QHeaderView::Interactive);
  setDefaultAlignment(Qt::AlignCenter);
  // A long grade text keeps its beginning in sight.
  setTextElideMode(Qt::ElideRight);
  // The teacher without a mouse reaches the grade texts with Tab and the arrow keys.
  setFocusPolicy(Qt::StrongFocus);
  // Hot tracking: the section under the mouse is drawn raised.
  setMouseTracking(true);
  setAttribute(Qt::WA_Hover);
  QFont f(QStringLiteral("Arial"), 8);
  f.setItalic(true);
  setFont(f);
  for (int i = 0; i < authoring::kGradeSections; ++i) {
    sections_->setHeaderData(i, Qt::Horizontal, QColor(Qt::red), Qt::ForegroundRole);
    sections_->setHeaderData(i, Qt::Horizontal, f, Qt::FontRole);
  }
  // sectionResized comes both from the user's drag and from resizeSection() in Render(); the flag
  // lets only the former out, so the panel's own widths are not sent back as tracked ones.
  connect(this, &QHeaderView::sectionResized, this, [this](int section, int, int width) {
    if (!rendering_) emit sectionTracked(section, width);
  });
}

// The pictures are drawn once, at the first call, which must come after the application object
// exists because pixmaps need it. An index out of range, negative included, throws
// std::out_of_range.
QIcon GradeHeader::SectionPicture(int index) {
  static const auto pictures = [] {
    std::vector<QIcon> all;
    for (int i = 0; i < 2 * authoring::kGradeSections; ++i) all.emplace_back(DrawSectionPicture(i));
    return all;
  }();
  return pictures.at(static_cast<std::size_t>(index));
}

void GradeHeader::Render(const authoring::GradePanel& panel) {
  rendering_ = true;
  current_ = panel.Current();
  for (int i = 0; i < authoring::kGradeSections; ++i) {
    const QString text = Q(panel.SectionText(i));
    // Unchanged texts and widths are left alone, which spares the header needless updates.
    if (sections_->headerData(i, Qt::Horizontal).toString() != text)
      sections_->setHeaderData(i, Qt::Horizontal, text);
    sections_->setHeaderData(i, Qt::Horizontal, SectionPicture(panel.PictureOf(i)), Qt::DecorationRole);
    if (sectionSize(i) != panel.Widths()[static_cast<std::size_t>(i)])
      resizeSection(i, panel.Widths()[static_cast<std::size_t>(i)]);
  }
  rendering_ = false;
}

void GradeHeader::mouseMoveEvent(QMouseEvent* event) {
  const int under = logicalIndexAt(event->position().toPoint());
  if (under != hovered_) {
    hovered_ = under;
    // Two sections change their look, the one left and the one entered, so the whole bar is
    // repainted. Past the last section the index is -1 and none is raised.
    viewport()->update();
  }
  QHeaderView::mouseMoveEvent(event);
}

void GradeHeader::leaveEvent(QEvent* event) {
  hovered_ = -1;
  viewport()->update();
  QHeaderView::leaveEvent(event);
}

void GradeHeader::paintSection(QPainter* painter, const QRect& rect, int section) const {
  if (!rect.isValid()) return;
  QStyleOptionHeader option;
  initStyleOption(&option);
  option.rect = rect;
  option.section = section;
  option.state |= QStyle::State_Raised;
  if (isEnabled()) option.state |= QStyle::State_Enabled;
  if (section == hovered_) option.state |= QStyle::State_MouseOver;
  painter->save();
  style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
  const SectionText layout = SectionTextLayout(section);
  const QIcon picture = model()->headerData(section, orientation(), Qt::DecorationRole).value<QIcon>();
  if (!picture.isNull() && !layout.pictureRect.isEmpty()) picture.paint(painter, layout.pictureRect);
  painter->setFont(layout.font);
  painter->setPen(isEnabled() ? QColor(Qt::red) : palette().color(QPalette::Disabled, QPalette::WindowText));
  const QString text = model()->headerData(section, orientation()).toString();
  painter->drawText(layout.textRect, layout.flags,
                    layout.fits ? text : QFontMetrics(layout.font).elidedText(text, Qt::ElideRight, layout.textRect.width()));
  if (hasFocus() && section == current_) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = rect.adjusted(2, 2, -2, -2);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, this);
  }
  painter->restore();
}

// Finds where the picture and text go and the largest face that holds the text. A section 100 wide
// has 92 inside its margins; the picture and its gap take 19, leaving 73 for the text. One 20 wide
// has 12 inside, too little for the picture, so the text gets all of it.
GradeHeader::SectionText GradeHeader::SectionTextLayout(int section) const {
  SectionText layout;
  const QRect rect(sectionViewportPosition(section), 0, sectionSize(section), viewport()->height());
  const QRect inside = rect.adjusted(4, 1, -4, -1);
  int textLeft = inside.left();
  if (inside.width() >= kPictureSize) {
    layout.pictureRect = QRect(inside.left(), rect.top() + (rect.height() - kPictureSize) / 2, kPictureSize, kPictureSize);
    textLeft += kPictureSize + 3;
  }
  // At an inner width of 16 to 18 the picture leaves less than nothing for the text; the width is
  // then held at 0.
  layout.textRect = QRect(textLeft, inside.top(), std::max(0, inside.right() - textLeft + 1), inside.height());
  const QString text = model()->headerData(section, orientation()).toString();
  // The grade texts are long words ("Неудовлетворительно.") in a face wider than the one the bar was
  // drawn for: a second line first, then a smaller face down to one that is still legible.
  constexpr int kSmallestPixels = 7;
  QFont font = this->font();
  const int pixels = QFontInfo(font).pixelSize();
  // Each size is tried on one line and then wrapped before going smaller: from 11 pixels, 11
  // plain, 11 wrapped, 10 plain, down to 7 wrapped. Wrapping breaks between words, so a single
  // long word still needs a smaller face.
  for (int size = pixels; size >= kSmallestPixels; --size) {
    if (size != pixels) font.setPixelSize(size);
    for (int flags : {int(Qt::AlignCenter), int(Qt::AlignCenter | Qt::TextWordWrap)}) {
      const QRect need = QFontMetrics(font).boundingRect(layout.textRect, flags, text);
      if (need.width() <= layout.textRect.width() && need.height() <= layout.textRect.height()) {
        layout.font = font;
        layout.flags = flags;
        return layout;
      }
    }
  }
  // Nothing fitted: back to the full-size face on one line, with `fits` false telling paintSection
  // to shorten the text.
  layout.font = this->font();
  layout.flags = Qt::AlignCenter;
  layout.fits = text.isEmpty();
  return layout;
}

void GradeHeader::focusInEvent(QFocusEvent* event) {
  QHeaderView::focusInEvent(event);
  // The focus frame is drawn inside the viewport, so that is what must be repainted when focus
  // comes or goes.
  viewport()->update();
}

void GradeHeader::focusOutEvent(QFocusEvent* event) {
  QHeaderView::focusOutEvent(event);
  viewport()->update();
}

void GradeHeader::keyPressEvent(QKeyEvent* event) {
  int next = -1;
  switch (event->key()) {
    case Qt::Key_Left: next = current_ - 1; break;
    case Qt::Key_Right: next = current_ + 1; break;
    case Qt::Key_Home: next = 0; break;
    case Qt::Key_End: next = authoring::kGradeSections - 1; break;
    default: QHeaderView::keyPressEvent(event); return;
  }
  // Left on the first section gives -1 and Right on the last gives kGradeSections; neither is
  // reported, but the key still counts as handled.
  if (next >= 0 && next < authoring::kGradeSections) emit sectionChosen(next);
  event->accept();
}

void GradeHeader::mousePressEvent(QMouseEvent* event) {
  // Sent before the base class handles the press, so listeners hear it ahead of the header's own
  // section signals.
  emit barPressed();
  QHeaderView::mousePressEvent(event);
}

}  // namespace kvizor::windows
