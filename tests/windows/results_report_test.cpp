// The results window in the program: in front of the main window, the page each pupil took, the times
// in local time, and "Отчёт" following the journal as results arrive and saved as a file; the pupils'
// address window offered when the server is switched on.

#include <filesystem>
#include <fstream>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include "authoring/pupil_address.h"
#include "document/fonts.h"
#include "report/class_report.h"
#include "server/web_server.h"
#include "windows/application.h"
#include "windows/pupil_address_window.h"
#include "windows/results_window.h"
#include "windows/server_tab.h"
#include "windows/web_engine_setup.h"
#include "window_rig.h"
#include "window_steps.h"

using namespace kvizor;
using namespace kvizor::windows;
using namespace kvizor::windows::testing;
using authoring::MainTab;

namespace {

int Post(int port, const QByteArray& body) { return AskServer(port, ResultPost(body)).mid(9, 3).toInt(); }

QByteArray ResultBody(const char* pupil, int right, const char* wrong) {
  return "page=Test.htm&pupil=" + QByteArray(pupil).toPercentEncoding() + "&right=" + QByteArray::number(right) +
         "&questions=4&percent=" + QByteArray::number(right * 25) + "&grade=g&seconds=30&wrong=" + wrong;
}

QString PlainText(QWebEnginePage* page) {
  QString text;
  bool done = false;
  page->toPlainText([&](const QString& t) {
    text = t;
    done = true;
  });
  if (!QTest::qWaitFor([&] { return done; }, 10000)) qWarning("no text from the report's page");
  return text;
}

// Under a real X server, what the screen shows of a window, for the pictures of the docs and for a look.
void TakePicture(QWidget* window, const char* name) {
  const QByteArray folder = qgetenv("KVIZOR_SCREENSHOTS");
  if (folder.isEmpty()) return;
  QTest::qWait(300);
  QApplication::processEvents();
  window->screen()->grabWindow(window->winId()).save(QString::fromLocal8Bit(folder) + "/" + name + ".png");
}

}  // namespace

class ResultsReportTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir scratch_;
  const FontCatalog fonts_;

 private slots:
  void theReportFollowsTheJournal() {
    const std::string site = scratch_.path().toStdString() + "/site";
    std::filesystem::create_directories(site);
    std::ofstream(site + "/Test.htm", std::ios::binary) << "<html>\r\n<head>\r\n</head>\r\n</html>\r\n";
    Application app(TestStartOptions(scratch_, &fonts_));
    MainWindow& w = app.Window();
    w.show();
    w.Tabs()->setCurrentIndex(static_cast<int>(MainTab::Server));
    ServerTab& tab = *w.Server();
    Find<QPushButton>(&w, "StartStopServBtn")->click();
    QVERIFY(tab.WebServer().Listening());
    tab.PupilAddress()->hide();
    tab.WebServer().SetServedFolder(site);
    Find<QCheckBox>(&w, "CollectResults")->click();
    const int port = tab.WebServer().BoundPort();

    QCOMPARE(Post(port, ResultBody("Аня", 3, "2")), 204);
    QCOMPARE(Post(port, ResultBody("<b>Боря</b>", 2, "2,4")), 204);
    QTRY_COMPARE_WITH_TIMEOUT(tab.ResultsList()->topLevelItemCount(), 2, 5000);
    ResultsWindow* results = tab.ResultsShown();
    QVERIFY(results->isVisible());
    QCOMPARE(results->parentWidget(), static_cast<QWidget*>(&w));  // in front of the main window, not on its own
    QTreeWidgetItem* first = tab.ResultsList()->topLevelItem(0);
    QCOMPARE(first->text(1), QStringLiteral("Test.htm"));
    QCOMPARE(tab.ResultsList()->headerItem()->text(4), QString::fromUtf8("Получено"));
    // Local time, the way the teacher's clock reads it.
    QVERIFY2(first->text(4).startsWith(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))) ||
                 first->text(4).startsWith(QDate::currentDate().addDays(-1).toString(QStringLiteral("dd.MM.yyyy"))),
             qPrintable(first->text(4)));

    ReportWindow* report = results->Report();
    QSignalSpy shown(report, &ReportWindow::shown);
    Find<QPushButton>(results, "ReportButton")->click();
    QVERIFY(report->isVisible());
    QVERIFY(shown.wait(30000) || shown.count() > 0);
    QVERIFY(report->Html().find("id=\"results-count\" data-value=\"2\"") != std::string::npos);
    QString text = PlainText(report->View()->page());
    QVERIFY2(text.contains(QString::fromUtf8("<b>Боря</b>")), qPrintable(text));  // a name is text, not markup
    TakePicture(report, "report");

    // A result more: the report is made again by itself.
    shown.clear();
    QCOMPARE(Post(port, ResultBody("Вера", 4, "")), 204);
    QVERIFY(shown.wait(10000));
    QVERIFY(report->Html().find("id=\"results-count\" data-value=\"3\"") != std::string::npos);
    QTRY_VERIFY_WITH_TIMEOUT(PlainText(report->View()->page()).contains(QString::fromUtf8("Вера")), 5000);

    // A second page in the journal: listed, and chosen in the list it has the report.
    shown.clear();
    QCOMPARE(Post(port, ResultBody("Гриша", 1, "1,2,3").replace("page=Test.htm", "page=Other.htm")), 204);
    QVERIFY(shown.wait(10000));
    auto* pages = Find<QComboBox>(report, "ReportPage");
    QCOMPARE(pages->count(), 2);
    QCOMPARE(pages->itemText(0), QStringLiteral("Test.htm"));
    shown.clear();
    emit pages->activated(1);
    QVERIFY(shown.wait(10000));
    QVERIFY(report->Html().find("«Other.htm»") != std::string::npos);
    QVERIFY(report->Html().find("id=\"results-count\" data-value=\"1\"") != std::string::npos);
    QCOMPARE(pages->currentText(), QStringLiteral("Other.htm"));

    const std::string saved = scratch_.path().toStdString() + "/класс 8б";
    std::string suggested;
    report->SetFileChooser([&](const std::string& offered) -> std::optional<std::string> {
      suggested = offered;
      return saved;
    });
    report->SaveAs();
    QVERIFY(suggested.rfind(site + "/", 0) == 0);  // beside the journal, where the teacher looks
    std::ifstream in(saved + ".html", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    QCOMPARE(bytes, report->Html());
    // Never over the journal it was made of.
    const std::string journal = site + "/results.csv";
    const std::size_t journalSize = std::filesystem::file_size(journal);
    report->SetFileChooser([&](const std::string&) -> std::optional<std::string> { return journal; });
    report->SaveAs();
    QCOMPARE(std::filesystem::file_size(journal), journalSize);
    QVERIFY(Find<QLabel>(report, "ReportProblem")->text().startsWith(QString::fromUtf8("Извините")));
  }

  void theAddressIsOfferedWhenTheServerIsSwitchedOn() {
    Application app(TestStartOptions(scratch_, &fonts_));
    MainWindow& w = app.Window();
    w.show();
    w.Tabs()->setCurrentIndex(static_cast<int>(MainTab::Server));
    ServerTab& tab = *w.Server();
    PupilAddressWindow* address = tab.PupilAddress();
    QVERIFY(!address->isVisible());
    auto* button = Find<QPushButton>(&w, "PupilAddressBtn");
    QCOMPARE(button->text(), QString::fromUtf8("Адрес для учеников"));
    button->click();  // before switching on: says how to get an address
    QVERIFY(address->isVisible());
    QVERIFY(!address->Layout().note.empty());
    address->hide();

    Find<QPushButton>(&w, "StartStopServBtn")->click();
    QVERIFY(tab.WebServer().Listening());
    QVERIFY(address->isVisible());
    const authoring::PupilAddressLayout& l = address->Layout();
    // The test server listens on the loopback only: that is the one address.
    const std::string url = authoring::PupilUrl("127.0.0.1", tab.WebServer().BoundPort(), "index.htm", true);
    QCOMPARE(l.urls, std::vector<std::string>{url});
    QVERIFY(l.qr);
    QVERIFY(address->accessibleDescription().contains(QString::fromStdString(url)));
    address->resize(1200, 600);
    QApplication::processEvents();
    QVERIFY(address->Layout().qrBox.x + address->Layout().qrBox.width <= 1200);
    TakePicture(address, "pupil-address");

    // Switched off while on the projector: the window says so instead of an address that leads nowhere.
    Find<QPushButton>(&w, "StartStopServBtn")->click();
    QVERIFY(!tab.WebServer().Listening());
    QVERIFY(address->Layout().urls.empty());
    QVERIFY(!address->Layout().note.empty());
  }
};

KVIZOR_WINDOW_TEST_MAIN(ResultsReportTest)
#include "results_report_test.moc"
