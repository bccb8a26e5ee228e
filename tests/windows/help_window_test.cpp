// The help: its pages as installed (every link leads to a page that is there, no developer's commands),
// the window's Back and Forward through the pages read, and its place beside the main window.

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QtTest>

#include "windows/help_window.h"
#include "windows/web_engine_setup.h"
#include "window_rig.h"

using namespace kvizor::windows;

class HelpWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void everyLinkLeadsToAPageAndNoPageTalksToDevelopers() {
    const QString contents = HelpContentsPath();
    QVERIFY(!contents.isEmpty());
    const QDir folder = QFileInfo(contents).dir();
    const QRegularExpression link(QStringLiteral("href=\"([^\"#:]+)(#[^\"]*)?\""));
    QStringList reached{QStringLiteral("index.html")};
    QStringList faults;
    for (const QString& page : folder.entryList({QStringLiteral("*.html")})) {
      QFile file(folder.filePath(page));
      QVERIFY(file.open(QIODevice::ReadOnly));
      const QString text = QString::fromUtf8(file.readAll());
      for (auto m = link.globalMatch(text); m.hasNext();) {
        const QString target = m.next().captured(1);
        if (!folder.exists(target)) faults << page + QStringLiteral(" -> ") + target;
        if (page == QLatin1String("index.html")) reached << target;
      }
      for (const char* developer : {"scripts/", "run.sh", "cmake", "ctest"})
        if (text.contains(QString::fromLatin1(developer))) faults << page + QStringLiteral(" names ") + developer;
    }
    // Every page is listed in the contents, so a teacher can find it.
    for (const QString& page : folder.entryList({QStringLiteral("*.html")}))
      if (!reached.contains(page)) faults << page + QStringLiteral(" is not in the contents");
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
  }

  void backAndForwardGoThroughThePagesRead() {
    QWidget main;
    main.setGeometry(0, 0, 300, 120);
    main.show();
    QVERIFY(ShowHelpContents(&main));
    auto* help = main.findChild<QDialog*>(QStringLiteral("HelpWindow"));
    QVERIFY(help && help->isVisible());
    auto* browser = help->findChild<QTextBrowser*>(QStringLiteral("HelpBrowser"));
    auto* back = help->findChild<QPushButton*>(QStringLiteral("HelpBack"));
    auto* forward = help->findChild<QPushButton*>(QStringLiteral("HelpForward"));
    QVERIFY(browser && back && forward);
    QCOMPARE(back->text(), QString::fromUtf8("Назад"));
    QCOMPARE(forward->text(), QString::fromUtf8("Вперёд"));
    QVERIFY(!back->isEnabled() && !forward->isEnabled());

    const QUrl index = browser->source();
    browser->setSource(index.resolved(QUrl(QStringLiteral("editing.html"))));  // as a click on its link does
    QVERIFY(browser->toPlainText().contains(QStringLiteral("Ctrl+Y")));
    QVERIFY(back->isEnabled());
    back->click();
    QCOMPARE(browser->source(), index);
    QVERIFY(forward->isEnabled() && !back->isEnabled());
    forward->click();
    QVERIFY(browser->source().toString().endsWith(QStringLiteral("editing.html")));
    help->findChild<QPushButton*>(QStringLiteral("HelpContents"))->click();
    QCOMPARE(browser->source(), index);
    help->close();
  }

  void standsBesideTheMainWindow() {
    const QSize wanted(720, 560);
    struct Case {
      QRect main, screen, expected;
    };
    const Case cases[] = {
        // Room to the right: beside the strip, at its top, full size.
        {{0, 0, 640, 150}, {0, 0, 1920, 1080}, {644, 0, 720, 560}},
        // Less room, but enough: narrower.
        {{0, 0, 640, 150}, {0, 0, 1280, 1024}, {644, 0, 636, 560}},
        // No room: at the screen's right edge, over the strip's end.
        {{0, 0, 640, 150}, {0, 0, 1024, 768}, {304, 0, 720, 560}},
        // A low screen: as tall as it, and never above its top (a panel at the top).
        {{0, 30, 640, 150}, {0, 30, 1920, 470}, {644, 30, 720, 470}},
    };
    for (const Case& c : cases) QCOMPARE(HelpWindowPlace(c.main, c.screen, wanted, 460), c.expected);
  }
};

KVIZOR_WINDOW_TEST_MAIN(HelpWindowTest)
#include "help_window_test.moc"
