#include "windows/question_editor_window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPalette>
#include <QSignalBlocker>
#include <QTimer>

#include "windows/accessible_names.h"
#include "windows/qt_text.h"
#include "windows/secondary_windows.h"

namespace kvizor::windows {
namespace {

using authoring::FieldColour;
using authoring::MarkCheck;

// Rows are 40 apart, so a height of 33 leaves a gap of 7. The fifth row starts at 240 and ends at
// 273, inside the form's 282.
constexpr int kFieldHeight = 33;
constexpr int kFieldFontPoints = 16;
// The answer rows: line k (1..5) stands at this top, its button at the left, its mark inside the button.
int RowTop(int k) { return 80 + 40 * (k - 1); }

// The palette is read on each call, so a changed system colour shows at the next StateChanged().
QColor ColourOf(FieldColour colour) {
  switch (colour) {
    case FieldColour::Window: return QApplication::palette().color(QPalette::Base);
    case FieldColour::Menu: return QApplication::palette("QMenu").color(QPalette::Window);
    case FieldColour::ButtonFace: return QApplication::palette().color(QPalette::Button);
  }
  return QApplication::palette().color(QPalette::Base);
}

// The internal name, for the tests; a reader hears the caption or the label (accessible_names.h).
void Name(QWidget* w, const QString& name) { w->setObjectName(name); }

}  // namespace

TForm3::TForm3(QWidget* parent, TestDocument& doc, authoring::CommandHistory& history,
               authoring::MainWindowServices& main)
    : QWidget(parent), editor_(doc, history, main) {
  // The main window tells the windows below it apart by their captions.
  setObjectName(QStringLiteral("Данные"));
  setWindowTitle(QStringLiteral("Данные"));
  // Docked under the strip it is no window of its own, so a reader takes its name from here.
  setAccessibleName(windowTitle());
  setFixedSize(632, 282);
  setFont(QFont(QStringLiteral("MS Sans Serif"), 8));

  auto* bevel = new QFrame(this);
  Name(bevel, QStringLiteral("Bevel13"));
  bevel->setFrameShape(QFrame::Panel);
  bevel->setFrameShadow(QFrame::Raised);
  bevel->setGeometry(0, 3, 633, 278);

  auto* questionLabel = new QLabel(QStringLiteral("Строка вопроса:"), this);
  Name(questionLabel, QStringLiteral("Label1"));
  questionLabel->move(8, 8);
  questionLabel->adjustSize();
  answerLabel_ = new QLabel(Q(editor_.AnswerLabel()), this);
  Name(answerLabel_, QStringLiteral("Label12"));
  answerLabel_->move(8, 64);
  answerLabel_->setMinimumWidth(200);

  for (int i = 0; i < kLinesPerQuestion; ++i) {
    auto* field = new LineField(this, editor_, i);
    if (i == 0) field->setGeometry(10, 24, 615, kFieldHeight);
    else field->setGeometry(45, RowTop(i), 580, kFieldHeight);
    fields_[static_cast<std::size_t>(i)] = field;
    // The six fields stay while the question changes under them, so they keep these names.
    if (i == 0) LabelField(questionLabel, field);
    else field->setAccessibleName(QStringLiteral("Строка ответа %1").arg(i));
  }
  answerLabel_->setBuddy(fields_[1]);
  for (int k = 1; k <= kMaxAnswerLines; ++k) {
    auto* button = new QPushButton(this);
    Name(button, QStringLiteral("Button%1").arg(k));
    button->setGeometry(8, RowTop(k), 33, 33);
    button->setAccessibleName(QStringLiteral("Число ответов: %1").arg(k));
    button->setToolTip(Q(authoring::AnswerCountHint(k)));
    connect(button, &QPushButton::clicked, this, [this, k] { editor_.ButtonAllClick(k); });
    buttons_[static_cast<std::size_t>(k - 1)] = button;
  }
  // The marks stand inside their buttons, so they are made after them to lie on top.
  for (int k = 1; k <= kMaxAnswerLines; ++k) {
    auto* radio = new QRadioButton(this);
    Name(radio, QStringLiteral("RadioButton%1").arg(k));
    radio->setGeometry(16, RowTop(k) + 8, 17, 17);
    radio->setAccessibleName(QStringLiteral("Верный ответ %1").arg(k));
    radio->setCursor(Qt::PointingHandCursor);
    // One of a kind, to the hand and to a screen reader (which calls a non-exclusive one a check box);
    // StateChanged lifts the rule for a moment, since the editor may also show none checked.
    radio->setAutoExclusive(true);
    connect(radio, &QRadioButton::clicked, this, [this, k] {
      editor_.RadioButtonAllClick(k);
      StateChanged();
    });
    radios_[static_cast<std::size_t>(k - 1)] = radio;

    auto* check = new QCheckBox(this);
    Name(check, QStringLiteral("CheckBox%1").arg(k));
    check->setGeometry(16, RowTop(k) + 8, 17, 17);
    check->setAccessibleName(QStringLiteral("Верный ответ %1").arg(k));
    check->setCursor(Qt::PointingHandCursor);
    check->setTristate(false);
    // A click by mouse or by the space key: both change the mark, so both change the stored answer.
    connect(check, &QCheckBox::clicked, this, [this, k] {
      editor_.CheckBoxAllMouseUp(k);
      StateChanged();
    });
    checks_[static_cast<std::size_t>(k - 1)] = check;
  }
  for (int i = 0; i + 1 < kLinesPerQuestion; ++i) setTabOrder(fields_[i], fields_[i + 1]);

  editor_.SetWidgets(this);
  StateChanged();
  for (int i = 0; i < kLinesPerQuestion; ++i)
    fields_[static_cast<std::size_t>(i)]->ShowText(Q(editor_.LineText(i)), 0);
}

// editor_ is a member and outlives this body, so it is detached before the form's parts go away.
TForm3::~TForm3() { editor_.SetWidgets(nullptr); }

void TForm3::ShowLineText(int line, const std::string& text, std::size_t caret) {
  if (line < 0 || line >= kLinesPerQuestion) return;
  // Windows-1251 uses one byte for a character, so the caret's byte offset is also its position in
  // the QString.
  fields_[static_cast<std::size_t>(line)]->ShowText(Q(text), static_cast<int>(caret));
}

void TForm3::PlaceCaret(int line, std::size_t caret) {
  if (line < 0 || line >= kLinesPerQuestion) return;
  fields_[static_cast<std::size_t>(line)]->setCursorPosition(static_cast<int>(caret));
}

void TForm3::ShowMessage(const std::string& text) {
  const QString message = Q(text);
  // A sink, when set, takes the message at once and no box is opened.
  if (messageSink_) {
    messageSink_(message);
    return;
  }
  // Shown once the event that was refused is through, and one at a time: a held key repeats its refusal
  // faster than anyone can read it.
  if (boxOpen_) return;
  // Set here and not in ShowBox(), so that messages arriving before the timer fires are dropped as
  // well.
  boxOpen_ = true;
  QTimer::singleShot(0, this, [this, message] { ShowBox(message); });
}

void TForm3::ShowBox(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok, this);
  // exec() returns when the box is closed; until then the flag below stays set and further
  // messages are ignored.
  box.exec();
  boxOpen_ = false;
}

