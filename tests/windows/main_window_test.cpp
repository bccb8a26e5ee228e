// The real main window, driven offscreen: start-up, the tabs and their windows, the navigator, Delete,
// leaving the program, a start-up path and the server tab. With KVIZOR_SCREENSHOTS set, a picture of each
// tab is written into that folder.

#include <filesystem>
#include <fstream>
#include <functional>

#include <QAbstractButton>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <QClipboard>
#include <QTextBrowser>
#include <QTcpSocket>

#include "authoring/command_history.h"
#include "authoring/file_commands.h"
#include "document/cp1251.h"
#include "document/packed_code.h"
#include "document/summary_text.h"
#include "server/web_server.h"
#include "windows/about_box.h"
#include "windows/application.h"
#include "windows/help_window.h"
#include "windows/qt_text.h"
#include "windows/server_tab.h"
#include "windows/up_down.h"
#include "window_steps.h"

using namespace kvizor;
using namespace kvizor::windows;
using namespace kvizor::windows::testing;
using authoring::MainTab;
using authoring::SecondaryWindow;

namespace {

// Literals compared with widget texts pass through here; those compared with document fields pass
// through Win instead, as the document holds its text in the pages' code page.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Typing as a keyboard does, one character after another (the test's own key tables know only ASCII).
void Type(QWidget* w, const QString& text) {
  // Goes by UTF-16 units, so a character outside the basic plane would arrive as two key presses.
  // sendEvent delivers at once and straight to the widget, which therefore needs no focus; a box
  // opened by a key press blocks this loop until it is answered.
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &release);
  }
}

// Answers the next modal box that opens with the button of that name, from inside its own event loop.
void AnswerNextBox(const char* buttonName, QString* text = nullptr, QStringList* buttons = nullptr) {
  // Must be armed before the action that opens the box, because that action returns after the box
  // has closed. The zero timer then fires inside the box's own loop. The lambda copies the
  // pointers, so the name and both outputs have to live until the box is answered.
  QTimer::singleShot(0, [=] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // Null both when nothing is modal and when the modal widget is some other dialog; either way
    // the wait is queued again until a message box is in front.
    if (!box) {
      AnswerNextBox(buttonName, text, buttons);
      return;
    }
    // Text and captions are copied before the click, since the click ends the box and the caller
    // may destroy it.
    if (text) *text = box->text();
    if (buttons) {
      buttons->clear();
      for (QAbstractButton* b : box->buttons()) *buttons << b->text();
    }
    // Looked up by object name, not by caption, so callers pass "Yes", "No" or "Cancel" although
    // the buttons read in Russian.
    auto* b = box->findChild<QAbstractButton*>(QString::fromLatin1(buttonName));
    // When no button has that name the box is closed, so its modal loop ends and the test goes on.
    if (b) b->click();
    else box->close();
  });
}

// A project file with one question whose question line holds `text`.
std::string WriteProject(const std::string& folder, const std::string& name, const std::string& text) {
  // A new document has question 1 merely pending. The text is put in directly, the line is
  // normalized, and the commit makes the question count: startupPathIsOpenedOnce finds VoprMax at
  // 1 after loading. The returned path is what callers open.
  TestDocument d;
  d.Questions[0].Lines[0].Text = Win(text.c_str());
  NormalizeLine(d.Questions[0].Lines[0]);
  CommitCurrentQuestion(d);
  return WriteProjectFile(d, folder, name);
}

}  // namespace

