// The whole way a teacher goes, in the real program on a real X server: a project named and made, three
// questions typed in Cyrillic, a picture put into a line, dragged and resized, a line formatted, the
// background and the grades set, a page made in each of the four systems and previewed, the page served
// to a pupil in headless Chromium who takes the test, the program left with "Да", and a fresh program
// started on the saved file. Every step goes through events a person can make on the widgets; the state
// behind them is only read, to check what the events did and to find where to click.
//
// Run by scripts/test.d/66-whole-way.sh under Xvfb. KVIZOR_CLI names kvizor-cli; the pupil needs node,
// Chromium and the browser suite's browser driver (tests/browser/node_modules).

#include <sys/prctl.h>

#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QWebEnginePage>
#include <QtTest>

#include "document/cp1251.h"
#include "server/web_server.h"
#include "windows/application.h"
#include "windows/color_grid.h"
#include "windows/format_controls_widget.h"
#include "windows/grade_header.h"
#include "windows/main_window.h"
#include "windows/picture_buttons_widget.h"
#include "windows/picture_editing.h"
#include "windows/picture_view.h"
#include "windows/question_editor_window.h"
#include "windows/script_window.h"
#include "windows/server_tab.h"
#include "windows/settings_window.h"
#include "windows/up_down.h"
#include "windows/web_engine_setup.h"
#include "window_steps.h"

using namespace kvizor;
using namespace kvizor::windows;
using authoring::MainTab;
using windows::testing::Drag;
using windows::testing::Evaluate;

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }
QString Text(const std::string& cp1251) { return QString::fromStdString(Cp1251ToUtf8(cp1251)); }

template <class T>
T* Find(QObject* root, const QString& name) {
  T* w = root ? root->findChild<T*>(name) : nullptr;
  if (!w) qWarning("no control %s", qPrintable(name));
  return w;
}

// Key by key, as a keyboard types; QTest's own typing knows Latin-1 only.
void Type(QWidget* w, const QString& text) {
  for (QChar c : text)
    QTest::sendKeyEvent(QTest::Click, w, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
}

void ClickInto(QWidget* field) {
  QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() - 4, field->height() / 2));
}

// Answers the next question box with the button of that name, from inside the box's own event loop.
void AnswerNextBox(const char* buttonName, QString* text, int triesLeft = 500) {
  QTimer::singleShot(triesLeft == 500 ? 0 : 10, [=] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
      if (triesLeft > 0) AnswerNextBox(buttonName, text, triesLeft - 1);
      return;
    }
    if (text) *text = box->text();
    if (auto* b = box->findChild<QAbstractButton*>(QString::fromLatin1(buttonName))) QTest::mouseClick(b, Qt::LeftButton);
    else box->close();
  });
}

// Chooses a file in the next file dialog and opens it, as its own Open button does.
void ChooseInNextFileDialog(const QString& path, int triesLeft = 500) {
  QTimer::singleShot(triesLeft == 500 ? 0 : 10, [=] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) {
      if (triesLeft > 0) ChooseInNextFileDialog(path, triesLeft - 1);
      return;
    }
    dialog->selectFile(path);
    static_cast<QDialog*>(dialog)->accept();
  });
}

// kvizor-cli's output with its exit code; empty output when it could not be run.
QByteArray RunCli(const QStringList& arguments, int* exitCode) {
  QProcess cli;
  cli.start(qEnvironmentVariable("KVIZOR_CLI"), arguments);
  if (!cli.waitForFinished(30000)) {
    cli.kill();
    cli.waitForFinished();
    *exitCode = -1;
    return {};
  }
  *exitCode = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
  return cli.readAllStandardOutput();
}

// The pupil's node process goes when the test leaves its step by any way: a return or failed check ends
// it here, and the test process dying ends it through the death signal set in the child.
class ChildGuard {
 public:
  explicit ChildGuard(QProcess& p) : p_(p) {}
  ~ChildGuard() {
    if (p_.state() == QProcess::NotRunning) return;
    p_.terminate();  // lets the driver close its browser
    if (!p_.waitForFinished(5000)) {
      p_.kill();
      p_.waitForFinished(5000);
    }
  }

