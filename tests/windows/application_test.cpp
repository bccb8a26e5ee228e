// The program object itself: an error that escapes an event handler is shown with its text and the
// program goes on with the next event; the toolkit's own dialogs speak Russian.

#include <stdexcept>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include "windows/application.h"

namespace {

// Counts before it throws, so the failed first event is included and a count of 2 proves that the
// second one was delivered too.
class Throwing : public QObject {
 public:
  int handled = 0;
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) {
      ++handled;
      if (handled == 1) throw std::runtime_error("file index.htm: disk full");
      return true;
    }
    return QObject::event(e);
  }
};

}  // namespace

class ApplicationTest : public QObject {
  Q_OBJECT
 private slots:
  void escapedErrorIsShownAndTheLoopGoesOn() {
    Throwing target;
    QString shown;
    // The message box blocks in its own event loop, so it has to be answered from a timer. Until
    // the box is up, the function schedules itself again, which is why it is a named
    // std::function.
    std::function<void()> answer = [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) {
        QTimer::singleShot(0, answer);
        return;
      }
      shown = box->text();
      box->buttons().first()->click();
    };
    QTimer::singleShot(0, [&] {
      QTimer::singleShot(0, answer);
      QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
      QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    });
    // Runs the event loop until the count is right or time runs out.
    QTRY_COMPARE(target.handled, 2);
    QCOMPARE(shown, QStringLiteral("file index.htm: disk full"));
  }

  void standardDialogsSpeakRussian() {
    // The session's language must not matter: the test environment runs with LANG=C.
    QFileDialog dialog(nullptr, QString::fromUtf8("Открыть"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    QVERIFY(buttons);
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QString::fromUtf8("Отмена"));
    QStringList labels;
    for (QLabel* l : dialog.findChildren<QLabel*>()) labels << l->text();
    QVERIFY2(!labels.contains(QStringLiteral("Look in:")), qPrintable(labels.join(QLatin1Char('|'))));
  }
};

int main(int argc, char** argv) {
  // The program's own application class is created here, since its handling of escaped errors is
  // what is tested.
  kvizor::windows::KvizorApplication app(argc, argv);
  ApplicationTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "application_test.moc"