// Qt Test runs the private slots on one object in the order they are declared. Each slot that
// needs a window builds its own Application through Start, while the scratch folder and the fonts
// are shared, so files written by one slot are still there for the next.
class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  // Lives as long as the test object. The slots that write project files use subfolders of their
  // own, "start" and "open", to stay apart.
  QTemporaryDir scratch_;
  // Each Application gets a pointer to this catalog; as a member it outlives the applications,
  // which are locals of the slots.
  const FontCatalog fonts_;

  // An empty path starts the program without a file. The window is shown here because isVisible()
  // on a child is false as long as its top-level window is hidden. The caller owns the result, so
  // an early return from a failed check still destroys it.
  std::unique_ptr<Application> Start(const std::string& path = {}) {
    StartOptions o = TestStartOptions(scratch_, &fonts_);
    o.startupPath = path;
    auto app = std::make_unique<Application>(o);
    app->Window().show();
    return app;
  }

  // The enum value serves as the tab index, so the order of MainTab has to match the order of the
  // tabs. Choosing the tab that is already current emits no change signal.
  void ChooseTab(Application& app, MainTab tab) { app.Window().Tabs()->setCurrentIndex(static_cast<int>(tab)); }
  void Step(Application& app, bool forward) {
    // Clicks the real arrow button, so committing and refusing run as they do for a user; a
    // refused step shows in the document, not as a result here.
    auto* upDown = Find<UpDown>(&app.Window(), "UpDown1");
    (forward ? upDown->UpButton() : upDown->DownButton())->click();
  }
  // Reads the count from the label, not from the document, so a test also notices when the window
  // lags behind.
  QString CountLine(Application& app) { return Find<QLabel>(&app.Window(), "VoprMax")->text(); }
  // Gives the widget itself; tests compare its address with that from Secondary.
  QWidget* Seen(Application& app) { return app.Window().VisibleSecondaryWindow(); }
  QWidget* Secondary(Application& app, SecondaryWindow which) { return app.Window().SecondaryWindowWidget(which); }

 private slots:
  void startsOnSettingsWithQuestionOnePending();
  void eachTabShowsItsWindowAndPanels();
  void navigatorCommitsAndRefuses();
  void deleteStepsBack();
  void exitWithCancelAndWithNo();
  void closeBoxAsksOnce();
  void startupPathIsOpenedOnce();
  void serverTabSwitchesOnAndOff();
  void menusAndHelp();
  void kindButtonsChangeOnMouseReleaseOnly();
  void keyPhrasesCycleAndReset();
  void aboutBoxIsFreshEachTime();
  void startUpLeavesTheClipboardAlone();
  void newAndOpenClearTheHistory();
  void progressBarFollowsEveryStep();
  void dialogFiltersMatchAnyCase();
  void screenshots();
};

void MainWindowTest::dialogFiltersMatchAnyCase() {
  // The filters read as names with plain patterns, and the program's dialog still lists files whose
  // extension another machine wrote in capitals.
  const QStringList filters = QtNameFilters(kvizor::OpenDialogFilter());
  QCOMPARE(filters, QStringList({U("Текст скрипта (*.qtx)"), U("HTML-страница (*.htm *.html)")}));
  QCOMPARE(QtNameFilters(authoring::SaveDialogFilter()), QStringList(U("файлы *.QTX (*.qtx)")));
  // Both kinds of file lie in one folder, so each filter has to hide the other kind as well as
  // find its own in any case.
  QTemporaryDir folder;
  for (const char* name : {"Test2.qtx", "TEST3.QTX", "t.Qtx", "a.htm", "b.HTML"})
    std::ofstream(folder.filePath(QString::fromLatin1(name)).toStdString()) << "x";
  // QFileDialog splits its filter string at ";;" and starts with the first entry, here the script
  // files.
  QFileDialog dialog(nullptr, QString(), folder.path(), filters.join(QStringLiteral(";;")));
  // Qt's own dialog is needed, since a native one has no "listView" child to read.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.show();
  // The model covers the file system as a tree, so rows are counted below the view's root index,
  // the folder shown. Without a view the list is empty and the comparison is simply tried again.
  auto listed = [&] {
    QStringList names;
    auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    for (int row = 0; view && row < view->model()->rowCount(view->rootIndex()); ++row)
      names << view->model()->index(row, 0, view->rootIndex()).data().toString();
    // Makes the result independent of the dialog's order. The sort goes by character code,
    // capitals first: "TEST3.QTX" stands before "Test2.qtx" because "E" is less than "e", and
    // "t.Qtx" comes last.
    names.sort();
    return names;
  };
  // Retried, because Qt's file system model reads the folder in the background and the list may
  // still be empty at first.
  QTRY_COMPARE(listed(), QStringList({QStringLiteral("TEST3.QTX"), QStringLiteral("Test2.qtx"), QStringLiteral("t.Qtx")}));
  dialog.selectNameFilter(filters[1]);
  QTRY_COMPARE(listed(), QStringList({QStringLiteral("a.htm"), QStringLiteral("b.HTML")}));
}

