// The question editor "Данные" with real key and mouse events into its real fields, offscreen.

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "authoring/command_history.h"
#include "authoring/file_commands.h"
#include "authoring/window_seams.h"
#include "document/cp1251.h"
#include "document/fonts.h"
#include "generator/generation.h"
#include "windows/question_editor_window.h"

namespace kvizor::windows {
namespace {

// Feeds key, mouse, drag and input-method events to the question editor's window and checks two
// things against each other: what a field shows, and what the current question of the TestDocument
// holds. A fresh document, history, fake main window and editor are built around every test, so no
// test depends on another. The fake main window supplies the question kind and collects the layout
// marks, while refusals arrive as texts through a message sink. The rule checked most often is
// that a line has one picture slot per character, its trailing space included. The last test saves
// the document and reads it back through the command-line tool.
class FakeMainWindow : public authoring::MainWindowServices {
 public:
  authoring::LayoutMarks marks;
  // The tests set this together with ShowKindMarks(), because assigning the field by itself tells
  // the editor nothing.
  QuestionKind kind = QuestionKind::SingleChoice;

  // Handed out by reference, so marks the editor sets land in the field the tests read.
  authoring::LayoutMarks& Marks() override { return marks; }
  authoring::MainTab CurrentTab() const override { return authoring::MainTab::Data; }
  QuestionKind KindButton() const override { return kind; }
  void SelectKindButton(QuestionKind k) override { kind = k; }
  void SetProgress(int, int) override {}
  void SetStatusText(const std::string&) override {}
  void SetCaption(const std::string&) override {}
  bool Closing() const override { return false; }
  void VariantsChanged(bool) override {}
  void ClearViewButtons() {}
};

// Key presses with their text, as a keyboard of any layout sends them (QTest::keyClicks knows Latin-1 only).
void KeyClicks(QWidget* w, const QString& text) {
  // The text argument carries the character itself, while the key code is just its upper-case code
  // point: "a" gives 0x41, which is Qt::Key_A. The loop goes by UTF-16 unit, so a character
  // outside the basic plane would arrive as two events. Focus is left to the caller.
  for (QChar c : text)
    QTest::sendKeyEvent(QTest::Click, w, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
}

}  // namespace

// Qt Test runs init() before and cleanup() after each test slot; the helpers above the slots work
// on whatever init() built last.
class QuestionEditorWindowTest : public QObject {
  Q_OBJECT

 private:
  // These four objects belong to the fixture: init() creates them and cleanup() deletes them, so a
  // pointer or reference to them must not be kept from one test to the next.
  TestDocument* doc = nullptr;
  authoring::CommandHistory* history = nullptr;
  FakeMainWindow* main = nullptr;
  TForm3* window = nullptr;
  // Refusals in the order they came. Tests compare the whole list, so an extra or repeated message
  // fails them too.
  QStringList messages;

  // Index 0 is the question's own line, 1 to 5 are the answers. The reference lets a test plant a
  // picture straight into the document, past the editor.
  TestLine& Line(int i) { return doc->Current().Lines[static_cast<std::size_t>(i)]; }
  // What the main window does on the "Данные" tab.
  void ShowTab() {
    window->ResetMarks();
    // The document's answer count decides which answer fields take input; in a new document just
    // the question's field is enabled.
    window->EnableAnswerLines(doc->Current().VoprKolVariant);
    window->RaiseQuestionFields();
    window->ShowCorrectAnswer();
  }
  // Types into the question's field and leaves the caret after the last typed character, in front
  // of the trailing space: "ab" gives "ab " with the caret at 2.
  LineField* Typed(const QString& text) {
    LineField* f = window->Field(0);
    f->setFocus();
    KeyClicks(f, text);
    return f;
  }

