#pragma once
// What a screen reader hears: a control's caption, or for a field the label beside it; its hint as the
// description. The transliterated control names stay the objectName, which tests look controls up by,
// and are never read aloud.

#include <QComboBox>
#include <QString>

class QLabel;
class QWidget;

namespace kvizor::windows {

// The hint shows on hovering and is the control's accessible description.
void SetHint(QWidget* w, const QString& hint);
// A label's text as the name of the field it labels: "Строка вопроса:" names "Строка вопроса".
QString SpokenLabel(const QString& labelText);
// The label names its field: a reader announces the field by the label's text, and the label's mnemonic
// (if any) moves the focus there.
void LabelField(QLabel* label, QWidget* field);
// A drop-down that keeps its accessible name whatever entry it shows; on this platform the toolkit would
// otherwise read the current entry as its name. Its own class, so its accessible interface is looked up
// before the toolkit's one for every drop-down.
class NamedComboBox : public QComboBox {
  Q_OBJECT
 public:
  NamedComboBox(const QString& name, QWidget* parent);
};

}  // namespace kvizor::windows