void MainWindowTest::startsOnSettingsWithQuestionOnePending() {
  auto app = Start();
  MainWindow& w = app->Window();
  QCOMPARE(w.Tabs()->currentIndex(), 0);
  // The blanks around the captions are part of the tab texts and are compared exactly.
  QCOMPARE(w.Tabs()->tabText(1), U("Данные      "));
  QCOMPARE(w.Tabs()->tabText(4), U(" Скрипт         "));
  QCOMPARE(Seen(*app), Secondary(*app, SecondaryWindow::Settings));
  QVERIFY(Seen(*app)->isVisible());
  // Question 1 exists and is current, but it is pending and does not count: VoprMax is 0 while
  // VoprTek is 1.
  QCOMPARE(app->Document().VoprMax, 0);
  QCOMPARE(app->Document().VoprTek, 1);
  QVERIFY(app->Document().HasPendingQuestion());
  QCOMPARE(CountLine(*app), QStringLiteral("0"));
  QVERIFY(!Find<QWidget>(&w, "PanelVoprTek")->isVisible());
  QCOMPARE(Find<QLabel>(&w, "MsgZagolovok")->text(), U("Текст темы теста: "));
  QCOMPARE(Find<QLineEdit>(&w, "ZagolovokTrue")->text(), U("Правильных ответов"));
  QVERIFY(w.windowTitle().startsWith(QStringLiteral("KVIZOR - Untitled")));
  QCOMPARE(w.pos(), QPoint(0, 0));
}

void MainWindowTest::eachTabShowsItsWindowAndPanels() {
  auto app = Start();
  MainWindow& w = app->Window();
  struct Row {
    MainTab tab;
    SecondaryWindow window;
    bool navigator, status, indicator;
  };
  // The order of the rows matters. Server follows Script because it keeps the window seen before
  // it, and Settings comes last because the program starts there and choosing it first would
  // change nothing.
  const Row rows[] = {
      {MainTab::Data, SecondaryWindow::Editor, true, false, false},
      {MainTab::Text, SecondaryWindow::Layout, true, true, false},
      {MainTab::Graphics, SecondaryWindow::Layout, true, true, false},
      {MainTab::Script, SecondaryWindow::Script, false, false, false},
      {MainTab::Server, SecondaryWindow::Script, false, false, true},  // keeps whichever was seen
      {MainTab::Settings, SecondaryWindow::Settings, false, false, false},
  };
  for (const Row& r : rows) {
    ChooseTab(*app, r.tab);
    QCOMPARE(Seen(*app), Secondary(*app, r.window));
    QVERIFY(Seen(*app)->isVisible());
    // Exactly one of the four windows may be visible, so the other three are checked to be hidden.
    for (SecondaryWindow other : {SecondaryWindow::Settings, SecondaryWindow::Editor, SecondaryWindow::Layout,
                                  SecondaryWindow::Script})
      if (other != r.window) QVERIFY(!Secondary(*app, other)->isVisible());
    QCOMPARE(Find<QWidget>(&w, "PanelVoprTek")->isVisible(), r.navigator);
    QCOMPARE(Find<QWidget>(&w, "Panel3")->isVisible(), r.status);
    QCOMPARE(Find<QWidget>(&w, "PanelIndikWeb")->isVisible(), r.indicator);
  }
  // Entering "Текст" commits the pending question; the script tab lets the single-page options in.
  QCOMPARE(CountLine(*app), QStringLiteral("1"));
  ChooseTab(*app, MainTab::Script);
  QVERIFY(!Find<QCheckBox>(&w, "CBIndicator")->isEnabled());
  // Choosing this button enables CBIndicator, while CBError stays disabled.
  Find<QRadioButton>(&w, "RBSystem1")->click();
  QVERIFY(Find<QCheckBox>(&w, "CBIndicator")->isEnabled());
  QVERIFY(!Find<QCheckBox>(&w, "CBError")->isEnabled());
  QVERIFY(Find<QRadioButton>(&w, "RadioButton3")->isChecked());
}

