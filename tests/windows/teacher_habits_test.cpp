// The whole program driven offscreen through the habits of a teacher's first hour: Escape on the save
// question, a project name used twice, a save into a folder that refuses it, a click in the middle of an
// answer-count button, and moving through a test of a thousand questions by keyboard.

#include <filesystem>
#include <fstream>

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <QtTest>

#include "../support/read_only_folder.h"
#include "authoring/command_history.h"
#include "document/cp1251.h"
#include "document/packed_code.h"
#include "document/summary_text.h"
#include "windows/application.h"
#include "windows/main_window.h"
#include "windows/qt_text.h"
#include "windows/up_down.h"
#include "windows/web_engine_setup.h"
#include "window_rig.h"
#include "window_steps.h"

using namespace kvizor;
using namespace kvizor::windows;
using namespace kvizor::windows::testing;
using authoring::MainTab;

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A project file of `count` questions, question k's line reading "Вопрос k".
std::string WriteProject(const std::string& folder, const std::string& name, int count) {
  TestDocument d;
  for (int q = 0; q < count; ++q) {
    if (q > 0) AppendQuestion(d);
    TestLine& line = d.Questions.back().Lines[0];
    line.Text = Win("Вопрос ") + std::to_string(q + 1);
    NormalizeLine(line);
    d.VoprMax = d.VoprTek = q + 1;
  }
  return WriteProjectFile(d, folder, name);
}

// Runs `step` on the next modal window of type T once it is open, from inside its own event loop.
template <class T>
void OnNextModal(std::function<void(T*)> step) {
  QTimer::singleShot(0, [step] {
    auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
    if (!w || !w->isVisible()) {
      OnNextModal<T>(step);
      return;
    }
    step(w);
  });
}

void Click(QMessageBox* box, const char* name) { Find<QAbstractButton>(box, QString::fromLatin1(name))->click(); }

// A press and release at `point` of the top-level window, so the window finds the control under the
// mouse as it does for a hand.
void ClickInWindow(QWidget* window, QPoint point) {
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, point);
}

}  // namespace

class TeacherHabitsTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir scratch_;
  const FontCatalog fonts_;

  std::unique_ptr<Application> Start(const std::string& path = {}) { return StartShown(scratch_, &fonts_, path); }
  std::string Scratch(const std::string& name) const { return scratch_.path().toStdString() + "/" + name; }

 private slots:
  void escapeLeavesTheCloseQuestionOpen();
  void aNameUsedTwiceOpensTheOldProjectOrReturnsToTheName();
  void aFailedSaveOffersAnotherFolder();
  void answerCountButtonsTakeAClickInTheirMiddle();
  void aThousandQuestionsByPagesAndTypedNumbers();
  void theProgressBarIsEmptyAfterGeneration();
  void undoNamesTheStepAndShowsItsQuestion();
  void theFolderTreeStartsAtHomeThenWhereTheTeacherWorks();
  void screenshots();
};

void TeacherHabitsTest::escapeLeavesTheCloseQuestionOpen() {
  auto app = Start();
  MainWindow& w = app->Window();
  QVERIFY(app->Controller().CreateProject() == authoring::CommandOutcome::Done);
  const std::string saved = app->Controller().ProjectPagePath();
  bool stayedOpen = false;
  OnNextModal<QMessageBox>([&](QMessageBox* box) {
    QTest::keyClick(box, Qt::Key_Escape);
    box->close();  // the box's own close button, as the window manager sends it
    QApplication::processEvents();
    stayedOpen = box->isVisible();
    Click(box, "Yes");
  });
  w.close();
  QVERIFY(stayedOpen);
  QVERIFY(!w.isVisible());
  QVERIFY(std::filesystem::exists(saved));
}

