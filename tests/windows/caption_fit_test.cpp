// Every caption of every window fits its place: the labels, buttons, check boxes, radio buttons and
// box titles, the entries of the drop-downs, the grade texts on the grade bar and the colour grid's
// markers. ctest runs it at the plain 96 dpi and again at a scale of 1.5, where rounding differs.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "document/fonts.h"
#include "windows/about_box.h"
#include "windows/application.h"
#include "windows/color_grid.h"
#include "windows/grade_header.h"
#include "windows/help_window.h"
#include "windows/main_window.h"
#include "windows/message_boxes.h"
#include "windows/web_engine_setup.h"
#include "window_rig.h"
#include "window_steps.h"

using namespace kvizor;
using namespace kvizor::windows;
using namespace kvizor::windows::testing;

namespace {

QString Plain(QString text) { return text.remove(QLatin1Char('&')); }

QString Where(QWidget* w, const QString& text) {
  return w->window()->windowTitle() + QStringLiteral(" / ") + w->objectName() + QStringLiteral(" \"") + text +
         QStringLiteral("\"");
}

// The caption of one control that does not fit its place, or nothing.
std::optional<QString> Overflow(QWidget* w) {
  const QFontMetrics fm(w->font());
  if (auto* l = qobject_cast<QLabel*>(w)) {
    if (l->text().isEmpty() || l->textFormat() == Qt::RichText || Qt::mightBeRichText(l->text())) return {};
    const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    const int flags = static_cast<int>(l->alignment()) | (l->wordWrap() ? Qt::TextWordWrap : 0);
    QRect need = fm.boundingRect(room, flags, l->text());
    // What a one-line label can lose is its ink, which is less than its face's line (the logo's big "S").
    if (!l->wordWrap() && !l->text().contains(QLatin1Char('\n'))) need.setSize(fm.tightBoundingRect(l->text()).size());
    if (need.width() > room.width() || need.height() > room.height()) return Where(w, l->text());
    return {};
  }
  if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    if (b->text().isEmpty()) return {};
    QStyleOptionButton option;
    option.initFrom(b);
    option.text = b->text();
    option.icon = b->icon();
    option.iconSize = b->iconSize();
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<QCheckBox*>(b)) contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<QRadioButton*>(b)) contents = QStyle::SE_RadioButtonContents;
    else if (!qobject_cast<QPushButton*>(b)) return {};
    QRect room = b->style()->subElementRect(contents, &option, b);
    if (!b->icon().isNull()) room.setWidth(room.width() - b->iconSize().width() - 4);
    const int need = fm.horizontalAdvance(Plain(b->text()));
    if (need > room.width() || fm.height() > room.height() + 2) return Where(w, b->text());
    return {};
  }
  if (auto* g = qobject_cast<QGroupBox*>(w)) {
    if (g->title().isEmpty()) return {};
    if (fm.horizontalAdvance(Plain(g->title())) + 2 * fm.averageCharWidth() > g->width()) return Where(w, g->title());
    return {};
  }
  if (auto* c = qobject_cast<QComboBox*>(w)) {
    // The entries are read in the open list, which is never narrower than the drop-down itself.
    const int room = std::max(c->width(), c->view()->minimumWidth()) - c->style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 8;
    const QFontMetrics listMetrics(c->view()->font());
    for (int i = 0; i < c->count(); ++i)
      if (listMetrics.horizontalAdvance(c->itemText(i)) > room) return Where(w, c->itemText(i));
    // A chosen entry is read in the field as well; only the font list holds whatever names the machine
    // has, and shows their beginnings.
    if (c->objectName() == QLatin1String("Shrift")) return {};
    QStyleOptionComboBox option;
    option.initFrom(c);
    option.editable = c->isEditable();
    const int field = c->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, c).width() - 4;
    for (int i = 0; i < c->count(); ++i)
      if (fm.horizontalAdvance(c->itemText(i)) > field) return Where(w, c->itemText(i) + QStringLiteral(" (field)"));
    return {};
  }
  if (auto* h = qobject_cast<GradeHeader*>(w)) {
    for (int s = 0; s < h->count(); ++s)
      if (!h->SectionTextFits(s)) return Where(w, h->model()->headerData(s, Qt::Horizontal).toString());
    return {};
  }
  if (auto* grid = qobject_cast<ColorGrid*>(w)) {
    if (!grid->MarkersFit()) return Where(w, QStringLiteral("FG/BG"));
    return {};
  }
  return {};
}

QStringList Overflows(QWidget* root) {
  QStringList found;
  QList<QWidget*> widgets = root->findChildren<QWidget*>();
  widgets.prepend(root);
  for (QWidget* w : widgets) {
    // A window of its own that is not open has not been laid out yet; it is walked when it is shown.
    if (w->window() != root->window() && !w->window()->isVisible()) continue;
    if (auto text = Overflow(w)) found << *text;
  }
  return found;
}

}  // namespace

class CaptionFitTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir scratch_;
  const FontCatalog fonts_;

 private slots:
  void everyCaptionFitsItsPlace() {
    Application app(TestStartOptions(scratch_, &fonts_));
    MainWindow& w = app.Window();
    w.show();
    QStringList found;
    // Tab by tab, since some captions change with the tab (the status line, the kind of answers).
    for (int tab = 0; tab < w.Tabs()->count(); ++tab) {
      w.Tabs()->setCurrentIndex(tab);
      QApplication::processEvents();
      found << Overflows(&w);
    }
    // With ten questions the grade boundaries carry their answer counts as well.
    app.Document().VoprMax = 10;
    w.Tabs()->setCurrentIndex(0);
    QApplication::processEvents();
    found << Overflows(&w);
    AboutBox about(&w);
    about.show();
    found << Overflows(&about);
    about.ClickScript();
    found << Overflows(&about);
    if (ShowHelpContents(&w))
      for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String("HelpWindow")) found << Overflows(top);
    found.removeDuplicates();
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
  }

  // A window manager elides a title wider than the window it stands on.
  void boxTitlesFitTheirBoxes() {
    for (const char* title : {"Подтвердите сохранение", "Экспорт вопросов", "KVIZOR"}) {
      QMessageBox box(QMessageBox::Question, QString::fromUtf8(title), QString::fromUtf8("Сохранить работу?"));
      box.addButton(QString::fromUtf8("Да"), QMessageBox::YesRole);
      box.addButton(QString::fromUtf8("Нет"), QMessageBox::NoRole);
      FitTitle(box);
      box.show();
      QApplication::processEvents();
      QVERIFY2(box.width() >= TitleBarWidthFor(box.windowTitle()), title);
    }
  }
};

KVIZOR_WINDOW_TEST_MAIN(CaptionFitTest)
#include "caption_fit_test.moc"
