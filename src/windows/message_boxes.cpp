#include "windows/message_boxes.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSpacerItem>

namespace kvizor::windows {
namespace {

// The window menu, the close box and the frame of a typical title bar, with some air.
constexpr int kTitleBarButtons = 110;

}  // namespace

int TitleBarWidthFor(const QString& title) {
  const QString name = QGuiApplication::applicationDisplayName();
  // The toolkit puts the program's name after any other title on this platform.
  const QString shown = name.isEmpty() || title == name ? title : title + QStringLiteral(" — ") + name;
  QFont font = QGuiApplication::font();
  font.setBold(true);
  // Window managers draw titles a little larger than the dialogs' own text.
  font.setPointSizeF(font.pointSizeF() * 1.2);
  return QFontMetrics(font).horizontalAdvance(shown) + kTitleBarButtons;
}

void FitTitle(QMessageBox& box) {
  // A message box sets its own size from its contents; a spacer across its grid is the one way to
  // widen it that its layout keeps.
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!grid) return;
  grid->addItem(new QSpacerItem(TitleBarWidthFor(box.windowTitle()), 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                grid->rowCount(), 0, 1, grid->columnCount());
}

}  // namespace kvizor::windows