void TeacherHabitsTest::aNameUsedTwiceOpensTheOldProjectOrReturnsToTheName() {
  const std::string name = "Физика 8 класс";
  const std::string file = WriteProject(Scratch(name), name + ".qtx", 8);
  const std::string before = ReadAll(file);
  auto app = Start();
  MainWindow& w = app->Window();
  auto* field = Find<QLineEdit>(&w, "NameProject");
  auto* create = Find<QPushButton>(&w, "CreateDir");
  QTest::mouseClick(field, Qt::LeftButton);
  field->selectAll();
  TypeText(field, U(name.c_str()));
  QCOMPARE(app->Document().NameProject, Win(name.c_str()));

  QString asked;
  OnNextModal<QMessageBox>([&](QMessageBox* box) {
    asked = box->text();
    Click(box, "No");
  });
  QTest::mouseClick(create, Qt::LeftButton);
  QCOMPARE(asked, U("Проект «Физика 8 класс» уже есть в этой папке. Открыть его?"));
  QVERIFY(!app->Controller().ProjectOpen());
  QVERIFY(field->isEnabled());
  QCOMPARE(w.focusWidget(), field);
  QCOMPARE(ReadAll(file), before);

  OnNextModal<QMessageBox>([&](QMessageBox* box) { Click(box, "Yes"); });
  QTest::mouseClick(create, Qt::LeftButton);
  QVERIFY(app->Controller().ProjectOpen());
  QCOMPARE(app->Document().VoprMax, 8);
  QCOMPARE(w.windowTitle(), U("KVIZOR - Физика 8 класс"));
  QCOMPARE(ReadAll(file), before);
}

void TeacherHabitsTest::aFailedSaveOffersAnotherFolder() {
  auto app = Start();
  MainWindow& w = app->Window();
  QVERIFY(app->Controller().CreateProject() == authoring::CommandOutcome::Done);
  const std::string folder = app->Document().ProjectFolder;
  const std::string name = Cp1251ToUtf8(app->Document().NameProject);
  const std::string elsewhere = Scratch("stick");
  std::filesystem::create_directories(elsewhere);
  testing_support::ReadOnlyFolder readOnly(folder);

  QString message, dialogFolder;
  OnNextModal<QMessageBox>([&](QMessageBox* box) {
    message = box->text();
    OnNextModal<QFileDialog>([&](QFileDialog* dialog) {
      dialogFolder = dialog->directory().absolutePath();
      dialog->selectFile(QPath(elsewhere + "/Rescued.qtx"));
      static_cast<QDialog*>(dialog)->accept();
    });
    Click(box, "Yes");
  });
  w.findChild<QAction*>(QStringLiteral("MenuSave"))->trigger();

  QVERIFY2(message.contains(QPath(folder + "/" + name + ".qtx")), qPrintable(message));
  QVERIFY2(message.contains(U("нет прав на запись")), qPrintable(message));
  QVERIFY2(!message.contains(U(".kvizor")), qPrintable(message));
  QVERIFY(message.endsWith(U("Сохранить проект в другую папку?")));
  QCOMPARE(dialogFolder, QPath(folder));
  QVERIFY(std::filesystem::exists(elsewhere + "/Rescued.qtx"));
  QVERIFY(std::filesystem::exists(elsewhere + "/Rescued.htm"));
  QCOMPARE(w.windowTitle(), U("KVIZOR - Rescued"));
  QVERIFY(!std::filesystem::exists(folder + "/" + name + ".qtx"));
}

void TeacherHabitsTest::answerCountButtonsTakeAClickInTheirMiddle() {
  auto app = Start();
  MainWindow& w = app->Window();
  w.Tabs()->setCurrentIndex(static_cast<int>(MainTab::Data));
  QApplication::processEvents();
  QWidget* editor = w.SecondaryWindowWidget(authoring::SecondaryWindow::Editor);
  // In ascending order each button's own mark is still greyed, the marks above it are live.
  for (int k = 1; k <= 5; ++k) {
    auto* button = Find<QPushButton>(editor, QStringLiteral("Button%1").arg(k));
    QCOMPARE(button->toolTip(), k == 1 ? U("Вопрос с 1 вариантом ответа")
                                       : U("Вопрос с %1 вариантами ответа").arg(k));
    ClickInWindow(&w, button->mapTo(&w, button->rect().center()));
    QCOMPARE(app->Document().Current().VoprKolVariant, k);
    QVERIFY(Find<QRadioButton>(editor, QStringLiteral("RadioButton%1").arg(k))->isEnabled());
  }
  // A live mark takes its own click: it marks the correct answer, the count stays.
  auto* button2 = Find<QPushButton>(editor, QStringLiteral("Button2"));
  ClickInWindow(&w, button2->mapTo(&w, button2->rect().center()));
  QCOMPARE(app->Document().Current().VoprKolVariant, 5);
  QVERIFY(Find<QRadioButton>(editor, QStringLiteral("RadioButton2"))->isChecked());
}

