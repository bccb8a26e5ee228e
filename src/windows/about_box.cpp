/*
 * Builds a fixed-size modal dialog out of widgets placed at pixel coordinates, and draws its
 * pictures with QPainter instead of loading them. The constructor creates the widgets, with
 * creation order deciding which sibling covers which, and then calls Render. From there a click on
 * label7_ or a timer timeout changes animation_, and Render copies the new state into the widgets.
 * Render also starts and stops the timer to match the animation, so a change of state has to be
 * followed by Render to take effect. Closing goes through done, which ends the animation before
 * the dialog itself finishes.
 */
#include "windows/about_box.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace kvizor::windows {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// An ellipse or a rectangle with a fill and an outline, like the shapes of a drawing.
class Shape : public QWidget {
 public:
  Shape(QWidget* parent, bool ellipse, QColor fill, QColor outline) : QWidget(parent), ellipse_(ellipse), fill_(fill), outline_(outline) {
    // Mouse events pass through to whatever lies underneath, so a shape lying over label7_ does
    // not swallow its clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(fill_);
    p.setPen(QPen(outline_, 1));
    // A one-pixel pen is centred on the outline, so the rectangle is drawn in by half a pixel to
    // keep the whole stroke inside the widget. A 30 by 8 shape is drawn from 0.5 to 29.5 across
    // and from 0.5 to 7.5 down.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (ellipse_) p.drawEllipse(r);
    else p.drawRect(r);
  }

 private:
  bool ellipse_;
  QColor fill_;
  QColor outline_;
};

// The program's icon: a test sheet with a tick.
QPixmap IconPixmap(int size) {
  QPixmap pixmap(size, size);
  // A new pixmap holds undefined pixels; the transparent fill lets the panel show around the
  // sheet.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0, 0, 128), 1.5));
  p.setBrush(QColor(255, 255, 230));
  p.drawRoundedRect(QRectF(5.5, 2.5, size - 11, size - 5), 2, 2);
  p.setPen(QPen(QColor(120, 120, 160), 1));
  // Ruled lines of the sheet, five pixels apart. At size 33 the limit is 27, which gives y = 9,
  // 14, 19 and 24, each running from x = 9 to 24.
  for (int y = 9; y < size - 6; y += 5) p.drawLine(QPointF(9, y), QPointF(size - 9, y));
  p.setPen(QPen(QColor(200, 0, 0), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolyline(QPolygonF{QPointF(10, size * 0.55), QPointF(15, size * 0.75), QPointF(size - 7, size * 0.3)});
  return pixmap;
}

// The picture of the credits scene: an owl in a mortarboard, the school's emblem of the program.
QPixmap ScenePixmap(QSize size) {
  QPixmap pixmap(size);
  pixmap.fill(QColor(0, 0, 128));
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal w = size.width(), h = size.height();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(160, 110, 60));
  p.drawEllipse(QRectF(w * 0.15, h * 0.3, w * 0.7, h * 0.62));
  p.setBrush(QColor(255, 255, 255));
  // The eyes take both width and height from w, so they stay round although the picture is taller
  // than wide; at w = 60 each is 15.6 across.
  p.drawEllipse(QRectF(w * 0.22, h * 0.4, w * 0.26, w * 0.26));
  p.drawEllipse(QRectF(w * 0.52, h * 0.4, w * 0.26, w * 0.26));
  p.setBrush(QColor(0, 0, 0));
  p.drawEllipse(QRectF(w * 0.30, h * 0.46, w * 0.1, w * 0.1));
  p.drawEllipse(QRectF(w * 0.60, h * 0.46, w * 0.1, w * 0.1));
  p.setBrush(QColor(255, 200, 0));
  p.drawPolygon(QPolygonF{QPointF(w * 0.45, h * 0.62), QPointF(w * 0.55, h * 0.62), QPointF(w * 0.5, h * 0.72)});
  p.setBrush(QColor(20, 20, 20));
  p.drawPolygon(QPolygonF{QPointF(w * 0.1, h * 0.27), QPointF(w * 0.5, h * 0.12), QPointF(w * 0.9, h * 0.27),
                          QPointF(w * 0.5, h * 0.38)});
  // The tassel needs a pen again, since the filled parts above were painted with none.
  p.setPen(QPen(QColor(255, 200, 0), 1.5));
  p.drawLine(QPointF(w * 0.85, h * 0.27), QPointF(w * 0.85, h * 0.45));
  return pixmap;
}

QLabel* Label(QWidget* parent, const char* name, const QString& text, QRect place) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setGeometry(place);
  return l;
}

// Changes only the text colour: the widget's current palette is copied, altered and set back, so
// its other roles stay as they were.
void Colour(QWidget* w, QColor text) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, text);
  w->setPalette(p);
}

}  // namespace