void MainWindowTest::navigatorCommitsAndRefuses() {
  auto app = Start();
  MainWindow& w = app->Window();
  ChooseTab(*app, MainTab::Data);
  // The whole walk: up commits 1 and opens 2, down commits 2 and returns to 1, up goes to the
  // existing 2, and up again opens 3, which the change to "Текст" commits.
  Step(*app, true);  // a new pending question 2; question 1 counts now
  QCOMPARE(app->Document().VoprTek, 2);
  QCOMPARE(CountLine(*app), QStringLiteral("1"));
  QCOMPARE(Find<QLineEdit>(&w, "VoprTek")->text(), QStringLiteral("2"));
  Step(*app, false);  // leaving the pending question commits it
  QCOMPARE(CountLine(*app), QStringLiteral("2"));
  Step(*app, true);
  Step(*app, true);  // pending 3
  QCOMPARE(app->Document().VoprTek, 3);
  ChooseTab(*app, MainTab::Text);  // commits 3
  QCOMPARE(CountLine(*app), QStringLiteral("3"));
  Step(*app, true);  // refused on "Текст"
  QCOMPARE(app->Document().VoprTek, 3);
  // The number field is checked besides the document: a refused step must not leave 4 standing in
  // it.
  QCOMPARE(Find<QLineEdit>(&w, "VoprTek")->text(), QStringLiteral("3"));
  ChooseTab(*app, MainTab::Data);
  Find<QCheckBox>(&w, "CheckBoxAddVopr")->click();
  Step(*app, true);  // adding forbidden
  QCOMPARE(app->Document().VoprTek, 3);
  // SlotCount includes a pending question, which VoprMax does not, so 3 shows that no uncounted
  // fourth question was added.
  QCOMPARE(app->Document().SlotCount(), 3);
}

void MainWindowTest::deleteStepsBack() {
  auto app = Start();
  MainWindow& w = app->Window();
  ChooseTab(*app, MainTab::Data);
  auto* del = Find<QPushButton>(&w, "Delete");
  del->click();  // the only question stays
  QCOMPARE(app->Document().SlotCount(), 1);
  Step(*app, true);
  Step(*app, true);  // questions 1, 2 committed, 3 pending
  QCOMPARE(app->Document().VoprMax, 2);
  // Question 3 was never counted, so deleting it takes VoprTek from 3 to 2 and leaves VoprMax at
  // 2.
  del->click();  // the pending question goes; the navigator steps back with it
  QCOMPARE(app->Document().VoprTek, 2);
  QCOMPARE(app->Document().VoprMax, 2);
  QCOMPARE(Find<QLineEdit>(&w, "VoprTek")->text(), QStringLiteral("2"));
  // The arrows hold a position of their own, which has to follow the deletion along with the
  // number field and the document.
  QCOMPARE(Find<UpDown>(&w, "UpDown1")->Position(), 2);
  QCOMPARE(CountLine(*app), QStringLiteral("2"));
}

void MainWindowTest::exitWithCancelAndWithNo() {
  auto app = Start();
  MainWindow& w = app->Window();
  // Without a project there is nothing to save and no question would come, leaving the armed
  // answer waiting.
  QVERIFY(app->Controller().CreateProject() == authoring::CommandOutcome::Done);
  auto* exit = w.findChild<QAction*>(QStringLiteral("MenuExit"));
  QString text;
  QStringList buttons;
  AnswerNextBox("Cancel", &text, &buttons);
  exit->trigger();
  QVERIFY(w.isVisible());
  QCOMPARE(text, U("Сохранить работу?"));
  // The order of the buttons in a box depends on the platform's style, so the captions are sorted
  // before they are compared.
  buttons.sort();
  QCOMPARE(buttons, (QStringList{U("Да"), U("Нет"), U("Отмена")}));
  // One call answers one box, so the second attempt to leave needs its own.
  AnswerNextBox("No");
  exit->trigger();
  QVERIFY(!w.isVisible());
  QVERIFY(app->Controller().Closing());
  QVERIFY(!app->Window().Server()->WebServer().Listening());
}

