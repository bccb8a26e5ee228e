// "Файл → Печать…" in the real window: the preview of the printed test in Russian, its answer-key switch
// adding the key's page, and (with KVIZOR_SCREENSHOTS=DIR) a picture of the preview for a look at it.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

#include "document/cp1251.h"
#include "document/fonts.h"
#include "windows/application.h"
#include "windows/main_window.h"
#include "window_steps.h"

using namespace kvizor;
using namespace kvizor::windows;

namespace {

void SetLine(TestLine& line, const char* utf8) {
  line.Text = Win(utf8);
  line.Pictures.assign(line.Text.size());
}

}  // namespace

class PrintPreviewTest : public QObject {
  Q_OBJECT

 private slots:
  void previewsTheTestAndItsKey() {
    QTemporaryDir scratch;
    const FontCatalog fonts;
    Application app(testing::TestStartOptions(scratch, &fonts));
    app.Window().resize(700, 500);
    app.Window().show();
    TestDocument& doc = app.Document();
    doc.Phrases.Zagolovok = Win("Проверочная работа");
    Question& q = doc.Questions[0];
    SetLine(q.Lines[0], "Сколько дней в неделе? ");
    SetLine(q.Lines[1], "пять ");
    SetLine(q.Lines[2], "семь ");
    q.VoprKolVariant = 2;
    q.VoprNomPravOtv = "2";

    auto* file = app.Window().findChild<QMenu*>(QStringLiteral("MenuFile"));
    QVERIFY(file);
    QStringList names;
    for (QAction* a : file->actions()) names << a->objectName();
    QCOMPARE(names.indexOf(QStringLiteral("MenuPrint")), names.indexOf(QStringLiteral("MenuExport")) + 1);
    auto* print = app.Window().findChild<QAction*>(QStringLiteral("MenuPrint"));
    QCOMPARE(print->text(), QString::fromUtf8("Печать…"));

    bool looked = false;
    int plainPages = -1, keyedPages = -1;
    QString toolbarTexts, keyCaption;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      auto* pages = dialog->findChild<QPrintPreviewWidget*>();
      auto* key = dialog->findChild<QCheckBox*>(QStringLiteral("AnswerKeySwitch"));
      if (!pages || !key) return dialog->reject();
      looked = true;
      dialog->resize(900, 700);
      QTest::qWait(200);
      plainPages = pages->pageCount();
      if (!qgetenv("KVIZOR_SCREENSHOTS").isEmpty())
        dialog->grab().save(qEnvironmentVariable("KVIZOR_SCREENSHOTS") + QStringLiteral("/print-preview.png"));
      keyCaption = key->text();
      key->click();
      QTest::qWait(200);
      keyedPages = pages->pageCount();
      pages->setCurrentPage(keyedPages);
      QTest::qWait(100);
      if (!qgetenv("KVIZOR_SCREENSHOTS").isEmpty())
        // The whole screen, window frame and all, as the teacher sees it.
        QGuiApplication::primaryScreen()->grabWindow(0).save(qEnvironmentVariable("KVIZOR_SCREENSHOTS") +
                                                            QStringLiteral("/print-preview-key.png"));
      for (QAction* a : dialog->findChild<QToolBar*>()->actions()) toolbarTexts += a->text() + a->toolTip();
      dialog->reject();
    });
    print->trigger();
    QVERIFY(looked);
    QCOMPARE(keyCaption, QString::fromUtf8("С ключом ответов"));
    QCOMPARE(plainPages, 1);
    QCOMPARE(keyedPages, 2);
    // Qt's own captions of the preview are in Russian too ("Печать", "Параметры страницы", ...).
    QVERIFY2(toolbarTexts.contains(QString::fromUtf8("Печать")), qPrintable(toolbarTexts));
    QCOMPARE(doc.VoprMax, 1);  // the question being typed was committed, as a save would
  }
};

QTEST_MAIN(PrintPreviewTest)
#include "print_preview_test.moc"