void TeacherHabitsTest::aThousandQuestionsByPagesAndTypedNumbers() {
  auto app = Start(WriteProject(Scratch("big"), "Big.qtx", 1000));
  MainWindow& w = app->Window();
  QCOMPARE(app->Document().VoprMax, 1000);
  w.Tabs()->setCurrentIndex(static_cast<int>(MainTab::Data));
  QApplication::processEvents();
  auto* number = Find<QLineEdit>(&w, "VoprTek");
  auto* upDown = Find<UpDown>(&w, "UpDown1");
  const TestDocument& doc = app->Document();
  // Shortcuts reach only the active window, as the teacher's window is under a window manager.
  w.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&w));
  number->setFocus();
  // The editor's first line field has the keys while the teacher types; the jumps work from both.
  const auto lineFields = w.SecondaryWindowWidget(authoring::SecondaryWindow::Editor)
                              ->findChildren<QLineEdit*>(QRegularExpression(QStringLiteral("^V\\d+E0$")));
  QVERIFY(!lineFields.isEmpty());
  QWidget* questionLine = lineFields.first();
  QWidget* targets[] = {number, questionLine};
  for (QWidget* target : targets) {
    QVERIFY(target);
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Home, Qt::ControlModifier);
    const int start = doc.VoprTek;
    QCOMPARE(start, 1);
    QTest::keyClick(target, Qt::Key_PageDown);
    QCOMPARE(doc.VoprTek, start + 10);
    QTest::keyClick(target, Qt::Key_PageUp);
    QCOMPARE(doc.VoprTek, start);
    QTest::keyClick(target, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(doc.VoprTek, 1000);
    QCOMPARE(upDown->Position(), 1000);
    QCOMPARE(number->text(), QStringLiteral("1000"));
    QTest::keyClick(target, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(doc.VoprTek, 1);
  }

  number->setFocus();
  number->selectAll();
  QTest::keyClicks(number, QStringLiteral("734"));
  QCOMPARE(doc.VoprTek, 1);  // nothing moves until Enter
  QTest::keyClick(number, Qt::Key_Return);
  QCOMPARE(doc.VoprTek, 734);
  QCOMPARE(upDown->Position(), 734);
  QCOMPARE(doc.Current().Lines[0].Text, Win("Вопрос 734 "));

  // The navigator's refusal holds for a jump as for the arrow: no question is added when that is off.
  app->Document().CheckBoxAddVopr = true;
  QTest::keyClick(number, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(number, Qt::Key_PageDown);
  QCOMPARE(doc.VoprTek, 1000);
  QCOMPARE(doc.SlotCount(), 1000);
  QCOMPARE(upDown->Position(), 1000);

  // Off the tabs with the navigator the keys do nothing to the question.
  w.Tabs()->setCurrentIndex(static_cast<int>(MainTab::Settings));
  QApplication::processEvents();
  QTest::keyClick(&w, Qt::Key_PageUp);
  QCOMPARE(doc.VoprTek, 1000);
}

void TeacherHabitsTest::theProgressBarIsEmptyAfterGeneration() {
  auto app = Start();
  MainWindow& w = app->Window();
  w.Tabs()->setCurrentIndex(static_cast<int>(MainTab::Script));
  auto* bar = Find<QProgressBar>(&w, "ProgressBar1");
  int highest = 0;
  connect(bar, &QProgressBar::valueChanged, bar, [&](int value) { highest = std::max(highest, value); });
  QTest::mouseClick(Find<QPushButton>(&w, "Generation"), Qt::LeftButton);
  QCOMPARE(highest, 100);
  QCOMPARE(bar->value(), 0);
}

void TeacherHabitsTest::undoNamesTheStepAndShowsItsQuestion() {
  auto app = Start();
  MainWindow& w = app->Window();
  w.Tabs()->setCurrentIndex(static_cast<int>(MainTab::Data));
  QApplication::processEvents();
  QWidget* editor = w.SecondaryWindowWidget(authoring::SecondaryWindow::Editor);
  auto questionLine = [editor] {
    return editor->findChildren<QLineEdit*>(QRegularExpression(QStringLiteral("^V\\d+E0$"))).first();
  };
  auto* upDown = Find<UpDown>(&w, "UpDown1");
  auto* status = Find<QLabel>(&w, "Label1");
  const TestDocument& doc = app->Document();
  questionLine()->setFocus();
  TypeText(questionLine(), U("Один"));
  upDown->UpButton()->click();
  questionLine()->setFocus();
  TypeText(questionLine(), U("Два"));
  upDown->DownButton()->click();
  QCOMPARE(doc.VoprTek, 1);

  // Undone from question 1, the typing in question 2 goes, and question 2 is what the teacher sees.
  questionLine()->setFocus();
  QTest::keyClick(questionLine(), Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(doc.VoprTek, 2);
  QCOMPARE(upDown->Position(), 2);
  QCOMPARE(doc.Questions[1].Lines[0].Text, std::string());
  QCOMPARE(questionLine()->text(), QString());
  QCOMPARE(status->text(), U("Отменено: ввод текста"));
  // "Данные" hides the status line: the note stands beside the navigator for a moment.
  QVERIFY(!status->isVisible());
  QTRY_VERIFY(QToolTip::isVisible());
  QCOMPARE(QToolTip::text(), U("Отменено: ввод текста"));

  // Ctrl+Y redoes, as Ctrl+Shift+Z does.
  QTest::keyClick(questionLine(), Qt::Key_Y, Qt::ControlModifier);
  QCOMPARE(doc.Questions[1].Lines[0].Text, Win("Два "));
  QCOMPARE(questionLine()->text(), U("Два "));
  QCOMPARE(status->text(), U("Повторено: ввод текста"));
  QTest::keyClick(questionLine(), Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(questionLine(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  QCOMPARE(doc.Questions[1].Lines[0].Text, Win("Два "));
  QCOMPARE(doc.Questions[0].Lines[0].Text, Win("Один "));

  // "Удалить" is a step too: the question comes back with its text.
  const int count = doc.SlotCount();
  Find<QPushButton>(&w, "Delete")->click();
  QCOMPARE(doc.SlotCount(), count - 1);
  questionLine()->setFocus();
  QTest::keyClick(questionLine(), Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(doc.SlotCount(), count);
  QCOMPARE(doc.Questions[1].Lines[0].Text, Win("Два "));
  QCOMPARE(status->text(), U("Отменено: удаление вопроса"));
}

void TeacherHabitsTest::theFolderTreeStartsAtHomeThenWhereTheTeacherWorks() {
  // A home of its own, and the working folder a desktop menu gives.
  const std::string home = Scratch("home");
  std::filesystem::create_directories(home + "/Tests");
  qputenv("HOME", QByteArray::fromStdString(home));
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home + "/.config"));
  const QString working = QDir::currentPath();
  QDir::setCurrent(QStringLiteral("/"));
  auto shownFolder = [](Application& app) {
    auto* tree = Find<QTreeView>(&app.Window(), "DirectoryListBox1");
    auto* model = qobject_cast<QFileSystemModel*>(tree->model());
    return model->filePath(tree->currentIndex()).toStdString();
  };
  auto startFromMenu = [this](const std::string& path = {}) {
    StartOptions o = TestStartOptions(scratch_, &fonts_);
    o.startFolder.clear();
    o.startupPath = path;
    auto app = std::make_unique<Application>(o);
    app->Window().show();
    return app;
  };
  {
    auto app = startFromMenu();
    QCOMPARE(app->Controller().CurrentFolder(), home);
    QTRY_COMPARE(shownFolder(*app), home);
    // A project made in a folder of the home folder: that folder is where the next start begins.
    app->Controller().FolderBrowserChanged(home + "/Tests");
    QVERIFY(app->Controller().CreateProject() == authoring::CommandOutcome::Done);
    QVERIFY(app->Controller().ProjectOpen());
  }
  {
    auto app = startFromMenu();
    QCOMPARE(app->Controller().CurrentFolder(), home + "/Tests");
    QTRY_COMPARE(shownFolder(*app), home + "/Tests");
  }
  {
    // Opened from the command line, the tree shows the project's own folder.
    const std::string project = WriteProject(home + "/Other/Chem", "Chem.qtx", 2);
    auto app = startFromMenu(project);
    QTRY_COMPARE(shownFolder(*app), home + "/Other/Chem");
  }
  QDir::setCurrent(working);
}

// With KVIZOR_SCREENSHOTS set: the boxes of a name used twice and of a failed save, and the navigator on
// a test of a thousand questions, as pictures in that folder.
void TeacherHabitsTest::screenshots() {
  const QByteArray folder = qgetenv("KVIZOR_SCREENSHOTS");
  if (folder.isEmpty()) QSKIP("KVIZOR_SCREENSHOTS not set");
  const QString out = QString::fromLocal8Bit(folder);
  auto grabBox = [](const QString& file) {
    OnNextModal<QMessageBox>([file](QMessageBox* box) {
      QTest::qWait(50);
      box->grab().save(file);
      Click(box, "No");
    });
  };
  {
    const std::string name = "Химия";
    WriteProject(Scratch(name), name + ".qtx", 3);
    auto app = Start();
    app->Document().NameProject = Win(name.c_str());
    grabBox(out + QStringLiteral("/existing-project.png"));
    QTest::mouseClick(Find<QPushButton>(&app->Window(), "CreateDir"), Qt::LeftButton);
  }
  {
    auto app = Start();
    QVERIFY(app->Controller().CreateProject() == authoring::CommandOutcome::Done);
    testing_support::ReadOnlyFolder readOnly(app->Document().ProjectFolder);
    grabBox(out + QStringLiteral("/failed-save.png"));
    app->Window().findChild<QAction*>(QStringLiteral("MenuSave"))->trigger();
  }
  {
    auto app = Start(WriteProject(Scratch("big"), "Big.qtx", 1000));
    MainWindow& w = app->Window();
    w.Tabs()->setCurrentIndex(static_cast<int>(MainTab::Data));
    auto* number = Find<QLineEdit>(&w, "VoprTek");
    number->setFocus();
    number->selectAll();
    QTest::keyClicks(number, QStringLiteral("734"));
    QTest::keyClick(number, Qt::Key_Return);
    QTest::qWait(50);
    QVERIFY(w.grab().save(out + QStringLiteral("/question-734.png")));
    // An undo on "Данные": its note beside the navigator, taken from the screen with the window.
    auto* field = w.SecondaryWindowWidget(authoring::SecondaryWindow::Editor)
                      ->findChildren<QLineEdit*>(QRegularExpression(QStringLiteral("^V\\d+E0$")))
                      .first();
    field->setFocus();
    TypeText(field, U("!"));
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    QTest::qWait(300);
    QVERIFY(w.screen()->grabWindow(0).copy(w.frameGeometry().adjusted(0, 0, 0, -250)).save(out + QStringLiteral("/undo-note.png")));
  }
}

KVIZOR_WINDOW_TEST_MAIN(TeacherHabitsTest)
#include "teacher_habits_test.moc"