void MainWindowTest::closeBoxAsksOnce() {
  // Each answer gets a fresh program, as the first close leaves the controller in its closing
  // state.
  for (const char* answer : {"Yes", "No"}) {
    auto app = Start();
    MainWindow& w = app->Window();
    QVERIFY(app->Controller().CreateProject() == authoring::CommandOutcome::Done);
    const std::string saved = app->Controller().ProjectPagePath();
    QStringList buttons;
    AnswerNextBox(answer, nullptr, &buttons);
    w.close();
    QVERIFY(!w.isVisible());
    buttons.sort();
    // Closing the window offers no "Отмена", unlike the menu's exit in exitWithCancelAndWithNo.
    QCOMPARE(buttons, (QStringList{U("Да"), U("Нет")}));
    // The page file must exist after "Yes" and be absent after "No", so creating the project may
    // not write it yet. The std::string makes the comparison go by content, not by pointer.
    QCOMPARE(std::filesystem::exists(saved), std::string(answer) == "Yes");
    QVERIFY(app->Controller().Closing());
    // Closing again asks nothing more: no box is answered here, so a question would hang the test.
    w.show();
    w.close();
    QVERIFY(!w.isVisible());
  }
}

void MainWindowTest::startupPathIsOpenedOnce() {
  const std::string folder = scratch_.path().toStdString() + "/start";
  const std::string path = WriteProject(folder, "Start.qtx", "Вопрос с диска");
  auto app = Start(path);
  QCOMPARE(app->Document().VoprMax, 1);
  // The text was written without a blank at its end and comes back with one.
  QCOMPARE(app->Document().Questions[0].Lines[0].Text, Win("Вопрос с диска "));
  QVERIFY(app->Window().windowTitle().endsWith(QStringLiteral("Start")));
  QVERIFY(app->Controller().ProjectOpen());
  // This entry is hidden while no project is open, as menusAndHelp checks.
  QVERIFY(app->Window().findChild<QAction*>(QStringLiteral("MenuSave"))->isVisible());
}

void MainWindowTest::serverTabSwitchesOnAndOff() {
  auto app = Start();
  MainWindow& w = app->Window();
  ChooseTab(*app, MainTab::Server);
  auto* startStop = Find<QPushButton>(&w, "StartStopServBtn");
  QCOMPARE(startStop->text(), U("Включить"));
  QVERIFY(!Find<QPushButton>(&w, "OpenFileServBtn")->isEnabled());
  startStop->click();
  QVERIFY(app->Window().Server()->WebServer().Listening());
  QCOMPARE(startStop->text(), U("Выключить"));
  QVERIFY(Find<QPushButton>(&w, "OpenFileServBtn")->isEnabled());
  QVERIFY(Find<QLabel>(&w, "Host")->text().startsWith(U("Адрес сервера: ")));
  // The accept events arrive on the server's threads and reach the panel through the event loop.
  std::ofstream(scratch_.path().toStdString() + "/index.htm") << "<html></html>";
  app->Window().Server()->WebServer().SetServedFolder(scratch_.path().toStdString());
  // The client needs the port the server really listens on, so it is asked for after the start.
  const int port = app->Window().Server()->WebServer().BoundPort();
  QTcpSocket client;
  client.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
  QVERIFY(client.waitForConnected(5000));
  client.write("GET / HTTP/1.0\r\n\r\n");
  // The retry macro runs the event loop while it waits; a plain check here would block the
  // delivery it is waiting for.
  QTRY_VERIFY_WITH_TIMEOUT(!app->Window().Server()->Panel().View().clientLines.empty(), 10000);
  QTRY_VERIFY_WITH_TIMEOUT(Find<QWidget>(&w, "ClientMemo")->findChild<QWidget*>() != nullptr, 1000);
  startStop->click();
  QVERIFY(!app->Window().Server()->WebServer().Listening());
  QCOMPARE(startStop->text(), U("Включить"));
}