void TForm3::StateChanged() {
  const QFont fieldFont(Q(editor_.FieldFontName()), kFieldFontPoints);
  for (int i = 0; i < kLinesPerQuestion; ++i) {
    LineField* field = fields_[static_cast<std::size_t>(i)];
    const authoring::LineFieldState& state = editor_.Field(i);
    const QString name = QString::fromStdString(editor_.FieldName(i));
    if (field->objectName() != name) Name(field, name);
    if (field->font() != fieldFont) field->setFont(fieldFont);
    field->setEnabled(state.enabled);
    QPalette palette = field->palette();
    const QColor colour = ColourOf(state.colour);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
      palette.setColor(group, QPalette::Base, colour);
    field->setPalette(palette);
  }
  for (QRadioButton* radio : radios_) radio->setAutoExclusive(false);
  for (int k = 1; k <= kMaxAnswerLines; ++k) {
    const authoring::MarkState& r = editor_.Radio(k);
    QRadioButton* radio = radios_[static_cast<std::size_t>(k - 1)];
    {
      const QSignalBlocker block(radio);
      radio->setChecked(r.check == MarkCheck::Checked);
    }
    radio->setEnabled(r.enabled);
    radio->setVisible(r.visible);
    // A greyed mark stands in the middle of its button: the click there is the button's.
    radio->setAttribute(Qt::WA_TransparentForMouseEvents, !r.enabled);

    const authoring::MarkState& c = editor_.Check(k);
    QCheckBox* check = checks_[static_cast<std::size_t>(k - 1)];
    {
      const QSignalBlocker block(check);
      check->setCheckState(c.check == MarkCheck::Checked   ? Qt::Checked
                           : c.check == MarkCheck::Grayed ? Qt::PartiallyChecked
                                                          : Qt::Unchecked);
    }
    check->setEnabled(c.enabled);
    check->setVisible(c.visible);
    check->setAttribute(Qt::WA_TransparentForMouseEvents, !c.enabled);
  }
  for (QRadioButton* radio : radios_) radio->setAutoExclusive(true);
  answerLabel_->setText(Q(editor_.AnswerLabel()));
}

// Has the same signature as the placeholder's function. The form becomes a child of parent and
// fills both members of the result.
MadeWindow<authoring::QuestionEditorView> MakeQuestionEditor(QWidget* parent, const WindowContext& context) {
  auto* window = new TForm3(parent, context.doc, context.history, context.main);
  return {window, window};
}

}  // namespace kvizor::windows