 private slots:
  void init() {
    doc = new TestDocument;
    history = new authoring::CommandHistory;
    main = new FakeMainWindow;
    // Built last, since its constructor takes the other three by reference.
    window = new TForm3(nullptr, *doc, *history, *main);
    messages.clear();
    // With a sink set, a refusal is recorded here; without one it opens a modal box, which would
    // wait for an answer.
    window->SetMessageSink([this](const QString& m) { messages << m; });
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    ShowTab();
  }
  // Runs after a failed check as well, which is why the deletes are here and not at the end of
  // each test, where an early return would skip them.
  void cleanup() {
    // The window goes first, while the objects it was given still exist.
    delete window;
    delete main;
    delete history;
    delete doc;
    QApplication::clipboard()->clear();
  }

  void controlsStandWhereTheyBelongUnderTheirNames() {
    QCOMPARE(window->size(), QSize(632, 282));
    QCOMPARE(window->windowTitle(), QStringLiteral("Данные"));
    QCOMPARE(window->Field(0)->objectName(), QStringLiteral("V0E0"));
    QCOMPARE(window->Field(0)->accessibleName(), QString::fromUtf8("Строка вопроса"));
    QCOMPARE(window->Field(5)->objectName(), QStringLiteral("V0E5"));
    // Question and answer fields share their right edge: 10 + 615 = 625 and 45 + 580 = 625. The
    // answers start further right to leave room for the buttons, which end at 8 + 33 = 41.
    QCOMPARE(window->Field(0)->geometry(), QRect(10, 24, 615, 33));
    QCOMPARE(window->Field(3)->geometry(), QRect(45, 160, 580, 33));
    QVERIFY(window->Field(0)->isEnabled());
    QVERIFY(!window->Field(1)->isEnabled());
    QCOMPARE(window->Button(2)->geometry(), QRect(8, 120, 33, 33));
    QCOMPARE(window->Radio(5)->geometry(), QRect(16, 248, 17, 17));
    QCOMPARE(window->Check(1)->objectName(), QStringLiteral("CheckBox1"));
    QVERIFY(window->Radio(1)->isVisible());
    QVERIFY(!window->Check(1)->isVisible());
    QVERIFY(window->findChild<QLabel*>(QStringLiteral("Label12")));
    QVERIFY(window->findChild<QFrame*>(QStringLiteral("Bevel13")));
    QCOMPARE(window->Field(0)->font().family(), QStringLiteral("Arial"));
    QCOMPARE(window->Field(0)->font().pointSize(), 16);
    // The new font mode is checked after RaiseQuestionFields(), the call that brings the fields in
    // line with the document.
    doc->ScriptFont = ScriptFontMode::Kazakh;
    window->RaiseQuestionFields();
    QCOMPARE(window->Field(2)->font().family(), QStringLiteral("Comic Sans MS"));
  }

  void typingCyrillicKeepsOneSlotPerCharacter() {
    LineField* f = Typed(QStringLiteral("Да"));
    QCOMPARE(f->text(), QStringLiteral("Да "));
    QCOMPARE(f->cursorPosition(), 2);
    // The document stores code page 1251, one byte per character, so "Да " is three bytes and
    // needs three slots, though it would be five bytes in UTF-8.
    QCOMPARE(Line(0).Text, Win("Да "));
    QCOMPARE(Line(0).Pictures.size(), std::size_t(3));
    QVERIFY(main->marks.lines[0]);
    QVERIFY(messages.isEmpty());
  }

