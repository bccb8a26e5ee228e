/*
 * Supplies the names and descriptions that screen readers announce for the program's widgets.
 * Plain fields get theirs from a hint or from the label beside them. A NamedComboBox needs more:
 * its constructor registers FixedNameFactory with Qt, which then builds a FixedNameCombo whenever
 * an accessible interface for such a box is requested.
 */
#include "windows/accessible_names.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace kvizor::windows {
namespace {

// A drop-down as the toolkit presents one (its entry as the value, its list and edit field as children,
// "open the list" as its action), with the name it was given instead of its entry.
class FixedNameCombo : public QAccessibleWidget {
 public:
  explicit FixedNameCombo(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

  // The current entry is reported as the value only. The name is left to QAccessibleWidget, which
  // returns the accessible name set on the widget.
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return Combo()->isEditable() ? Combo()->lineEdit()->text() : Combo()->currentText();
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.expandable = true;
    s.editable = Combo()->isEditable();
    return s;
  }
  // Has to agree with child and indexOfChild: the list is 0, and the edit field is 1 when the box
  // is editable.
  int childCount() const override { return Combo()->isEditable() ? 2 : 1; }
  QAccessibleInterface* child(int index) const override {
    if (index == 0) return QAccessible::queryAccessibleInterface(Combo()->view());
    if (index == 1 && Combo()->isEditable()) return QAccessible::queryAccessibleInterface(Combo()->lineEdit());
    return nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    if (child->object() == Combo()->view()) return 0;
    if (Combo()->isEditable() && child->object() == Combo()->lineEdit()) return 1;
    return -1;
  }
  QStringList actionNames() const override {
    return {QAccessibleActionInterface::showMenuAction(), QAccessibleActionInterface::pressAction()};
  }
  void doAction(const QString& action) override {
    if (action == QAccessibleActionInterface::showMenuAction() || action == QAccessibleActionInterface::pressAction())
      Combo()->showPopup();
  }

 private:
  // The cast holds because the constructor accepts nothing but a QComboBox.
  QComboBox* Combo() const { return static_cast<QComboBox*>(widget()); }
};

// Returning null passes the object on, so Qt goes on looking for another interface. Qt may also
// ask with the names of base classes, hence the check of className besides the cast. Qt takes over
// the returned object.
QAccessibleInterface* FixedNameFactory(const QString& className, QObject* object) {
  auto* combo = qobject_cast<NamedComboBox*>(object);
  if (!combo || className != QLatin1String(NamedComboBox::staticMetaObject.className())) return nullptr;
  return new FixedNameCombo(combo);
}

}  // namespace

void SetHint(QWidget* w, const QString& hint) {
  w->setToolTip(hint);
  w->setAccessibleDescription(hint);
}

// Trims before and after removing colons, so " Name : " becomes "Name"; a text of colons alone
// gives an empty name.
QString SpokenLabel(const QString& labelText) {
  QString name = labelText.trimmed();
  while (name.endsWith(QLatin1Char(':'))) name.chop(1);
  return name.trimmed();
}

// The name is taken once; a later change of the label's text needs another call.
void LabelField(QLabel* label, QWidget* field) {
  label->setBuddy(field);
  field->setAccessibleName(SpokenLabel(label->text()));
}

NamedComboBox::NamedComboBox(const QString& name, QWidget* parent) : QComboBox(parent) {
  // A static initialiser runs once, so the first box made registers the factory for all later
  // ones.
  static const bool installed = [] {
    QAccessible::installFactory(&FixedNameFactory);
    return true;
  }();
  (void)installed;
  setAccessibleName(name);
}

}  // namespace kvizor::windows
