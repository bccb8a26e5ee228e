// The server tab's switch "Собирать результаты": the journal in the served folder, the pages that ask
// for the pupil's name, the results arriving while pupils take tests, and the list back after a restart.

#include <filesystem>
#include <fstream>

#include <QCheckBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include "browser/results_layer.h"
#include "document/fonts.h"
#include "server/web_server.h"
#include "windows/application.h"
#include "windows/server_tab.h"
#include "window_steps.h"

using namespace kvizor;
using namespace kvizor::windows;
using namespace kvizor::windows::testing;
using authoring::MainTab;

// Runs the program twice over one served folder to show that a pupil's result goes from an HTTP
// post into the journal, the rows in memory and the list on the tab, and comes back from the
// journal in the second run. The first run fetches the same page with the switch off, on and off
// again, because the reference element must be in it just while results are collected. The second
// run posts nothing, so its single row can come from nowhere but the journal.
class ServerResultsTest : public QObject {
  Q_OBJECT

 private:
  // Belongs to the test object and not to one run, so the folder and the journal in it outlive the
  // first program and are there for the second.
  QTemporaryDir scratch_;
  // Handed to each Application by address, so it has to live longer than all of them.
  const FontCatalog fonts_;

  std::unique_ptr<Application> Start() {
    auto app = std::make_unique<Application>(TestStartOptions(scratch_, &fonts_));
    app->Window().show();
    app->Window().Tabs()->setCurrentIndex(static_cast<int>(MainTab::Server));
    return app;
  }

 private slots:
  void resultsFillTheListAndSurviveARestart() {
    const std::string site = scratch_.path().toStdString() + "/site";
    std::filesystem::create_directories(site);
    std::ofstream(site + "/index.htm", std::ios::binary) << "<html>\r\n<head>\r\n</head>\r\n</html>\r\n";
    const QByteArray page = "GET /index.htm HTTP/1.1\r\nUser-Agent: Firefox/120\r\nConnection: keep-alive\r\n\r\n";
    const QByteArray element = QByteArray::fromStdString(browser::ResultsReferenceElement());
    {
      // The program lives in this block: the closing brace destroys it before the second one
      // starts on the same scratch folder.
      auto app = Start();
      MainWindow& w = app->Window();
      ServerTab& tab = *w.Server();
      auto* collect = Find<QCheckBox>(&w, "CollectResults");
      QCOMPARE(collect->text(), QString::fromUtf8("Собирать результаты"));
      QVERIFY(!collect->isChecked());
      Find<QPushButton>(&w, "StartStopServBtn")->click();
      QVERIFY(tab.WebServer().Listening());
      // Set before the switch is clicked, because the click creates results.csv in the folder
      // being served at that moment.
      tab.WebServer().SetServedFolder(site);
      const int port = tab.WebServer().BoundPort();
      QVERIFY(!AskServer(port, page).contains(element));  // off: no name asked, nothing sent

      collect->click();
      QVERIFY(tab.Results().Collecting());
      QVERIFY(std::filesystem::exists(site + "/results.csv"));
      QVERIFY(AskServer(port, page).contains(element));
      // The body is percent-encoded UTF-8: the pupil decodes to "Аня" and the grade to "Уд.", and
      // 2 right of 4 agrees with the 50 percent sent.
      const QByteArray reply = AskServer(port, ResultPost("page=index.htm&pupil=%D0%90%D0%BD%D1%8F&right=2&questions=4"
                                                    "&percent=50&grade=%D0%A3%D0%B4.&seconds=30"));
      QVERIFY2(reply.startsWith("HTTP/1.1 204 "), reply.constData());
      // The 204 may reach the client before the row is in memory, so the row is waited for and not
      // read at once.
      QTRY_COMPARE_WITH_TIMEOUT(tab.Results().Rows().size(), std::size_t{1}, 5000);
      QCOMPARE(tab.Results().Rows()[0].pupil, std::string("Аня"));
      QCOMPARE(tab.Results().Rows()[0].percent, std::string("50"));
      QTreeWidget* list = tab.ResultsList();
      QVERIFY(list->isVisible());
      QCOMPARE(list->topLevelItemCount(), 1);
      QCOMPARE(list->topLevelItem(0)->text(0), QString::fromUtf8("Аня"));
      QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("index.htm"));
      QCOMPARE(list->topLevelItem(0)->text(2), QStringLiteral("50%"));
      QCOMPARE(list->topLevelItem(0)->text(3), QString::fromUtf8("Уд."));

      collect->click();  // off again: the pages no longer ask, posts are not taken
      QVERIFY(!tab.Results().Collecting());
      QVERIFY(!tab.ResultsList()->isVisible());
      QVERIFY(!AskServer(port, page).contains(element));
    }
    // The program started again: switched on, the list is what the journal holds.
    auto app = Start();
    ServerTab& tab = *app->Window().Server();
    tab.WebServer().SetServedFolder(site);
    Find<QCheckBox>(&app->Window(), "CollectResults")->click();
    // No wait here: the row must be there as soon as the click returns, even though this run never
    // switches the server on.
    QCOMPARE(tab.Results().Rows().size(), std::size_t{1});
    QCOMPARE(tab.Results().Rows()[0].grade, std::string("Уд."));
    QCOMPARE(tab.ResultsList()->topLevelItemCount(), 1);
  }
};

QTEST_MAIN(ServerResultsTest)
#include "server_results_test.moc"