  void backspaceAndDeleteOfTheTrailingSpace() {
    LineField* f = Typed(QStringLiteral("abc"));
    QTest::keyClick(f, Qt::Key_Backspace);
    QCOMPARE(f->text(), QStringLiteral("ab "));
    QCOMPARE(Line(0).Pictures.size(), std::size_t(3));
    QTest::keyClick(f, Qt::Key_Delete);  // the space before the caret comes back at once
    QCOMPARE(f->text(), QStringLiteral("ab "));
    QCOMPARE(f->cursorPosition(), 2);
    QCOMPARE(Line(0).Text, std::string("ab "));
    QCOMPARE(Line(0).Pictures.size(), std::size_t(3));
    QTest::keyClick(f, Qt::Key_Home);
    QTest::keyClick(f, Qt::Key_Delete);
    QCOMPARE(Line(0).Text, std::string("b "));
    QCOMPARE(Line(0).Pictures.size(), std::size_t(2));
    // A word deleted at once changes several characters in one go; their slots go with them.
    QTest::keyClick(f, Qt::Key_End);
    // End puts the caret behind the trailing space, so one step left is needed to go on typing
    // after the b.
    QTest::keyClick(f, Qt::Key_Left);
    KeyClicks(f, QStringLiteral(" word"));
    // The line is now "b word " with seven slots. Deleting the word must take out exactly its four
    // slots; the picture in slot 0 shows that they are not taken from the front.
    Line(0).Pictures.Set(0, PictureSlot{nullptr, 5, 5});
    QTest::keyClick(f, Qt::Key_Backspace, Qt::ControlModifier);
    QCOMPARE(f->text(), QStringLiteral("b  "));
    QCOMPARE(Line(0).Text, std::string("b  "));
    QCOMPARE(Line(0).Pictures.size(), std::size_t(3));
    QVERIFY(Line(0).Pictures[0].HasPicture());
  }

  void aHeldKeyRepeatsWithASlotForEveryCharacter() {
    LineField* f = Typed(QStringLiteral("a"));
    for (int i = 0; i < 4; ++i) {
      // The first press is a real one and the next three are flagged as auto-repeat, with no
      // release in between. One "a", four "x" and the trailing space make six slots.
      QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"), i > 0);
      QApplication::sendEvent(f, &press);
    }
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(f, &release);
    QCOMPARE(Line(0).Text, std::string("axxxx "));
    QCOMPARE(Line(0).Pictures.size(), std::size_t(6));
    QCOMPARE(f->cursorPosition(), 5);
  }

