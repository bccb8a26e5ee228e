/*
 * Finds the installed help pages and shows them in one modeless dialog that stands beside the main
 * window. ShowHelpContents drives it: it looks up index.html, builds the dialog if there is none,
 * loads the page, and places the dialog unless it is already on the screen. The dialog is kept
 * between calls in a guarded pointer, which turns null when Qt destroys the dialog, so the next
 * request builds a new one. The rectangle comes from plain arithmetic on frame rectangles that
 * touches no widget.
 */
#include "windows/help_window.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace kvizor::windows {
namespace {

constexpr QSize kHelpSize(720, 560);
// Narrower than this the pages' tables wrap badly; the window then overlaps the strip instead.
constexpr int kSmallestHelpWidth = 460;
// Between the main window's frame and the help window's.
constexpr int kGap = 4;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

QDialog* MakeHelpWindow(QWidget* parent) {
  auto* window = new QDialog(parent);
  window->setObjectName(QStringLiteral("HelpWindow"));
  window->setWindowTitle(U("Справка"));
  // A reference the teacher keeps open beside the work, not a question that blocks it.
  window->setModal(false);
  window->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* browser = new QTextBrowser(window);
  // ShowHelpContents finds the browser again by this object name and uses the result without a
  // null check, so the two strings must change together.
  browser->setObjectName(QStringLiteral("HelpBrowser"));
  browser->setAccessibleName(U("Справка"));
  browser->setOpenExternalLinks(true);

  auto button = [window](const char* name, const char* caption, const char* hint, QStyle::StandardPixmap icon) {
    auto* b = new QPushButton(window->style()->standardIcon(icon), U(caption), window);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(U(hint));
    b->setAccessibleDescription(U(hint));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter pressed while
    // reading would then click one of them.
    b->setAutoDefault(false);
    return b;
  };
  QPushButton* back = button("HelpBack", "Назад", "Предыдущая прочитанная страница (Alt+Стрелка влево)", QStyle::SP_ArrowBack);
  QPushButton* forward = button("HelpForward", "Вперёд", "Следующая прочитанная страница (Alt+Стрелка вправо)",
                                QStyle::SP_ArrowForward);
  QPushButton* contents = button("HelpContents", "Содержание", "Страница содержания", QStyle::SP_DirHomeIcon);
  back->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
  forward->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
  // No page has been read yet. From here on the browser's two availability signals switch the
  // buttons.
  back->setEnabled(false);
  forward->setEnabled(false);
  QObject::connect(back, &QPushButton::clicked, browser, &QTextBrowser::backward);
  QObject::connect(forward, &QPushButton::clicked, browser, &QTextBrowser::forward);
  QObject::connect(contents, &QPushButton::clicked, browser, &QTextBrowser::home);
  QObject::connect(browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
  QObject::connect(browser, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(6, 6, 6, 0);
  buttons->addWidget(back);
  buttons->addWidget(forward);
  buttons->addWidget(contents);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(buttons);
  layout->addWidget(browser, 1);
  window->resize(kHelpSize);
  return window;
}

void PlaceBeside(QDialog* window, QWidget* mainWindow) {
  if (!mainWindow) return;
  QWidget* main = mainWindow->window();
  const QScreen* screen = main->screen();
  if (!screen) return;
  // The frame, not the client area: the title bar is the window manager's and must stay on the screen.
  const QSize frameExtra = window->frameGeometry().size() - window->geometry().size();
  // The placement is reckoned in frame sizes, so the frame's extra is added to both widths here
  // and taken off again below: resize() sets the inside of a window, while move() places its
  // frame.
  const QRect frame = HelpWindowPlace(main->frameGeometry(), screen->availableGeometry(), kHelpSize + frameExtra,
                                      kSmallestHelpWidth + frameExtra.width());
  window->resize(frame.size() - frameExtra);
  window->move(frame.topLeft());
}

}  // namespace

// The first folder with a readable index.html wins, so a KVIZOR_HELP_DIR that points nowhere
// useful falls through to the other two places.
QString HelpContentsPath() {
  // Beside the program in a build folder, under share/ once installed; KVIZOR_HELP_DIR for a copy elsewhere.
  QStringList folders;
  const QByteArray env = qgetenv("KVIZOR_HELP_DIR");
  if (!env.isEmpty()) folders << QString::fromLocal8Bit(env);
  const QString here = QCoreApplication::applicationDirPath();
  folders << here + QStringLiteral("/help") << here + QStringLiteral("/../share/kvizor/help");
  for (const QString& folder : folders) {
    const QFileInfo page(folder + QStringLiteral("/index.html"));
    if (page.isFile() && page.isReadable()) return page.absoluteFilePath();
  }
  return {};
}

// QRect::right() and bottom() are the last pixel inside, hence each + 1. With a main frame over x
// 0..634 the help starts at 639; a screen 1280 wide leaves 641, so a wanted 720 shrinks to 641. A
// screen 1024 wide leaves 385, under 460, so the window keeps 720 and starts at 304. The height is
// cut to the screen first, which keeps the clamp's upper bound from falling below its lower one.
QRect HelpWindowPlace(const QRect& mainFrame, const QRect& screen, QSize wanted, int smallestWidth) {
  const int height = std::min(wanted.height(), screen.height());
  const int top = std::clamp(mainFrame.top(), screen.top(), screen.bottom() + 1 - height);
  const int left = mainFrame.right() + 1 + kGap;
  const int room = screen.right() + 1 - left;
  if (room >= smallestWidth) return QRect(left, top, std::min(wanted.width(), room), height);
  const int width = std::min(wanted.width(), screen.width());
  return QRect(screen.right() + 1 - width, top, width, height);
}

bool ShowHelpContents(QWidget* parent) {
  const QString contents = HelpContentsPath();
  if (contents.isEmpty()) return false;
  // One help window for the run; asking again brings it back at the contents.
  static QPointer<QDialog> window;
  // Read before the dialog is made; afterwards the pointer could not tell a new window from a kept
  // one.
  const bool fresh = !window;
  if (fresh) window = MakeHelpWindow(parent);
  auto* browser = window->findChild<QTextBrowser*>(QStringLiteral("HelpBrowser"));
  browser->setSource(QUrl::fromLocalFile(contents));
  if (browser->document()->isEmpty()) return false;
  // A window still open stays where the teacher moved it; a new or closed one is placed afresh.
  if (fresh || !window->isVisible()) PlaceBeside(window, parent);
  window->show();
  window->raise();
  window->activateWindow();
  return true;
}

}  // namespace kvizor::windows
