// The script window on the offscreen platform: the three texts after a generation, the view buttons,
// and the preview running the saved page with the IE5 layer as a pupil's browser would.

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <chrono>
#include <thread>

#include "document/cp1251.h"
#include "window_rig.h"
#include "window_steps.h"
#include "windows/application.h"
#include "windows/main_window.h"
#include "windows/web_engine_setup.h"

using namespace kvizor;
using namespace kvizor::windows;
using namespace kvizor::windows::testing;

namespace {

void SetLine(TestLine& line, const char* utf8) {
  line.Text = Win(utf8);
  NormalizeLine(line);
}

// Two single-choice questions, saved under the default name in the rig's folder.
void WriteTest(Rig& rig) {
  Question& first = rig.doc.Questions[0];
  SetLine(first.Lines[0], "Сколько будет 2+2?");
  SetLine(first.Lines[1], "четыре");
  SetLine(first.Lines[2], "пять");
  first.VoprKolVariant = 2;
  first.VoprNomPravOtv = "1";
  AppendQuestion(rig.doc);
  rig.doc.VoprTek = 2;
  Question& second = rig.doc.Questions[1];
  SetLine(second.Lines[0], "Столица Франции?");
  SetLine(second.Lines[1], "Париж");
  SetLine(second.Lines[2], "Лион");
  second.VoprKolVariant = 2;
  second.VoprNomPravOtv = "1";
}

}  // namespace

class ScriptWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void viewButtonsBringEachTextToTheFrontInItsFont() {
    Rig rig;
    WriteTest(rig);
    QCOMPARE(rig.controller->Generate(), authoring::CommandOutcome::Done);  // no project: nothing written
    QVERIFY(rig.relay.previews.empty());
    auto* summary = Find<QPlainTextEdit>(rig.script.get(), "Memo1");
    auto* packed = Find<QPlainTextEdit>(rig.script.get(), "Memo3");
    auto* page = Find<QPlainTextEdit>(rig.script.get(), "Memo2");
    QCOMPARE(rig.script->TextInFront(), authoring::ScriptText::PageScript);
    // A hidden window fills no view: the texts wait until they are seen.
    QVERIFY(page->toPlainText().isEmpty() && summary->toPlainText().isEmpty() && packed->toPlainText().isEmpty());
    rig.script->show();
    QVERIFY(page->toPlainText().contains(QStringLiteral("<html>"), Qt::CaseInsensitive));
    QVERIFY(summary->toPlainText().isEmpty() && packed->toPlainText().isEmpty());
    QVERIFY(summary->isReadOnly() && packed->isReadOnly() && page->isReadOnly());

    rig.script->ShowText(authoring::ScriptText::PackedCode);
    QCOMPARE(rig.script->TextInFront(), authoring::ScriptText::PackedCode);
    // The packed code is shown as its characters, its first line break included.
    const std::string packedFirst = rig.texts.PackedCode.substr(0, rig.texts.PackedCode.find("\r\n"));
    QVERIFY(packed->toPlainText().startsWith(QString::fromStdString(Cp1251ToUtf8(packedFirst)) + QLatin1Char('\n')));
    QCOMPARE(packed->font().family(), QApplication::font().family());
    QCOMPARE(summary->font().family(), QStringLiteral("Courier New"));
    QCOMPARE(page->font().family(), QStringLiteral("Courier New"));
    QCOMPARE(page->font().pixelSize(), 11);
    // fontconfig stands in a monospaced face for it.
    QVERIFY(QFontInfo(page->font()).fixedPitch());
    rig.script->ShowText(authoring::ScriptText::SummaryText);
    QCOMPARE(rig.script->TextInFront(), authoring::ScriptText::SummaryText);
    QVERIFY(summary->toPlainText().startsWith(QStringLiteral("v1.8\n2\n")));
    QVERIFY(summary->toPlainText().contains(QStringLiteral("Столица Франции?")));
    QVERIFY(!rig.script->PreviewPage());  // the browser starts only for a preview