  void selectionByKeyboardOrMouseIsRefused() {
    LineField* f = Typed(QStringLiteral("abc"));
    QTest::keyClick(f, Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(messages, QStringList{QStringLiteral("Извините, выделение не работает!")});
    QVERIFY(!f->hasSelectedText());
    QCOMPARE(f->cursorPosition(), 3);
    QTest::keyClick(f, Qt::Key_A, Qt::ControlModifier);
    QVERIFY(!f->hasSelectedText());
    // Nothing was selected even for a moment: the X11 selection of another program stays.
    QClipboard* clipboard = QApplication::clipboard();
    // Just some platforms have a separate selection clipboard, X11 among them; elsewhere this
    // check is skipped.
    if (clipboard->supportsSelection()) {
      clipboard->setText(QStringLiteral("elsewhere"), QClipboard::Selection);
      QTest::keyClick(f, Qt::Key_Home, Qt::ShiftModifier);
      QCOMPARE(clipboard->text(QClipboard::Selection), QStringLiteral("elsewhere"));
    }

    messages.clear();
    QTest::mouseDClick(f, Qt::LeftButton, {}, QPoint(20, 16));  // a word
    QVERIFY(!f->hasSelectedText());
    if (clipboard->supportsSelection()) QCOMPARE(clipboard->text(QClipboard::Selection), QStringLiteral("elsewhere"));
    // Looks for the message anywhere in the list, as a double click is several mouse events and
    // the number of refusals is not fixed here.
    QVERIFY2(messages.contains(QStringLiteral("Извините, выделение мышью не работает!")), qPrintable(messages.join("|")));
    QCOMPARE(Line(0).Text, std::string("abc "));
    // Entering the field with Tab selects nothing either.
    window->Field(1)->setEnabled(true);
    // The focus reason matters: a plain QLineEdit selects its whole text when it is entered with
    // Tab. The field is enabled first because a disabled widget takes no focus.
    window->Field(1)->setFocus(Qt::TabFocusReason);
    QVERIFY(!window->Field(1)->hasSelectedText());
  }

  void everyPasteIsRefusedAndTheClipboardKeepsItsText() {
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->setText(QStringLiteral("чужой текст"));
    // Lets pending clipboard notifications reach the editor before the check that they cause no
    // message.
    QCoreApplication::processEvents();
    QVERIFY(messages.isEmpty());  // holding text on the clipboard is no fault of the teacher's
    LineField* f = Typed(QStringLiteral("ab"));
    QVERIFY(messages.isEmpty());  // nor is typing while it does

    QTest::keyClick(f, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(f, Qt::Key_Insert, Qt::ShiftModifier);
    QTest::keyClick(f, Qt::Key_Insert);
    QTest::mouseClick(f, Qt::MiddleButton, {}, QPoint(30, 16));
    {
      // The events hold only a pointer to this data, so it has to outlive both of them.
      QMimeData data;
      data.setText(QStringLiteral("брошено"));
      QDragEnterEvent enter(QPoint(30, 16), Qt::CopyAction, &data, Qt::LeftButton, {});
      QApplication::sendEvent(f, &enter);
      QDropEvent drop(QPointF(30, 16), Qt::CopyAction, &data, Qt::LeftButton, {});
      QApplication::sendEvent(f, &drop);
    }
    QTest::mouseClick(f, Qt::RightButton, {}, QPoint(30, 16));
    {
      QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(5, 5), f->mapToGlobal(QPoint(5, 5)));
      QApplication::sendEvent(f, &menu);
    }
    const QString clip = QStringLiteral("Извините, буфер обмена не работает!!!");
    const QString menuText = QStringLiteral("Извините, контекстное меню не работает!");
    // Five clipboard refusals for Ctrl+V, Shift+Insert, Insert, the middle click and the drop,
    // then two menu refusals for the right click and the keyboard's menu request. The drag's entry
    // adds none of its own.
    QCOMPARE(messages, (QStringList{clip, clip, clip, clip, clip, menuText, menuText}));
    QCOMPARE(f->text(), QStringLiteral("ab "));
    QCOMPARE(Line(0).Text, std::string("ab "));
    QCOMPARE(Line(0).Pictures.size(), std::size_t(3));
    QCOMPARE(clipboard->text(), QStringLiteral("чужой текст"));
  }

  void aRefusalShowsOneBoxAfterTheRefusedEvent() {
    // Taking the sink away sends refusals to the real message box.
    window->SetMessageSink({});
    LineField* f = Typed(QStringLiteral("ab"));
    QStringList shown;
    // Answers every box that opens with its one button, from inside the box's own event loop.
    QTimer answerer;
    answerer.setInterval(5);
    connect(&answerer, &QTimer::timeout, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        // The button count is appended to the text, so the "1" at the end of the expected string
        // proves the box has a single button.
        shown << box->text() + QString::number(box->buttons().size());
        box->buttons().front()->click();
      }
    });
    answerer.start();
    QTest::keyClick(f, Qt::Key_Insert);
    QTest::keyClick(f, Qt::Key_Insert);  // repeated before the teacher has read the first
    QVERIFY(shown.isEmpty());            // not from inside the key's own handling
    QTRY_COMPARE(shown, QStringList{QStringLiteral("Извините, буфер обмена не работает!!!1")});
    // Six timer periods, time enough for a second box to open and be counted if the repeated key
    // had queued one.
    QTest::qWait(30);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(f->text(), QStringLiteral("ab "));
  }