void MainWindowTest::menusAndHelp() {
  auto app = Start();
  MainWindow& w = app->Window();
  QStringList menus;
  for (QAction* a : w.menuBar()->actions())
    if (a->isVisible()) menus << a->text();
  QCOMPARE(menus, (QStringList{U("Файл"), U("Справка")}));
  QVERIFY(!w.findChild<QAction*>(QStringLiteral("MenuSave"))->isVisible());
  QCOMPARE(w.findChild<QAction*>(QStringLiteral("MenuAbout"))->text(), U("О проограмме"));
  // Without its pages the help says so and the program goes on.
  qputenv("KVIZOR_HELP_DIR", scratch_.path().toUtf8() + "/none");
  // Checked just when the lookup really finds nothing under this setting; otherwise no message
  // would come and the armed answer would keep waiting.
  if (HelpContentsPath().isEmpty()) {
    QString text;
    AnswerNextBox("", &text);
    w.findChild<QAction*>(QStringLiteral("MenuContents"))->trigger();
    QCOMPARE(text, U("Извините, файл справочной системы отсутствует."));
  }
  // Has to be taken back before the next lookup, which expects the installed pages, and because
  // the environment is shared by the whole process.
  qunsetenv("KVIZOR_HELP_DIR");
  // Installed beside the program, the help opens at its contents.
  QVERIFY(!HelpContentsPath().isEmpty());
  // The help is not modal: the trigger returns with its window still open, so it can be examined
  // directly.
  w.findChild<QAction*>(QStringLiteral("MenuContents"))->trigger();
  auto* help = w.findChild<QDialog*>(QStringLiteral("HelpWindow"));
  QVERIFY(help && help->isVisible());
  auto* browser = help->findChild<QTextBrowser*>(QStringLiteral("HelpBrowser"));
  QVERIFY(browser->toPlainText().contains(U("Содержание")));
  QVERIFY(browser->source().toString().endsWith(QStringLiteral("index.html")));
  help->close();
}

void MainWindowTest::kindButtonsChangeOnMouseReleaseOnly() {
  auto app = Start();
  MainWindow& w = app->Window();
  ChooseTab(*app, MainTab::Data);
  auto* typed = Find<QRadioButton>(&w, "RBSelect3");
  auto* several = Find<QRadioButton>(&w, "RBSelect2");
  // The click lands near the left edge, since a radio button reacts on its mark and caption and
  // not across its whole width.
  QTest::mouseClick(typed, Qt::LeftButton, {}, QPoint(10, typed->height() / 2));
  QCOMPARE(app->Document().Current().VoprNomPravOtv, Win("строка"));
  QVERIFY(typed->isChecked());
  // Pressed over one button and released outside it: nothing changes.
  QTest::mousePress(several, Qt::LeftButton, {}, QPoint(10, several->height() / 2));
  // The x of -40 lies outside the button, so Qt does not count the release as a click.
  QTest::mouseRelease(several, Qt::LeftButton, {}, QPoint(-40, several->height() / 2));
  QCOMPARE(app->Document().Current().VoprNomPravOtv, Win("строка"));
  // Chosen with the keyboard: the button is selected, the question keeps its kind.
  several->setFocus();
  QTest::keyClick(several, Qt::Key_Space);
  QVERIFY(several->isChecked());
  QCOMPARE(app->Document().Current().VoprNomPravOtv, Win("строка"));
  // The view follows the keyboard choice while the document still holds "строка"; the two differ
  // on purpose until the mouse is used.
  QCOMPARE(app->Model().View().kindButton, QuestionKind::MultipleChoice);
  // The button is already checked, so nothing toggles here, and yet the kind must change: it hangs
  // on the mouse release, not on the checked state.
  QTest::mouseClick(several, Qt::LeftButton, {}, QPoint(10, several->height() / 2));
  QCOMPARE(app->Document().Current().VoprNomPravOtv, std::string("00000"));
}

