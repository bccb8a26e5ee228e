#include "windows/help_window.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace kvizor::windows {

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

bool ShowHelpContents(QWidget* parent) {
  const QString contents = HelpContentsPath();
  if (contents.isEmpty()) return false;
  // One help window for the run; asking again brings it back at the contents.
  static QPointer<QDialog> window;
  if (!window) {
    window = new QDialog(parent);
    window->setObjectName(QStringLiteral("HelpWindow"));
    window->setWindowTitle(QString::fromUtf8("KVIZOR — справка"));
    window->resize(720, 560);
    auto* browser = new QTextBrowser(window);
    browser->setObjectName(QStringLiteral("HelpBrowser"));
    browser->setAccessibleName(QString::fromUtf8("Справка"));
    browser->setOpenExternalLinks(true);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);
  }
  auto* browser = window->findChild<QTextBrowser*>(QStringLiteral("HelpBrowser"));
  browser->setSource(QUrl::fromLocalFile(contents));
  if (browser->document()->isEmpty()) return false;
  window->show();
  window->raise();
  window->activateWindow();
  return true;
}

}  // namespace kvizor::windows