  // Covers both ways a character comes in, a key press and an input method's commit. Either way
  // the message names the code point, and text and document stay as they were.
  void aCharacterTheCodePageLacksIsRefused() {
    LineField* f = Typed(QStringLiteral("а"));
    KeyClicks(f, QStringLiteral("ә"));  // Kazakh schwa
    QInputMethodEvent composed;
    composed.setCommitString(QStringLiteral("ң"));
    QApplication::sendEvent(f, &composed);
    QCOMPARE(messages, (QStringList{QStringLiteral("Извините, этот символ не поддерживается! (U+04D9)"),
                                    QStringLiteral("Извините, этот символ не поддерживается! (U+04A3)")}));
    QCOMPARE(f->text(), QStringLiteral("а "));
    QCOMPARE(Line(0).Text, Win("а "));
    // A composition that ends in a character of the code page goes in as typed; while it is composed,
    // nothing is stored.
    QInputMethodEvent composing(QStringLiteral("б"), {});
    QApplication::sendEvent(f, &composing);
    QCOMPARE(Line(0).Text, Win("а "));
    QInputMethodEvent good;
    // Two characters in one commit must bring two slots: "абв " has four.
    good.setCommitString(QStringLiteral("бв"));
    QApplication::sendEvent(f, &good);
    QCOMPARE(f->text(), QStringLiteral("абв "));
    QCOMPARE(Line(0).Text, Win("абв "));
    QCOMPARE(Line(0).Pictures.size(), std::size_t(4));
  }

  void undoAndRedoOfTypingKeepTheSlotsRight() {
    LineField* f = Typed(QStringLiteral("ab"));
    Line(0).Pictures.Set(1, PictureSlot{nullptr, 5, 5});  // a picture before b
    QTest::mouseClick(f, Qt::LeftButton, {}, QPoint(2, 16));  // the caret moves: a new step
    QTest::keyClick(f, Qt::Key_End);
    QTest::keyClick(f, Qt::Key_Left);
    // Undo must take these three letters back as one step, from six slots to three, and leave the
    // picture in slot 1 where it was.
    KeyClicks(f, QStringLiteral("cde"));
    QCOMPARE(Line(0).Text, std::string("abcde "));
    QTest::keyClick(f, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f->text(), QStringLiteral("ab "));
    QCOMPARE(Line(0).Pictures.size(), std::size_t(3));
    QVERIFY(Line(0).Pictures[1].HasPicture());
    QCOMPARE(f->cursorPosition(), 2);
    QTest::keyClick(f, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(f->text(), QStringLiteral("abcde "));
    QCOMPARE(Line(0).Pictures.size(), std::size_t(6));
    QVERIFY(Line(0).Pictures[1].HasPicture());
    // Typing after the redo shows that the caret came back behind the "e" and that slots and text
    // still agree, now at seven.
    KeyClicks(f, QStringLiteral("f"));
    QCOMPARE(Line(0).Text, std::string("abcdef "));
    QCOMPARE(Line(0).Pictures.size(), std::size_t(7));
  }

  // The correct answer is stored differently for each kind: the number of the answer for single
  // choice, one "0" or "1" for each of the five answers for multiple choice, and the text itself
  // for a typed answer.
  void answerLinesAndMarksOfAllThreeKinds() {
    QTest::mouseClick(window->Button(2), Qt::LeftButton);
    QCOMPARE(doc->Current().VoprKolVariant, 2);
    QVERIFY(window->Field(2)->isEnabled());
    QVERIFY(!window->Field(3)->isEnabled());
    QVERIFY(main->marks.relayoutAll);
    QTest::mouseClick(window->Radio(2), Qt::LeftButton);
    QCOMPARE(doc->Current().VoprNomPravOtv, std::string("2"));
    QVERIFY(window->Radio(2)->isChecked());
    QTest::mouseClick(window->Radio(1), Qt::LeftButton);
    QVERIFY(!window->Radio(2)->isChecked());

    main->kind = QuestionKind::MultipleChoice;
    window->ShowKindMarks(QuestionKind::MultipleChoice);
    QTest::mouseClick(window->Button(3), Qt::LeftButton);
    QCOMPARE(doc->Current().VoprNomPravOtv, std::string("00000"));
    QVERIFY(window->Check(3)->isVisible());
    QTest::mouseClick(window->Check(3), Qt::LeftButton);
    QTest::mouseClick(window->Check(1), Qt::LeftButton);
    // Answers 1 and 3 are ticked, so the first and third digits are set, whatever the order of the
    // clicks.
    QCOMPARE(doc->Current().VoprNomPravOtv, std::string("10100"));
    QVERIFY(window->Check(3)->isChecked());
    QTest::mouseClick(window->Check(4), Qt::LeftButton);  // disabled: three answer lines
    QCOMPARE(doc->Current().VoprNomPravOtv, std::string("10100"));

    main->kind = QuestionKind::TypedAnswer;
    window->ShowKindMarks(QuestionKind::TypedAnswer);
    QTest::mouseClick(window->Button(1), Qt::LeftButton);
    QCOMPARE(doc->Current().VoprNomPravOtv, Win("строка"));
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("Label12"))->text(), QStringLiteral("Варианты ответа:"));
    QVERIFY(!window->Radio(1)->isVisible());
    QVERIFY(!window->Check(1)->isVisible());
  }