void MainWindowTest::keyPhrasesCycleAndReset() {
  auto app = Start();
  MainWindow& w = app->Window();
  auto* next = Find<UpDown>(&w, "ZagolovokNext");
  // The phrase fields are pages of one stacked widget, so the parent of one field is the stack,
  // and the name of its current page tells which phrase is in front.
  auto* edits = Find<QLineEdit>(&w, "Zagolovok")->parentWidget();
  auto front = [&] { return static_cast<QStackedWidget*>(edits)->currentWidget()->objectName(); };
  for (int i = 0; i < 3; ++i) next->UpButton()->click();
  QCOMPARE(front(), QStringLiteral("ZagolovokTrue"));
  QCOMPARE(Find<QLabel>(&w, "MsgZagolovok")->text(), U("Текст обозначения правильных ответов:"));
  next->UpButton()->click();  // without variants the index title is skipped
  QCOMPARE(front(), QStringLiteral("Zagolovok"));
  Type(Find<QLineEdit>(&w, "Zagolovok"), U("Дроби"));
  QCOMPARE(app->Document().Phrases.Zagolovok, Win("Дроби"));
  // A character the pages' code page lacks is refused by name; the phrase and its caret stay as they were.
  auto* phrase = Find<QLineEdit>(&w, "Zagolovok");
  // The caret is put after the second of five letters, so a jump to the end or a step to 3 would
  // be noticed.
  phrase->setCursorPosition(2);
  QString refusal;
  // Armed before typing, because the refusal box opens inside the key press and holds Type until
  // it is closed.
  AnswerNextBox("", &refusal);
  Type(phrase, QString(QChar(0x4e2d)));
  QCOMPARE(refusal, U("Извините, этот символ не поддерживается! (U+4E2D)"));
  QCOMPARE(app->Document().Phrases.Zagolovok, Win("Дроби"));
  QCOMPARE(phrase->text(), U("Дроби"));
  QCOMPARE(phrase->cursorPosition(), 2);
  // Written past the edit field, so the later "Время" shows that the reset restores the phrase and
  // refreshes a field that is not in front.
  app->Document().Phrases.ZagolovokTime = Win("Минуты");
  // Moves off the first phrase, so that finding it in front afterwards is the work of the reset.
  next->DownButton()->click();
  Find<QPushButton>(&w, "Reset")->click();
  QCOMPARE(front(), QStringLiteral("Zagolovok"));
  QCOMPARE(Find<QLineEdit>(&w, "Zagolovok")->text(), QString());
  QCOMPARE(Find<QLineEdit>(&w, "ZagolovokTime")->text(), U("Время"));
  // After a reset the caption has no blank at its end, while at the start, in
  // startsOnSettingsWithQuestionOnePending, it has one.
  QCOMPARE(Find<QLabel>(&w, "MsgZagolovok")->text(), U("Текст темы теста:"));
}

void MainWindowTest::aboutBoxIsFreshEachTime() {
  auto app = Start();
  MainWindow& w = app->Window();
  bool checked = false;
  int opened = 0;
  // Kept in a named std::function so that it can queue itself again until the box is in front. It
  // captures locals by reference, which is sound because the menu trigger returns after the box
  // has closed.
  std::function<void()> look = [&] {
    auto* box = qobject_cast<AboutBox*>(QApplication::activeModalWidget());
    if (!box) {
      QTimer::singleShot(0, look);
      return;
    }
    ++opened;
    QCOMPARE(box->windowTitle(), U("О программе"));
    QVERIFY(!box->findChild<QLabel*>(QStringLiteral("Label4"))->isVisible());
    QVERIFY(!box->Animation().TimerEnabled());
    QCOMPARE(box->findChild<QLabel*>(QStringLiteral("Label3"))->text(), QStringLiteral("v 1.8"));
    auto* cript = box->findChild<QLabel*>(QStringLiteral("Label7"));
    QTest::mouseClick(cript, Qt::LeftButton);
    QVERIFY(box->findChild<QLabel*>(QStringLiteral("Label4"))->isVisible());
    QVERIFY(box->Timer()->isActive());
    QTest::qWait(40);  // the 1 ms timer slides the scene
    // Compared with zero, not with a number of steps, as the ticks that fit into 40 ms vary.
    QVERIFY(box->Animation().Counter() > 0);
    box->close();
    QVERIFY(!box->Timer()->isActive());
    // Set last, because a failed check inside the lambda returns from the lambda alone; the loop
    // below learns of it through this flag.
    checked = true;
  };
  // The second round is the point: the first one revealed Label4 and started the timer, and a new
  // box must show neither.
  for (int i = 0; i < 2; ++i) {
    checked = false;
    QTimer::singleShot(0, look);
    w.findChild<QAction*>(QStringLiteral("MenuAbout"))->trigger();
    QVERIFY(checked);
  }
  QCOMPARE(opened, 2);
}

