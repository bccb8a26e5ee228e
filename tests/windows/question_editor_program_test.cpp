// The question editor inside the whole program: the teacher types two questions of two kinds on the
// "Данные" tab, steps between them with the navigator, saves, and the project file holds what was typed.

#include <QApplication>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "authoring/file_commands.h"
#include "document/cp1251.h"
#include "windows/application.h"
#include "windows/question_editor_window.h"
#include "windows/up_down.h"
#include "window_steps.h"

using namespace kvizor;
using namespace kvizor::windows;
using namespace kvizor::windows::testing;

namespace {

void KeyClicks(QWidget* w, const QString& text) {
  w->setFocus();
  for (QChar c : text)
    QTest::sendKeyEvent(QTest::Click, w, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
}

}  // namespace

class QuestionEditorProgramTest : public QObject {
  Q_OBJECT

 private slots:
  void typedQuestionsAreSavedAsTyped() {
    const QByteArray cli = qgetenv("KVIZOR_CLI");
    if (cli.isEmpty()) QSKIP("KVIZOR_CLI names the command-line tool");
    QTemporaryDir scratch;
    const FontCatalog fonts;
    Application app(TestStartOptions(scratch, &fonts));
    MainWindow& w = app.Window();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Tabs()->setCurrentIndex(static_cast<int>(authoring::MainTab::Data));
    // The editor's controls share some names with the main window's ("RadioButton2" is a view button of
    // "Скрипт" too), so they are looked up in the editor.
    QWidget* editor = w.findChild<TForm3*>();
    QVERIFY(editor->isVisible());

    // Question 1: single answer, the second of three lines.
    KeyClicks(Find<QLineEdit>(editor, QStringLiteral("V0E0")), QStringLiteral("Сколько будет 2+2?"));
    QTest::mouseClick(Find<QPushButton>(editor, QStringLiteral("Button3")), Qt::LeftButton);
    KeyClicks(Find<QLineEdit>(editor, QStringLiteral("V0E1")), QStringLiteral("три"));
    KeyClicks(Find<QLineEdit>(editor, QStringLiteral("V0E2")), QStringLiteral("четыре"));
    // Ctrl+Z in a field undoes one step, once, though the main window has the same shortcut.
    QLineEdit* third = Find<QLineEdit>(editor, QStringLiteral("V0E3"));
    KeyClicks(third, QStringLiteral("шесть"));
    QTest::keyClick(third, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(third->text(), QString());
    QCOMPARE(Find<QLineEdit>(editor, QStringLiteral("V0E2"))->text(), QStringLiteral("четыре "));
    KeyClicks(third, QStringLiteral("пять"));
    QTest::mouseClick(Find<QRadioButton>(editor, QStringLiteral("RadioButton2")), Qt::LeftButton);
    QCOMPARE(app.Document().Current().VoprNomPravOtv, std::string("2"));

    // Question 2: several answers, the kind chosen on the main window's buttons.
    Find<UpDown>(&w, QStringLiteral("UpDown1"))->UpButton()->click();
    QCOMPARE(app.Document().VoprTek, 2);
    QLineEdit* question2 = Find<QLineEdit>(editor, QStringLiteral("V1E0"));
    QCOMPARE(question2->text(), QString());
    QTest::mouseClick(Find<QRadioButton>(&w, QStringLiteral("RBSelect2")), Qt::LeftButton);
    KeyClicks(question2, QStringLiteral("Чётные числа?"));
    QTest::mouseClick(Find<QPushButton>(editor, QStringLiteral("Button2")), Qt::LeftButton);
    QCOMPARE(app.Document().Current().VoprNomPravOtv, std::string("00000"));
    KeyClicks(Find<QLineEdit>(editor, QStringLiteral("V1E1")), QStringLiteral("2"));
    KeyClicks(Find<QLineEdit>(editor, QStringLiteral("V1E2")), QStringLiteral("4"));
    QTest::mouseClick(Find<QCheckBox>(editor, QStringLiteral("CheckBox1")), Qt::LeftButton);
    QTest::mouseClick(Find<QCheckBox>(editor, QStringLiteral("CheckBox2")), Qt::LeftButton);

    // Back to question 1: its fields, its kind and its mark come back.
    Find<UpDown>(&w, QStringLiteral("UpDown1"))->DownButton()->click();
    QCOMPARE(Find<QLineEdit>(editor, QStringLiteral("V0E2"))->text(), QStringLiteral("четыре "));
    QVERIFY(Find<QRadioButton>(editor, QStringLiteral("RadioButton2"))->isChecked());
    QVERIFY(Find<QRadioButton>(&w, QStringLiteral("RBSelect1"))->isChecked());

    authoring::ProjectController& controller = app.Controller();
    QVERIFY(controller.NameFieldEdited("school"));
    QCOMPARE(controller.CreateProject(), authoring::CommandOutcome::Done);
    QCOMPARE(controller.SaveUnderProjectName(), authoring::CommandOutcome::Done);

    QProcess summary;
    summary.start(QString::fromLocal8Bit(cli),
                  {QStringLiteral("summary"), QString::fromStdString(app.Document().ProjectFolder + "/school.qtx")});
    QVERIFY(summary.waitForFinished(30000));
    QCOMPARE(summary.exitCode(), 0);
    QList<QByteArray> lines = summary.readAllStandardOutput().split('\n');
    for (QByteArray& l : lines)
      if (l.endsWith('\r')) l.chop(1);
    auto at = [&](int n) { return lines.value(n - 1).toStdString(); };
    QCOMPARE(at(2), std::string("2"));
    struct Expected {
      const char* count;
      const char* correct;
      const char* texts[6];
    };
    const Expected questions[] = {
        {"3", "2", {"Сколько будет 2+2? ", "три ", "четыре ", "пять ", "", ""}},
        {"2", "11000", {"Чётные числа? ", "2 ", "4 ", "", "", ""}},
    };
    for (int q = 0; q < 2; ++q) {
      const int block = 19 + 44 * q;
      QCOMPARE(at(block), std::string(questions[q].count));
      QVERIFY2(at(block + 1) == questions[q].correct, at(block + 1).c_str());
      for (int line = 0; line < 6; ++line) {
        const std::string text = Win(questions[q].texts[line]);
        QCOMPARE(at(block + 2 + 7 * line + 5), text);
        QCOMPARE(at(block + 2 + 7 * line + 6), std::string(text.size(), '/'));
      }
    }
  }
};

QTEST_MAIN(QuestionEditorProgramTest)
#include "question_editor_program_test.moc"