  void aSavedProjectHoldsWhatWasTyped() {
    const QByteArray cli = qgetenv("KVIZOR_CLI");
    if (cli.isEmpty()) QSKIP("KVIZOR_CLI names the command-line tool");
    Typed(QStringLiteral("Столица Франции?"));
    QTest::mouseClick(window->Button(2), Qt::LeftButton);
    // Fields 1 and 2 accept typing only because the click on the second button has enabled them.
    window->Field(1)->setFocus();
    KeyClicks(window->Field(1), QStringLiteral("Париж"));
    window->Field(2)->setFocus();
    KeyClicks(window->Field(2), QStringLiteral("Лион"));
    QTest::mouseClick(window->Radio(1), Qt::LeftButton);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const FontCatalog& fonts = SystemFontCatalog();
    ScriptTexts texts;
    PageGenerationPort port(fonts);
    authoring::HeadlessWindows headless;
    // Works on the same document the editor typed into, so the check also relies on Start() and
    // CreateProject() leaving the typed question alone.
    authoring::ProjectController controller(*doc, texts, fonts, port, headless, dir.path().toStdString());
    controller.Start();
    QVERIFY(controller.NameFieldEdited("geo"));
    QCOMPARE(controller.CreateProject(), authoring::CommandOutcome::Done);
    QCOMPARE(controller.SaveUnderProjectName(), authoring::CommandOutcome::Done);
    const QString project = QString::fromStdString(doc->ProjectFolder) + QStringLiteral("/geo.qtx");

    QProcess summary;
    summary.start(QString::fromLocal8Bit(cli), {QStringLiteral("summary"), project});
    QVERIFY(summary.waitForFinished(30000));
    QCOMPARE(summary.exitCode(), 0);
    // The question's block: the count, the correct answer, then per line its text and one "/" per slot.
    const QList<QByteArray> lines = summary.readAllStandardOutput().split('\n');
    // The last line read below is 21 + 7 * 5 + 6 = 62, which is 18 + 44, so this keeps the
    // unchecked index in at() within the list.
    QVERIFY(lines.size() > 18 + 44);
    // Takes line numbers from 1 and drops the carriage return of Windows line ends.
    auto at = [&](int n) {
      QByteArray line = lines[n - 1];
      if (line.endsWith('\r')) line.chop(1);
      return line.toStdString();
    };
    QCOMPARE(at(2), std::string("1"));
    QCOMPARE(at(19), std::string("2"));
    QCOMPARE(at(20), std::string("1"));
    const char* typed[] = {"Столица Франции? ", "Париж ", "Лион ", "", "", ""};
    for (int line = 0; line < 6; ++line) {
      const std::string text = Win(typed[line]);
      QCOMPARE(at(21 + 7 * line + 5), text);
      QCOMPARE(at(21 + 7 * line + 6), std::string(text.size(), '/'));
    }
  }
};

}  // namespace kvizor::windows

// Creates the QApplication that widgets need and runs the private slots. It stands outside the
// namespace, hence the qualified name.
QTEST_MAIN(kvizor::windows::QuestionEditorWindowTest)
#include "question_editor_window_test.moc"
