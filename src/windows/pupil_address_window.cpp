/*
 * Shows the addresses with a QR code, or a note in their place, from the state its callback gives.
 * Update fetches that state, Refresh turns it and the window's size into layout_, and paintEvent
 * draws from layout_. Clicks are matched against the same layout_, so they hit what was painted. A
 * change of state_ or of the size has to pass through Refresh, or the picture, the click areas and
 * the accessible description fall out of step.
 */
#include "windows/pupil_address_window.h"

#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "windows/qt_text.h"

namespace kvizor::windows {

PupilAddressWindow::PupilAddressWindow(QWidget* mainWindow, std::function<authoring::PupilAddressState()> state)
    : QWidget(mainWindow, Qt::Window), stateOf_(std::move(state)) {
  setObjectName(QStringLiteral("PupilAddressWindow"));
  setWindowTitle(QString::fromUtf8("Адрес для учеников"));
  // The widget is filled with the palette's Window colour before paintEvent, so painting starts
  // from white whatever the desktop's theme.
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  white.setColor(QPalette::WindowText, Qt::black);
  setPalette(white);
  setCursor(Qt::PointingHandCursor);
  resize(1000, 520);
}

void PupilAddressWindow::ShowInFront() {
  Update();
  show();
  raise();
  activateWindow();
}

void PupilAddressWindow::Update() {
  // The choice is made in this window, so it is carried over the fresh state, which would
  // otherwise overwrite it.
  const std::size_t chosen = state_.chosen;
  state_ = stateOf_ ? stateOf_() : authoring::PupilAddressState{};
  state_.chosen = chosen;
  Refresh();
}

void PupilAddressWindow::Refresh() {
  layout_ = authoring::LayOutPupilAddress(state_, width(), height());
  // What is seen is what is heard: the addresses, or why there is none.
  QStringList heard;
  if (!layout_.prompt.empty()) heard << Q(layout_.prompt);
  for (const std::string& url : layout_.urls) heard << QString::fromStdString(url);
  if (!layout_.note.empty()) heard << Q(layout_.note);
  setAccessibleName(QString::fromUtf8("Адрес для учеников"));
  setAccessibleDescription(heard.join(QLatin1Char('\n')));
  update();
}

void PupilAddressWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Refresh();
}

void PupilAddressWindow::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // A click outside the addresses or on the one already chosen changes nothing and needs no new
  // layout.
  if (auto chosen = authoring::AddressAt(layout_, at.x(), at.y()); chosen && *chosen != state_.chosen) {
    state_.chosen = *chosen;
    Refresh();
  }
}

void PupilAddressWindow::mouseDoubleClickEvent(QMouseEvent*) { ToggleFullScreen(); }

void PupilAddressWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F11) {
    ToggleFullScreen();
  } else if (event->key() == Qt::Key_Escape) {
    // Escape takes two steps: the first leaves full screen, the next closes the window.
    if (isFullScreen()) {
      showNormal();
    } else {
      close();
    }
  } else {
    QWidget::keyPressEvent(event);
  }
}

void PupilAddressWindow::ToggleFullScreen() {
  if (isFullScreen()) {
    showNormal();
  } else {
    showFullScreen();
  }
}

void PupilAddressWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  const auto& l = layout_;
  if (!isFullScreen() && l.hintBox.width > 0) {
    p.setPen(QColor(110, 110, 110));
    p.drawText(QRect(l.hintBox.x, l.hintBox.y, l.hintBox.width, l.hintBox.height), Qt::AlignLeft | Qt::AlignVCenter,
               Q(l.hint));
    p.setPen(Qt::black);
  }
  // The note takes the whole window, and the return keeps addresses and code from being drawn
  // under it.
  if (!l.note.empty()) {
    QFont f = font();
    f.setPointSize(std::max(14, height() / 22));
    p.setFont(f);
    p.drawText(rect().adjusted(24, 24, -24, -24), Qt::AlignCenter | Qt::TextWordWrap, Q(l.note));
    return;
  }
  if (!l.urlBoxes.empty()) {
    QFont prompt = font();
    // Half the size of the addresses, but at least 12 points: 40 gives 20, while 20 gives 12.
    prompt.setPointSize(std::max(12, l.urlPointSize / 2));
    p.setFont(prompt);
    const auto& first = l.urlBoxes.front();
    p.drawText(QRect(first.x, 0, first.width, first.y), Qt::AlignLeft | Qt::AlignBottom, Q(l.prompt));
  }
  for (std::size_t i = 0; i < l.urlBoxes.size(); ++i) {
    const auto& b = l.urlBoxes[i];
    const QRect box(b.x, b.y, b.width, b.height);
    const QString url = QString::fromStdString(l.urls[i]);
    QFont f = font();
    // Bold is set before the width is measured, since bold text is usually wider. Each address
    // shrinks by itself, a point at a time, and stops at 8.
    f.setBold(i == l.chosen);
    f.setPointSize(l.urlPointSize);
    // The layout's size is an estimate for a typical face; this face may be wider.
    while (f.pointSize() > 8 && QFontMetrics(f).horizontalAdvance(url) > b.width) f.setPointSize(f.pointSize() - 1);
    p.setFont(f);
    p.setPen(i == l.chosen ? QColor(0, 0, 0) : QColor(90, 90, 90));
    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, url);
    if (i == l.chosen && l.urlBoxes.size() > 1) {
      // The address the code holds is underlined; a click on another moves the code to it.
      const int y = box.center().y() + QFontMetrics(f).ascent() / 2 + 6;
      p.fillRect(QRect(b.x, y, QFontMetrics(f).horizontalAdvance(url), 4), QColor(21, 101, 192));
    }
  }
  if (l.qr && l.qrBox.width > 0) {
    // Whole pixels keep the modules equal: a box 300 wide with 29 modules gives 10 each, and the
    // 10 pixels left over stay white.
    const int module = l.qrBox.width / l.qr->size;
    p.fillRect(QRect(l.qrBox.x, l.qrBox.y, l.qrBox.width, l.qrBox.height), Qt::white);
    for (int y = 0; y < l.qr->size; ++y)
      for (int x = 0; x < l.qr->size; ++x)
        if (l.qr->At(x, y)) p.fillRect(QRect(l.qrBox.x + x * module, l.qrBox.y + y * module, module, module), Qt::black);
  }
}

}  // namespace kvizor::windows