// The sums are created on the first call and live until the program ends; every caller gets a
// reference to the same object.
authoring::AboutAccumulators& RunAboutAccumulators() {
  static authoring::AboutAccumulators sums;
  return sums;
}

// Without sums from the caller the box uses those of the whole run. The widget and timer pointers
// have no value until this body sets them, so Render may be called only at its end.
AboutBox::AboutBox(QWidget* parent, authoring::AboutAccumulators* sums)
    : QDialog(parent), animation_(sums ? *sums : RunAboutAccumulators()) {
  setObjectName(QStringLiteral("TAboutBox"));
  setWindowTitle(U("О программе"));
  setModal(true);
  setFixedSize(298, 211);
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPointSize(8);
  setFont(font);

  auto* panel2 = new QFrame(this);
  panel2->setObjectName(QStringLiteral("Panel2"));
  panel2->setFrameShape(QFrame::Panel);
  panel2->setFrameShadow(QFrame::Raised);
  panel2->setLineWidth(2);
  panel2->setGeometry(1, 8, 297, 201);

  auto* image1 = Label(panel2, "Image1", {}, QRect(8, 8, 33, 33));
  image1->setPixmap(IconPixmap(33));
  auto* label3 = Label(panel2, "Label3", QStringLiteral("v 1.8"), QRect(9, 38, 36, 14));
  QFont bold = font;
  bold.setBold(true);
  label3->setFont(bold);
  // The size depends on the font, so this has to follow setFont.
  label3->adjustSize();
  Colour(label3, QColor(0, 0, 128));
  // The installed package's version under the program's own, the figure a teacher reads out when asking
  // for help with a classroom machine.
  auto* packageVersion = Label(panel2, "PackageVersion", U("пакет\n") + QStringLiteral(KVIZOR_PACKAGE_VERSION),
                               QRect(4, 54, 42, 28));
  packageVersion->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  auto* label5 = Label(panel2, "Label5",
                       U("Составитель скриптов к тестам для просмотра в обозревателе IE с применением графики. "
                         "Web-сервер. 27.10.2002 - 24.08.2004 г."),
                       QRect(8, 152, 281, 41));
  label5->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  label5->setWordWrap(true);

  auto* bevel1 = new QFrame(panel2);
  bevel1->setObjectName(QStringLiteral("Bevel1"));
  bevel1->setFrameShape(QFrame::Box);
  bevel1->setFrameShadow(QFrame::Sunken);
  // Leaves a margin of three pixels around panel1_ on every side: 47 to 288 across against 50 to
  // 285, and 7 to 146 down against 10 to 143.
  bevel1->setGeometry(47, 7, 241, 139);

  panel1_ = new QFrame(panel2);
  panel1_->setObjectName(QStringLiteral("Panel1"));
  // Without this the Window colour that Render sets on the panel would not be painted.
  panel1_->setAutoFillBackground(true);
  panel1_->setGeometry(50, 10, 235, 133);

  // The index in shape_ is one less than the number in the trailing comment. The ellipse starts
  // far outside the panel, which clips it, so only its lower right part shows, up to x = 161 and y
  // = 97.
  shape_[2] = new Shape(panel1_, true, QColor(255, 255, 255), QColor(0, 0, 0));  // Shape3
  shape_[2]->setGeometry(-144, -88, 305, 185);
  label6_ = Label(panel1_, "Label6", QStringLiteral("S"), QRect(156, -4, 62, 104));
  QFont big;
  big.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
  // Sized in pixels, like the label's rectangle, so the letter does not grow with the screen's
  // resolution setting.
  big.setPixelSize(93);
  label6_->setFont(big);
  label6_->setAttribute(Qt::WA_TransparentForMouseEvents);
  label7_ = Label(panel1_, "Label7", QStringLiteral("cript"), QRect(203, 28, 26, 13));
  label7_->setFont(bold);
  Colour(label7_, QColor(255, 0, 0));
  label7_->setCursor(Qt::PointingHandCursor);
  // The label sizes itself to its word, as it did in the face it was drawn for.
  label7_->adjustSize();
  // A QLabel has no clicked signal, so its mouse events are caught in eventFilter.
  label7_->installEventFilter(this);
  shape_[0] = new Shape(panel1_, false, QColor(0, 0, 0), QColor(0, 0, 0));  // Shape1
  shape_[0]->setGeometry(171, 19, 30, 8);
  shape_[1] = new Shape(panel1_, true, QColor(255, 255, 0), QColor(0, 0, 0));  // Shape2
  shape_[1]->setGeometry(204, 25, 5, 5);
  shape_[3] = new Shape(panel1_, true, QColor(0, 0, 0), QColor(255, 255, 0));  // Shape4
  shape_[3]->setGeometry(160, 88, 137, 89);

  credit_[0] = Label(panel1_, "Label4", U("KVIZOR-студия"), QRect(3, 105, 83, 11));
  credit_[0]->setWordWrap(true);
  credit_[0]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  credit_[1] = Label(panel1_, "Label8", U("школьным учителям"), QRect(6, 120, 121, 13));
  QFont small = bold;
  small.setPixelSize(9);
  for (QLabel* l : {credit_[0], credit_[1]}) {
    l->setFont(small);
    Colour(l, QColor(255, 0, 0));
  }
  // Runs from x = -1 to 240 on a panel 235 wide, so the band reaches both edges.
  credit_[2] = Label(panel1_, "Label9", U("Тесты для своего класса"), QRect(-1, 88, 241, 13));
  credit_[2]->setAlignment(Qt::AlignCenter);
  credit_[2]->setAutoFillBackground(true);
  {
    QPalette p = credit_[2]->palette();
    p.setColor(QPalette::Window, palette().color(QPalette::Highlight));
    p.setColor(QPalette::WindowText, QColor(255, 255, 0));
    credit_[2]->setPalette(p);
  }
  credit_[2]->setFont(small);
  // Created before image2_ and so behind it. It sits three pixels lower, which leaves a dark strip
  // under the picture; Render later changes only x.
  shape_[4] = new Shape(panel1_, false, QColor(0, 0, 128), QColor(0, 0, 128));  // Shape5
  shape_[4]->setGeometry(11, 8, 61, 73);
  image2_ = Label(panel1_, "Image2", {}, QRect(9, 5, 60, 73));
  image2_->setPixmap(ScenePixmap(QSize(60, 73)));
  image2_->setScaledContents(true);

  QFont title;
  // A TrueType sans serif of Arial's measure where the original face is missing.
  title.setFamilies({QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
  title.setPointSize(18);
  title.setBold(true);
  // The blue copy is made first and lies three pixels right of and below the yellow one, giving
  // the name a shadow.
  label2_ = Label(panel1_, "Label2", QStringLiteral("KVIZOR"), QRect(92, 49, 112, 31));
  label1_ = Label(panel1_, "Label1", QStringLiteral("KVIZOR"), QRect(89, 46, 112, 31));
  for (QLabel* l : {label2_, label1_}) {
    l->setFont(title);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  Colour(label2_, QColor(0, 0, 128));
  Colour(label1_, QColor(255, 255, 0));
  // The word "cript" stays clickable above the name.
  label7_->raise();

  timer_ = new QTimer(this);
  timer_->setObjectName(QStringLiteral("Timer1"));
  // The timer is only prepared here; Render starts it once the animation asks for it.
  timer_->setInterval(1);
  // Each timeout is one step of the slide, so its pace depends on the timer's accuracy.
  timer_->setTimerType(Qt::PreciseTimer);
  connect(timer_, &QTimer::timeout, this, [this] { TickOnce(); });
  Render();
}

void AboutBox::ClickScript() {
  animation_.ToggleScene();
  Render();
}

void AboutBox::TickOnce() {
  animation_.Tick();
  Render();
}

// Acts on the release of the left button over label7_ and consumes that event; the rest goes to
// QDialog. The event type is tested before the cast, because only a mouse event can be read as
// QMouseEvent.
bool AboutBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == label7_ && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    ClickScript();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// Accepting, rejecting and closing the window all end here. The timer is stopped directly, without
// Render, so no further tick comes from it after the dialog has closed.
void AboutBox::done(int result) {
  animation_.Close();
  timer_->stop();
  QDialog::done(result);
}

// Brings the widgets in line with animation_ and keeps no state of its own, so it can be called
// after any change.
void AboutBox::Render() {
  const bool scene = animation_.SceneVisible();
  image2_->setVisible(scene);
  for (QLabel* l : credit_) l->setVisible(scene);
  for (QWidget* s : shape_) s->setVisible(scene);
  QPalette p = panel1_->palette();
  p.setColor(QPalette::Window, animation_.PanelYellow() ? QColor(255, 255, 0) : palette().color(QPalette::Button));
  panel1_->setPalette(p);

  const authoring::AboutPositions& at = animation_.Positions();
  // Only x comes from the animation; y stays as the constructor set it. Widgets not listed below,
  // such as credit_[1] and shape_[3], keep their place.
  auto left = [](QWidget* w, int x) { w->move(x, w->y()); };
  left(image2_, at.image2);
  left(label1_, at.label1);
  left(label2_, at.label2);
  left(credit_[0], at.credit1);
  left(label6_, at.label6);
  left(label7_, at.label7);
  left(shape_[0], at.shape1);
  left(shape_[1], at.shape2);
  left(shape_[4], at.shape5);

  // Starting a running QTimer restarts its interval, so it is started only when idle.
  if (animation_.TimerEnabled() && !timer_->isActive()) timer_->start();
  if (!animation_.TimerEnabled() && timer_->isActive()) timer_->stop();
}

}  // namespace kvizor::windows
