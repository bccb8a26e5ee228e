// The whole program as a screen reader meets it, through the accessibility interface: every control is
// heard by what the teacher sees (its caption, or the label beside a field), its hint is the description,
// and the internal control names are never read aloud.

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "document/fonts.h"
#include "windows/about_box.h"
#include "windows/application.h"
#include "windows/help_window.h"
#include "windows/main_window.h"
#include "windows/up_down.h"
#include "windows/web_engine_setup.h"
#include "window_rig.h"
#include "window_steps.h"

using namespace kvizor;
using namespace kvizor::windows;
using namespace kvizor::windows::testing;

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

QAccessibleInterface* Reader(QWidget* w) {
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
  if (!a) qFatal("no accessible interface for %s", qPrintable(w->objectName()));
  return a;
}
QString Heard(QWidget* w) { return Reader(w)->text(QAccessible::Name); }

bool Operable(QAccessible::Role role) {
  switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::ProgressBar:
      return true;
    default:
      return false;
  }
}

// Every widget of `root` that a reader reaches: none speaks its internal name, every control that can be
// operated has a name, and every hint is the description.
QStringList Faults(QWidget* root) {
  static const QRegularExpression internal(QStringLiteral("^[A-Za-z][A-Za-z0-9_ +-]*$"));
  QStringList faults;
  QList<QWidget*> widgets = root->findChildren<QWidget*>();
  widgets.prepend(root);
  for (QWidget* w : widgets) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    if (!a) continue;
    const QString name = a->text(QAccessible::Name);
    const QString object = w->objectName();
    if (!object.isEmpty() && internal.match(object).hasMatch() && name.contains(object))
      faults << object + QStringLiteral(" is heard as ") + name;
    if (Operable(a->role()) && name.trimmed().isEmpty())
      faults << object + QStringLiteral(" (") + QString::fromLatin1(w->metaObject()->className()) +
                    QStringLiteral(") has no name");
    if (!w->toolTip().isEmpty() && a->text(QAccessible::Description) != w->toolTip())
      faults << object + QStringLiteral(" does not describe itself by its hint");
  }
  return faults;
}

}  // namespace

class ScreenReaderTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir scratch_;
  const FontCatalog fonts_;

 private slots:
  void noWindowSpeaksItsInternalNames() {
    Application app(TestStartOptions(scratch_, &fonts_));
    MainWindow& w = app.Window();
    w.show();
    // Each tab once, so the windows that a tab builds or fills on first sight are there.
    for (int tab = 0; tab < w.Tabs()->count(); ++tab) w.Tabs()->setCurrentIndex(tab);
    w.Tabs()->setCurrentIndex(0);
    QStringList faults = Faults(&w);
    AboutBox about(&w);
    faults << Faults(&about);
    if (ShowHelpContents(&w)) {
      for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String("HelpWindow")) faults << Faults(top);
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
  }

  void fieldsAreHeardByTheirLabelsAndLabelsByTheirText() {
    Application app(TestStartOptions(scratch_, &fonts_));
    MainWindow& w = app.Window();
    w.show();
    QWidget* editor = w.SecondaryWindowWidget(authoring::SecondaryWindow::Editor);
    QWidget* settings = w.SecondaryWindowWidget(authoring::SecondaryWindow::Settings);
    w.Tabs()->setCurrentIndex(static_cast<int>(authoring::MainTab::Data));

    const std::pair<QWidget*, const char*> fields[] = {
        {Find<QLineEdit>(editor, "V0E0"), "Строка вопроса"},
        {Find<QLineEdit>(editor, "V0E2"), "Строка ответа 2"},
        {Find<QLineEdit>(settings, "TextSection"), "Текст оценки"},
        {Find<QLineEdit>(settings, "NameProject"), "Имя проекта"},
        {Find<QLineEdit>(&w, "Zagolovok"), "Текст темы теста"},
        {Find<QLineEdit>(&w, "ZagolovokTrue"), "Текст обозначения правильных ответов"},
        {Find<QLineEdit>(&w, "VoprTek"), "Номер текущего вопроса"},
        {Find<QWidget>(&w, "Generation"), "Генерация"},
        {Find<QWidget>(&w, "RBSelect2"), "несколько ответов"},
    };
    for (const auto& [field, name] : fields) QCOMPARE(Heard(field), U(name));
    // The tabs by their words, without the spaces that widen them.
    QAccessibleInterface* bar = Reader(w.Tabs()->tabBar());
    QStringList tabs;
    for (int i = 0; i < bar->childCount(); ++i)
      if (bar->child(i)->role() == QAccessible::PageTab) tabs << bar->child(i)->text(QAccessible::Name);
    QCOMPARE(tabs, QStringList({U("Настройка"), U("Данные"), U("Текст"), U("Графика"), U("Скрипт"), U("Сервер")}));
    // The windows docked under the strip are heard by their captions too.
    QCOMPARE(Heard(editor), U("Данные"));
    QCOMPARE(Heard(settings), U("Настройка"));

    // The labels are the buddies of their fields, and a label is heard by the text it shows.
    auto labelOf = [](QWidget* window, const char* text) {
      for (QLabel* l : window->findChildren<QLabel*>())
        if (l->text().trimmed() == U(text)) return l;
      qFatal("no label %s", text);
    };
    QCOMPARE(labelOf(editor, "Строка вопроса:")->buddy(), Find<QWidget>(editor, "V0E0"));
    QCOMPARE(labelOf(settings, "Текст оценки:")->buddy(), Find<QWidget>(settings, "TextSection"));
    QCOMPARE(labelOf(settings, "Имя проекта:")->buddy(), Find<QWidget>(settings, "NameProject"));
    QCOMPARE(Heard(Find<QLabel>(&w, "VoprMax")), QStringLiteral("0"));
    QCOMPARE(Reader(Find<QLabel>(&w, "VoprMax"))->text(QAccessible::Description), U("Всего вопросов"));
    QCOMPARE(Heard(Find<QLabel>(&w, "MsgZagolovok")).trimmed(), U("Текст темы теста:"));
    QLabel* status = w.findChild<QLabel*>(QStringLiteral("Label1"));
    QVERIFY(status);
    status->setText(U("Объекты не выбраны."));
    QCOMPARE(Heard(status), U("Объекты не выбраны."));

    // The marks of a single-choice question are radio buttons; the read-only fields say so.
    QCOMPARE(Reader(Find<QRadioButton>(editor, "RadioButton1"))->role(), QAccessible::RadioButton);
    QCOMPARE(Heard(Find<QRadioButton>(editor, "RadioButton1")), U("Верный ответ 1"));
    // The question number takes a typed number to jump to, so it is no read-only field any more.
    QVERIFY(!Reader(Find<QLineEdit>(&w, "VoprTek"))->state().readOnly);

    // On the next question the same fields carry the next question's internal names, and the same names
    // to the ear.
    Find<UpDown>(&w, "UpDown1")->UpButton()->click();
    QCOMPARE(Heard(Find<QLineEdit>(editor, "V1E0")), U("Строка вопроса"));
    QCOMPARE(Heard(Find<QLineEdit>(editor, "V1E3")), U("Строка ответа 3"));
  }
};

KVIZOR_WINDOW_TEST_MAIN(ScreenReaderTest)
#include "screen_reader_test.moc"