    // A new generation refills the view in front at once and the others when they come to the front.
    SetLine(rig.doc.Questions[0].Lines[0], "Столица Италии?");
    const QString oldPage = page->toPlainText();
    QCOMPARE(rig.controller->Generate(), authoring::CommandOutcome::Done);
    QVERIFY(summary->toPlainText().contains(QStringLiteral("Столица Италии?")));
    QCOMPARE(page->toPlainText(), oldPage);
    rig.script->ShowText(authoring::ScriptText::PageScript);
    QVERIFY(page->toPlainText() != oldPage);
    QCOMPARE(page->toPlainText().count(QLatin1Char('\n')) + 1, static_cast<qsizetype>(rig.texts.PageScript.size()));
  }

  void generationPreviewsTheSavedPageAndItsScriptRuns() {
    Rig rig;
    WriteTest(rig);
    QCOMPARE(rig.settings->Model().CreateDirClick(), authoring::CommandOutcome::Done);
    QElapsedTimer firstLoad;
    firstLoad.start();
    QCOMPARE(rig.controller->Generate(), authoring::CommandOutcome::Done);
    QCOMPARE(rig.relay.previews.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(rig.relay.previews[0]), QString::fromStdString(rig.Path("Untitled1/Untitled1.htm")));
    QVERIFY(rig.script->PreviewInFront());
    QVERIFY(!rig.script->TextInFront());

    rig.script->resize(640, 301);
    rig.script->show();
    QWebEnginePage* page = rig.script->PreviewPage();
    QVERIFY(page);
    QSignalSpy loaded(rig.script.get(), &TForm5::previewLoaded);
    QVERIFY(loaded.wait(30000) || loaded.count() > 0);
    QCOMPARE(loaded.first().first().toBool(), true);
    const qint64 firstMs = firstLoad.elapsed();
    QCOMPARE(page->url().toLocalFile(), QString::fromStdString(rig.Path("Untitled1/Untitled1.htm")));
    QVERIFY(!rig.script->Preview()->history()->canGoBack());

    // The layer was there before the page's scripts: the page ran, and a question is on screen.
    QVERIFY(Evaluate(page, QStringLiteral("typeof window.swapNode === 'undefined' && !!Element.prototype.swapNode")).toBool());
    QString question;
    QVERIFY(QTest::qWaitFor([&] {
      question = Evaluate(page, QStringLiteral("(document.getElementById('C13')||{}).innerText||''")).toString().trimmed();
      return !question.isEmpty();
    }, 10000));
    QVERIFY2(question == QStringLiteral("Сколько будет 2+2?") || question == QStringLiteral("Столица Франции?"),
             qPrintable(question));
    // The clock runs: its text changes within a few seconds.
    const QString clockScript = QStringLiteral("document.querySelectorAll('body > p')[1].innerText");
    const QString before = Evaluate(page, clockScript).toString();
    QVERIFY2(before.contains(QStringLiteral("Время")), qPrintable(before));
    QVERIFY(QTest::qWaitFor([&] { return Evaluate(page, clockScript).toString() != before; }, 5000));

    const QString shots = qEnvironmentVariable("KVIZOR_SCREENSHOTS");
    if (!shots.isEmpty()) {
      QTest::qWait(500);
      QVERIFY(rig.script->grab().save(shots + QStringLiteral("/script-preview.png")));
    }

    // The teacher edits and generates again: the preview shows the new page, not a kept copy.
    SetLine(rig.doc.Questions[0].Lines[0], "Сколько будет 3+3?");
    SetLine(rig.doc.Questions[1].Lines[0], "Столица Италии?");
    QElapsedTimer secondLoad;
    secondLoad.start();
    loaded.clear();
    QCOMPARE(rig.controller->Generate(), authoring::CommandOutcome::Done);
    QVERIFY(loaded.wait(30000) || loaded.count() > 0);
    const qint64 secondMs = secondLoad.elapsed();
    QVERIFY(QTest::qWaitFor([&] {
      const QString shown = Evaluate(page, QStringLiteral("(document.getElementById('C13')||{}).innerText||''")).toString().trimmed();
      return shown == QStringLiteral("Сколько будет 3+3?") || shown == QStringLiteral("Столица Италии?");
    }, 10000));
    QVERIFY(!rig.script->Preview()->history()->canGoBack());
    // Not a timed check: the figures show what starting the engine costs against a later preview.
    qInfo("preview: first load %lld ms (engine start included), after a second generation %lld ms",
          static_cast<long long>(firstMs), static_cast<long long>(secondMs));

    // A view button brings its text back to the front; the page stays loaded behind it.
    rig.script->ShowText(authoring::ScriptText::PageScript);
    QCOMPARE(rig.script->TextInFront(), authoring::ScriptText::PageScript);
    QVERIFY(!rig.script->PreviewInFront());
  }

  // The whole program: "Создать" in the settings window, then "Генерация" on the "Скрипт" tab.
  void generationInTheProgramShowsThePreviewAndClearsTheViewButtons() {
    QTemporaryDir folder;
    const FontCatalog fonts;
    Application program(TestStartOptions(folder, &fonts));
    MainWindow& window = program.Window();
    window.show();
    TestDocument& doc = program.Document();
    doc.Questions[0].Lines[0].Text = Win("Сколько будет 2+2?");
    NormalizeLine(doc.Questions[0].Lines[0]);

    QTest::mouseClick(Find<QPushButton>(&window, "CreateDir"), Qt::LeftButton);
    QVERIFY(!doc.ProjectFolder.empty());
    window.Tabs()->setCurrentIndex(static_cast<int>(authoring::MainTab::Script));
    auto* script = window.findChild<TForm5*>();
    QVERIFY(script);
    QCOMPARE(script->TextInFront(), authoring::ScriptText::PageScript);
    QVERIFY(Find<QRadioButton>(&window, "RadioButton3")->isChecked());

    Find<QPushButton>(&window, "Generation")->click();
    QVERIFY(script->PreviewInFront());
    for (const char* name : {"RadioButton1", "RadioButton2", "RadioButton3"})
      QVERIFY2(!Find<QRadioButton>(&window, name)->isChecked(), name);
    QSignalSpy loaded(script, &TForm5::previewLoaded);
    QVERIFY(loaded.wait(30000) || loaded.count() > 0);
    QVERIFY(loaded.first().first().toBool());
    QCOMPARE(script->PreviewPage()->url().toLocalFile(),
             QString::fromStdString(doc.ProjectFolder + "/Untitled1.htm"));

    const QString shots = qEnvironmentVariable("KVIZOR_SCREENSHOTS");
    if (!shots.isEmpty()) {
      QTest::qWait(500);
      QVERIFY(window.grab().save(shots + QStringLiteral("/program-preview.png")));
    }

    QTest::mouseClick(Find<QRadioButton>(&window, "RadioButton1"), Qt::LeftButton);
    QCOMPARE(script->TextInFront(), authoring::ScriptText::SummaryText);
    if (!shots.isEmpty()) QVERIFY(window.grab().save(shots + QStringLiteral("/program-summary.png")));
  }
};

KVIZOR_WINDOW_TEST_MAIN(ScriptWindowTest)

#include "script_window_test.moc"