void MainWindowTest::startUpLeavesTheClipboardAlone() {
  QApplication::clipboard()->setText(QStringLiteral("the teacher's notes"));
  auto app = Start();
  // Lets work that the start-up queued for the event loop run before the clipboard is read again.
  QApplication::processEvents();
  QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("the teacher's notes"));
}

void MainWindowTest::newAndOpenClearTheHistory() {
  // A command that does nothing is enough, since the test asks whether the history holds something
  // to undo and never runs it.
  struct Step : authoring::UndoCommand {
    void Undo() override {}
    void Redo() override {}
  };
  auto app = Start();
  app->History().Push(std::make_unique<Step>());
  app->Window().findChild<QAction*>(QStringLiteral("MenuNewFile"))->trigger();  // no project: nothing asked
  QVERIFY(!app->History().CanUndo());
  // The first clearing emptied the history, so it needs a new entry before opening a project can
  // be seen to clear it.
  app->History().Push(std::make_unique<Step>());
  const std::string path = WriteProject(scratch_.path().toStdString() + "/open", "Open.qtx", "Вопрос");
  QVERIFY(app->Controller().OpenProject(path));
  QVERIFY(!app->History().CanUndo());
}

void MainWindowTest::progressBarFollowsEveryStep() {
  auto app = Start();
  auto* bar = Find<QProgressBar>(&app->Window(), "ProgressBar1");
  for (int i = 0; i <= 500; ++i) app->Model().SetProgress(i, 500);
  QCOMPARE(bar->maximum(), 500);
  QCOMPARE(bar->value(), 500);
  // Both the range and the value shrink: the old 500 lies beyond the new maximum of 100 and must
  // not stay on the bar.
  app->Model().SetProgress(0, 100);
  QCOMPARE(bar->value(), 0);
}

void MainWindowTest::screenshots() {
  const QByteArray folder = qgetenv("KVIZOR_SCREENSHOTS");
  // Ordinary runs skip this slot, as it produces pictures for people to look at.
  if (folder.isEmpty()) QSKIP("KVIZOR_SCREENSHOTS not set");
  auto app = Start();
  MainWindow& w = app->Window();
  // Listed in tab order, as the index picks both the tab and the name: tab 0 gives
  // "tab-0-settings.png".
  const char* names[] = {"settings", "data", "text", "graphics", "script", "server"};
  for (int tab = 0; tab < 6; ++tab) {
    ChooseTab(*app, static_cast<MainTab>(tab));
    QApplication::processEvents();
    // Gives parts that paint later than the tab change time to appear before the window is
    // grabbed.
    QTest::qWait(50);
    const QString file = QString::fromLocal8Bit(folder) + QStringLiteral("/tab-%1-%2.png").arg(tab).arg(QLatin1String(names[tab]));
    QVERIFY(w.grab().save(file));
  }
  AboutBox about(&w);
  about.show();
  about.ClickScript();
  // Steps the scene by hand, so the picture shows it well under way without waiting for the timer.
  for (int i = 0; i < 400; ++i) about.TickOnce();
  QApplication::processEvents();
  QVERIFY(about.grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/about.png")));
}

// Creates the one QApplication that all slots share; the Application objects from Start come and
// go on top of it.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