 private:
  QProcess& p_;
};

// The questions as they are typed; each line gets the space the program ends every non-empty line with.
struct TypedQuestion {
  const char* kind;  // the fixtures' names: single, multiple, typed
  const char* right;
  std::vector<const char*> lines;  // the question line, then the answer lines
};

const TypedQuestion kQuestions[] = {
    {"single", "2", {"Единица силы в СИ?", "Джоуль", "Ньютон", "Ватт"}},
    {"multiple", "10100", {"Какие величины векторные?", "Скорость", "Масса", "Сила", "Время"}},
    {"typed", "строка", {"Чей принцип сводит динамику к статике?", "Даламбер", "д'Аламбер"}},
};

const char* const kTopGrade = "Молодец! Пять.";

}  // namespace

class WholeWay : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir scratch_;
  std::unique_ptr<Application> app_;
  int port_ = 0;
  QString projectFile_;
  QByteArray summaryBefore_;
  QByteArray pageBefore_;
  OutputOptions output_;
  QWidget* editor_ = nullptr;
  // A dialog nobody answers would hold the test until the script's time-out; one left open for two
  // seconds is closed, and the step that opened it fails with its text.
  QTimer watchdog_;
  QPointer<QWidget> lastModal_;
  int modalTicks_ = 0;
  QStringList unanswered_;

  MainWindow& W() { return app_->Window(); }
  TestDocument& Doc() { return app_->Document(); }

  // The tab chosen with a click on its caption.
  void ClickTab(MainTab tab) {
    QTabBar* bar = W().Tabs()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(static_cast<int>(tab)).center());
  }
  void Step(bool forward) {
    auto* upDown = Find<UpDown>(&W(), QStringLiteral("UpDown1"));
    QTest::mouseClick(forward ? upDown->UpButton() : upDown->DownButton(), Qt::LeftButton);
  }
  PictureEditing* Pictures() { return W().findChild<PictureEditing*>(); }
  QPoint CentreOf(int line, int item) {
    const auto& i = Pictures()->editor().Layout().lines[static_cast<std::size_t>(line)].items[static_cast<std::size_t>(item)];
    return QPoint(i.left + i.width / 2, i.top + i.height / 2);
  }
  QWidget* PictureView() { return Pictures()->editorWindow()->view(); }
  // Presses Down or Up on a closed combo box until the wanted entry is chosen, as the keyboard does.
  void ChooseByKeys(QComboBox* combo, int index) {
    combo->setFocus();
    for (int guard = 0; combo->currentIndex() != index && guard < 10; ++guard)
      QTest::keyClick(combo, combo->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
  }
  std::unique_ptr<Application> Start(const std::vector<std::string>& arguments) {
    StartOptions options = StartOptionsFromArguments(arguments);
    // The classroom's port 80 is not the test's to take: a free loopback port stands in for it.
    options.startFolder = scratch_.path().toStdString();
    options.server.port = port_;
    options.server.listenAddress = "127.0.0.1";
    return StartProgram(options);
  }

 private slots:
  void initTestCase() {
    QVERIFY(scratch_.isValid());
    QVERIFY2(!qEnvironmentVariable("KVIZOR_CLI").isEmpty(), "KVIZOR_CLI names kvizor-cli");
    // The page's date line, the same for the program and for kvizor-cli.
    qputenv("SOURCE_DATE_EPOCH", "1700000000");
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    port_ = probe.serverPort();
    probe.close();
    watchdog_.setInterval(250);
    connect(&watchdog_, &QTimer::timeout, this, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      modalTicks_ = modal && modal == lastModal_ ? modalTicks_ + 1 : 0;
      lastModal_ = modal;
      if (modal && modalTicks_ >= 8) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        unanswered_ << (box ? box->text() : modal->windowTitle());
        modal->close();
      }
    });
    watchdog_.start();
    app_ = Start({});
    QVERIFY(QTest::qWaitForWindowExposed(&W()));
  }

  void cleanup() {
    const QStringList seen = std::exchange(unanswered_, {});
    if (!seen.isEmpty()) QFAIL(qPrintable(QStringLiteral("a dialog nobody answered: ") + seen.join(QStringLiteral(" | "))));
  }

  // 1. No project yet; the name typed on "Настройка", then "Создать".
  void namesAndCreatesTheProject() {
    QCOMPARE(W().Tabs()->currentIndex(), static_cast<int>(MainTab::Settings));
    QVERIFY(!app_->Controller().ProjectOpen());
    auto* name = Find<QLineEdit>(&W(), QStringLiteral("NameProject"));
    QVERIFY(name);
    ClickInto(name);
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    Type(name, U("Физика 7"));
    QCOMPARE(name->text(), U("Физика 7"));
    QTest::mouseClick(Find<QPushButton>(&W(), QStringLiteral("CreateDir")), Qt::LeftButton);
    QVERIFY(app_->Controller().ProjectOpen());
    QCOMPARE(Text(Doc().NameProject), U("Физика 7"));
    QVERIFY(QFileInfo(scratch_.filePath(U("Физика 7/Images"))).isDir());
    QVERIFY(W().windowTitle().endsWith(U("Физика 7")));
  }

  // 2. Three questions on "Данные", typed key by key.
  void typesThreeQuestions() {
    ClickTab(MainTab::Data);
    editor_ = W().findChild<TForm3*>();
    QVERIFY(editor_ && editor_->isVisible());
    const char* kindButtons[] = {"RBSelect1", "RBSelect2", "RBSelect3"};
    for (int q = 0; q < 3; ++q) {
      const TypedQuestion& typed = kQuestions[q];
      if (q > 0) Step(true);
      QCOMPARE(Doc().VoprTek, q + 1);
      auto* kind = Find<QRadioButton>(&W(), QString::fromLatin1(kindButtons[q]));
      QTest::mouseClick(kind, Qt::LeftButton, {}, QPoint(10, kind->height() / 2));
      const int answers = static_cast<int>(typed.lines.size()) - 1;
      for (int line = 0; line <= answers; ++line) {
        if (line == 1)
          QTest::mouseClick(Find<QPushButton>(editor_, QStringLiteral("Button%1").arg(answers)), Qt::LeftButton);
        auto* field = Find<QLineEdit>(editor_, QStringLiteral("V%1E%2").arg(q).arg(line));
        QVERIFY(field);
        ClickInto(field);
        Type(field, U(typed.lines[static_cast<std::size_t>(line)]));
      }
      if (q == 0) QTest::mouseClick(Find<QRadioButton>(editor_, QStringLiteral("RadioButton2")), Qt::LeftButton);
      if (q == 1)
        for (const char* box : {"CheckBox1", "CheckBox3"})
          QTest::mouseClick(Find<QCheckBox>(editor_, QString::fromLatin1(box)), Qt::LeftButton);
      QCOMPARE(Doc().Current().VoprKolVariant, answers);
      QCOMPARE(Text(Doc().Current().VoprNomPravOtv), U(typed.right));
      QCOMPARE(Text(Doc().Current().Lines[1].Text), U(typed.lines[1]) + QLatin1Char(' '));
    }
    QCOMPARE(Text(Doc().Questions[2].Lines[2].Text), U("д'Аламбер "));
    // Back to question 1 for the pictures: leaving the last question commits it.
    Step(false);
    Step(false);
    QCOMPARE(Doc().VoprTek, 1);
    QCOMPARE(Doc().VoprMax, 3);
  }

  // 3. A picture from a JPEG file into question 1's second line, dragged before its third character and
  // made larger with a marker; then the question line formatted on "Текст".
  void insertsDragsResizesAndFormats() {
    const QString jpeg = scratch_.filePath(QStringLiteral("dynamometer.jpg"));
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(30, 90, 200));
    QVERIFY(image.save(jpeg, "JPEG"));

    ClickTab(MainTab::Graphics);
    PictureEditing* pictures = Pictures();
    QVERIFY(pictures);
    QCOMPARE(pictures->editor().Layout().questionIndex, 0);
    QTest::mouseClick(PictureView(), Qt::LeftButton, {}, CentreOf(1, 3));
    QCOMPARE(Doc().SelectedLine, 1);
    auto* open = Find<QAbstractButton>(pictures->pictureButtons(), QStringLiteral("OpenImageBmp"));
    QVERIFY(open && open->isEnabled());
    ChooseInNextFileDialog(jpeg);
    QTest::mouseClick(open, Qt::LeftButton);
    TestLine& line = Doc().Current().Lines[1];
    QVERIFY(line.Pictures[0].HasPicture());
    QCOMPARE(line.Pictures[0].Width, 40);

    // Items alternate: the picture slot before each character, then the character.
    const QPoint from = CentreOf(1, 0), to = CentreOf(1, 5);
    QTest::mousePress(PictureView(), Qt::LeftButton, {}, from);
    QTest::mouseMove(PictureView(), to);
    QTest::mouseRelease(PictureView(), Qt::LeftButton, {}, to);
    QVERIFY(!line.Pictures[0].HasPicture());
    QVERIFY(line.Pictures[2].HasPicture());

    auto* marker = PictureView()->findChild<QWidget*>(QStringLiteral("PanelUVMarker"));
    QVERIFY(marker && marker->isVisible());
    QTest::mousePress(marker, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseMove(marker, QPoint(12, 12));
    QTest::mouseRelease(marker, Qt::LeftButton, {}, QPoint(12, 12));
    QVERIFY2(line.Pictures[2].Width > 40 && line.Pictures[2].Height > 30,
             qPrintable(QStringLiteral("%1x%2").arg(line.Pictures[2].Width).arg(line.Pictures[2].Height)));

    ClickTab(MainTab::Text);
    QTest::mouseClick(PictureView(), Qt::LeftButton, {}, CentreOf(0, 3));
    QCOMPARE(Doc().SelectedLine, 0);
    FormatControlsWidget* format = pictures->formatControls();
    ChooseByKeys(Find<QComboBox>(format, QStringLiteral("Nachert")), 2);  // "Полужирный"
    ChooseByKeys(Find<QComboBox>(format, QStringLiteral("Vyravniv")), 1);  // "По центру"
    QToolButton* larger = format->upDown()->up();
    for (int guard = 0; format->razmer()->text() != QStringLiteral("18") && guard < 10; ++guard)
      QTest::mouseClick(larger, Qt::LeftButton);
    auto* colours = Find<ColorGrid>(format, QStringLiteral("ColorShrift"));
    QTest::mouseClick(colours, Qt::LeftButton, {}, colours->cellRect(4).center());
    const LineFormat& f = Doc().Current().Lines[0].Format;
    QCOMPARE(f.Nachert, 2);
    QCOMPARE(f.Vyravniv, 1);
    QCOMPARE(QString::fromStdString(f.Razmer), QStringLiteral("18"));
    QCOMPARE(f.ColorShrift, 4);
  }

  // 4. On "Настройка": background colour 11, the first grade divider dragged, the top grade's text.
  void setsBackgroundAndGrades() {
    ClickTab(MainTab::Settings);
    // Some names are the question editor's too ("CheckBox1"): the controls are looked up in this window.
    QWidget* settings = W().findChild<TForm2*>();
    QVERIFY(settings && settings->isVisible());
    auto* colourSwitch = Find<QCheckBox>(settings, QStringLiteral("CheckBox1"));
    QTest::mouseClick(colourSwitch, Qt::LeftButton, {}, QPoint(8, colourSwitch->height() / 2));
    auto* grid = Find<ColorGrid>(settings, QStringLiteral("CColorGrid1"));
    QVERIFY(grid && grid->isEnabled());
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(11).center());
    QCOMPARE(Doc().Background.ColourIndex, 11);

    auto* header = Find<GradeHeader>(settings, QStringLiteral("HeaderControl1"));
    QVERIFY(header);
    const int p12 = Doc().Grades.P12;
    const int divider = header->sectionSize(0) - 1;
    Drag(header->viewport(), QPoint(divider, 15), QPoint(divider + 45, 15));
    QVERIFY2(Doc().Grades.P12 > p12, qPrintable(QString::number(Doc().Grades.P12)));

    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(4) + header->sectionSize(4) / 2, 15));
    auto* field = Find<QLineEdit>(settings, QStringLiteral("TextSection"));
    QCOMPARE(field->text(), U("Отлично."));
    ClickInto(field);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    Type(field, U(kTopGrade));
    QCOMPARE(Text(Doc().Grades.Texts[4]), U(kTopGrade));
    QCOMPARE(header->model()->headerData(4, Qt::Horizontal).toString(), U(kTopGrade));
  }

  // 5. Each page system in turn with options, "Генерация", and the preview running the page.
  void makesAPageInEachSystem() {
    ClickTab(MainTab::Script);
    auto* script = W().findChild<TForm5*>();
    QVERIFY(script);
    struct Row {
      const char* system;
      std::vector<const char*> options;  // clicked after the system is chosen
      bool dynamic;
    };
    // The unicode system comes last: the pupil takes that page.
    const Row rows[] = {
        {"RBSystem1", {"CBIndicator", "CBWordWrap"}, false},
        {"RBSystem2", {"CBWordWrap"}, false},  // off again
        {"RBSystem3", {"CBError", "CBNoRnd"}, true},
        {"RBSystem4", {"CBError"}, true},  // off again; the questions still come in order
    };
    const QString page = QDir(QString::fromStdString(Doc().ProjectFolder)).filePath(U("Физика 7.htm"));
    for (const Row& r : rows) {
      auto* system = Find<QRadioButton>(&W(), QString::fromLatin1(r.system));
      QVERIFY(system);
      QTest::mouseClick(system, Qt::LeftButton, {}, QPoint(10, system->height() / 2));
      QVERIFY2(system->isChecked(), r.system);
      for (const char* name : r.options) {
        auto* box = Find<QCheckBox>(&W(), QString::fromLatin1(name));
        QVERIFY2(box && box->isEnabled(), name);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
      }
      QSignalSpy loaded(script, &TForm5::previewLoaded);
      QTest::mouseClick(Find<QPushButton>(&W(), QStringLiteral("Generation")), Qt::LeftButton);
      QVERIFY2(script->PreviewInFront(), r.system);
      QVERIFY(loaded.wait(60000) || loaded.count() > 0);
      QVERIFY2(loaded.last().first().toBool(), r.system);
      QWebEnginePage* preview = script->PreviewPage();
      QCOMPARE(preview->url().toLocalFile(), page);
      const QString first = U(kQuestions[0].lines[0]);
      const QString where = r.dynamic ? QStringLiteral("(document.getElementById('C13')||{}).innerText||''")
                                      : QStringLiteral("document.body ? document.body.innerText : ''");
      QString shown;
      const bool seen = QTest::qWaitFor([&] {
        shown = Evaluate(preview, where).toString();
        return r.dynamic ? shown.trimmed() == first : shown.contains(first);
      }, 15000);
      QVERIFY2(seen, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(r.system), shown.left(300))));
    }
    output_ = Doc().Output;
    QCOMPARE(output_.System, PageSystem::RBSystem4);
    QVERIFY(output_.CBNoRnd);
  }

  // 6. The server on, the project's page put on it, and a pupil who answers every question right.
  void servesThePageToAPupil() {
    ClickTab(MainTab::Server);
    auto* startStop = Find<QPushButton>(&W(), QStringLiteral("StartStopServBtn"));
    QTest::mouseClick(startStop, Qt::LeftButton);
    QCOMPARE(startStop->text(), U("Выключить"));
    auto* insert = Find<QPushButton>(&W(), QStringLiteral("InsFileServBtn"));
    QVERIFY(insert->isEnabled());
    QTest::mouseClick(insert, Qt::LeftButton);
    QVERIFY(Find<QLabel>(&W(), QStringLiteral("NamePage"))->text().endsWith(U("Физика 7.htm")));
    const QString host = Find<QLabel>(&W(), QStringLiteral("Host"))->text();
    QVERIFY2(host.endsWith(QStringLiteral(":%1").arg(port_)), qPrintable(host));

    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    QString chromium = qEnvironmentVariable("KVIZOR_CHROMIUM");
    if (chromium.isEmpty()) chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (node.isEmpty() || chromium.isEmpty())
      QSKIP(node.isEmpty() ? "no pupil: node is missing (scripts/install-deps.sh installs it)"
                           : "no pupil: chromium is missing (scripts/install-deps.sh installs it)");
    const QString suite = QStringLiteral(KVIZOR_SOURCE_DIR "/tests/browser");
    QVERIFY2(QFileInfo::exists(suite + QStringLiteral("/node_modules/puppeteer-core")),
             "tests/browser has no node_modules: run npm ci there");

    QJsonArray questions;
    for (const TypedQuestion& typed : kQuestions) {
      QJsonArray lines;
      for (std::size_t k = 0; k < 6; ++k) {
        const QString t = k < typed.lines.size() ? U(typed.lines[k]) + QLatin1Char(' ') : QString();
        lines.append(QJsonObject{{QStringLiteral("text"), t}});
      }
      questions.append(QJsonObject{{QStringLiteral("kind"), QLatin1String(typed.kind)},
                                   {QStringLiteral("right"), U(typed.right)},
                                   {QStringLiteral("m"), static_cast<int>(typed.lines.size()) - 1},
                                   {QStringLiteral("lines"), lines}});
    }
    const QString testFile = scratch_.filePath(QStringLiteral("pupil.json"));
    {
      QFile f(testFile);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(QJsonDocument(QJsonObject{{QStringLiteral("questions"), questions}}).toJson());
    }

    QProcess pupil;
    ChildGuard guard(pupil);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KVIZOR_CHROMIUM"), chromium);
    env.insert(QStringLiteral("KVIZOR_BROWSER"), QStringLiteral("chromium"));
    pupil.setProcessEnvironment(env);
    pupil.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    pupil.start(node, {QStringLiteral(KVIZOR_SOURCE_DIR "/tests/windows/whole_way_pupil.js"),
                       QStringLiteral("http://127.0.0.1:%1/").arg(port_), testFile});
    QVERIFY(pupil.waitForStarted(10000));
    // The event loop runs meanwhile: the server's events reach the panel through it.
    QVERIFY2(QTest::qWaitFor([&] { return pupil.state() == QProcess::NotRunning; }, 90000), "the pupil took too long");
    const QByteArray out = pupil.readAllStandardOutput();
    const QJsonObject answer = QJsonDocument::fromJson(out.trimmed().split('\n').last()).object();
    QVERIFY2(pupil.exitCode() == 0 && answer.contains(QStringLiteral("result")),
             qPrintable(QString::fromUtf8(out + pupil.readAllStandardError())));
    const QString result = answer.value(QStringLiteral("result")).toString();
    QVERIFY2(result.endsWith(U(kTopGrade)) && result.contains(QLatin1Char('3')), qPrintable(result));
    QCOMPARE(answer.value(QStringLiteral("errors")).toArray().size(), 0);

    auto* memo = Find<QPlainTextEdit>(&W(), QStringLiteral("ClientMemo"));
    QVERIFY(QTest::qWaitFor([&] { return memo->toPlainText().contains(QStringLiteral("127.0.0.1")); }, 10000));
  }

  // 7. "Выход", "Да"; a fresh program on the saved file brings every value back, and kvizor-cli makes
  // the same page from that file.
  void leavesAndStartsAgain() {
    projectFile_ = QDir(QString::fromStdString(Doc().ProjectFolder)).filePath(U("Физика 7.qtx"));
    const QString page = QDir(QString::fromStdString(Doc().ProjectFolder)).filePath(U("Физика 7.htm"));
    QString asked;
    AnswerNextBox("Yes", &asked);
    Find<QAction>(&W(), QStringLiteral("MenuExit"))->trigger();
    QCOMPARE(asked, U("Сохранить работу?"));
    QVERIFY(!W().isVisible());
    QVERIFY(!W().Server()->WebServer().Listening());
    app_.reset();

    QFile saved(page);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    pageBefore_ = saved.readAll();
    saved.close();
    int code = 0;
    summaryBefore_ = RunCli({QStringLiteral("summary"), projectFile_}, &code);
    QCOMPARE(code, 0);
    QList<QByteArray> lines = summaryBefore_.split('\n');
    for (QByteArray& l : lines)
      if (l.endsWith('\r')) l.chop(1);
    auto at = [&](int n) { return Text(lines.value(n - 1).toStdString()); };
    QCOMPARE(at(2), QStringLiteral("3"));
    QVERIFY2(at(9).startsWith(QStringLiteral("11.")), qPrintable(at(9)));
    QVERIFY(at(10).toInt() > 25);
    QCOMPARE(at(18), U(kTopGrade));
    for (int q = 0; q < 3; ++q) {
      const int block = 19 + 44 * q;
      QCOMPARE(at(block), QString::number(kQuestions[q].lines.size() - 1));
      QCOMPARE(at(block + 1), U(kQuestions[q].right));
      for (std::size_t k = 0; k < kQuestions[q].lines.size(); ++k)
        QCOMPARE(at(block + 2 + 7 * static_cast<int>(k) + 5), U(kQuestions[q].lines[k]) + QLatin1Char(' '));
    }
    // The question line: bold, centred, 18, colour 4; the picture before the second line's third character.
    QCOMPARE((QStringList{at(21), at(22), at(24), at(25)}), (QStringList{"2", "1", "18", "04"}));
    QVERIFY2(at(34).startsWith(QStringLiteral("//I_1_0_4.")), qPrintable(at(34)));

    // Started on the saved file, as a double click on it starts the program.
    app_ = Start({projectFile_.toStdString()});
    QVERIFY(QTest::qWaitForWindowExposed(&W()));
    QVERIFY(app_->Controller().ProjectOpen());
    QCOMPARE(Find<QLineEdit>(&W(), QStringLiteral("NameProject"))->text(), U("Физика 7"));
    QCOMPARE(Find<GradeHeader>(&W(), QStringLiteral("HeaderControl1"))->model()->headerData(4, Qt::Horizontal).toString(),
             U(kTopGrade));
    QCOMPARE(Find<QLabel>(&W(), QStringLiteral("VoprMax"))->text(), QStringLiteral("3"));
    auto* save = Find<QAction>(&W(), QStringLiteral("MenuSave"));
    QVERIFY(save && save->isVisible());
    // The file goes first, so what is read back is what this program wrote.
    QVERIFY(QFile::remove(projectFile_));
    save->trigger();
    QVERIFY(QFile::exists(projectFile_));
    QCOMPARE(RunCli({QStringLiteral("summary"), projectFile_}, &code), summaryBefore_);
    QCOMPARE(code, 0);

    // kvizor-cli makes the page the program made, from the file, with the options it was made with.
    QStringList generate{QStringLiteral("generate"), projectFile_, QStringLiteral("--out"), scratch_.filePath("cli")};
    if (output_.CBError) generate << QStringLiteral("--errors");
    if (output_.CBNoRnd) generate << QStringLiteral("--sequential");
    if (output_.CBIndicator) generate << QStringLiteral("--indicator");
    if (output_.CBWordWrap) generate << QStringLiteral("--wordwrap");
    RunCli(generate, &code);
    QCOMPARE(code, 0);
    QFile regenerated(QDir(scratch_.filePath("cli")).filePath(U("Физика 7.htm")));
    QVERIFY(regenerated.open(QIODevice::ReadOnly));
    const QByteArray again = regenerated.readAll();
    QVERIFY(pageBefore_.contains("I_1_0_4.jpg"));
    QVERIFY2(again == pageBefore_, qPrintable(QStringLiteral("%1 and %2 bytes").arg(again.size()).arg(pageBefore_.size())));
    QVERIFY(QFile::exists(QDir(scratch_.filePath("cli")).filePath(QStringLiteral("Images/I_1_0_4.jpg"))));
  }

  void cleanupTestCase() {
    // Destroying the windows asks nothing: no close request reaches them.
    app_.reset();
  }
};

// As main() starts the program: the browser engine's switches, then the program's application object.
int main(int argc, char** argv) {
  PrepareWebEngine();
  KvizorApplication app(argc, argv);
  WholeWay test;
  return QTest::qExec(&test, argc, argv);
}

#include "whole_way.moc"
