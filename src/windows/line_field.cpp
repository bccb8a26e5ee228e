#include "windows/line_field.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QMouseEvent>

#include "windows/edit_keys.h"
#include "authoring/entered_text.h"
#include "windows/qt_text.h"

namespace kvizor::windows {
namespace {

using authoring::EditorKey;
using authoring::EditorMouseButton;

EditorKey Classify(QKeyEvent* e) {
  // Insert alone pastes nothing in a line edit, but it is the paste key's other half and is refused too.
  if (e->matches(QKeySequence::Paste) || e->key() == Qt::Key_Insert || e->key() == Qt::Key_Paste)
    return EditorKey::Paste;
  // Refused before the line edit sees them: a selection, however short-lived, would be copied to the
  // selection of the X11 desktop and replace what the teacher had selected in another program.
  static const QKeySequence::StandardKey selecting[] = {
      QKeySequence::SelectAll,          QKeySequence::SelectNextChar,      QKeySequence::SelectPreviousChar,
      QKeySequence::SelectNextWord,     QKeySequence::SelectPreviousWord,  QKeySequence::SelectStartOfLine,
      QKeySequence::SelectEndOfLine,    QKeySequence::SelectStartOfBlock,  QKeySequence::SelectEndOfBlock,
      QKeySequence::SelectStartOfDocument, QKeySequence::SelectEndOfDocument, QKeySequence::SelectNextLine,
      QKeySequence::SelectPreviousLine, QKeySequence::SelectNextPage,      QKeySequence::SelectPreviousPage,
  };
  for (QKeySequence::StandardKey k : selecting)
    if (e->matches(k)) return EditorKey::Select;
  if (e->matches(QKeySequence::Undo)) return EditorKey::Undo;
  if (IsRedoKey(e)) return EditorKey::Redo;
  return EditorKey::Other;
}

EditorMouseButton ButtonOf(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return EditorMouseButton::Left;
    case Qt::RightButton: return EditorMouseButton::Right;
    case Qt::MiddleButton: return EditorMouseButton::Middle;
    default: return EditorMouseButton::Other;
  }
}

// The character of a key's printable text that Windows-1251 cannot hold; 0 when it can.
char32_t Unencodable(const QString& text) {
  if (text.isEmpty()) return 0;
  for (QChar c : text)
    if (!c.isPrint()) return 0;
  return authoring::CheckEnteredText(text.toStdString()).refused;
}

}  // namespace

LineField::LineField(QWidget* parent, authoring::QuestionEditor& editor, int line)
    : QLineEdit(parent), editor_(editor), line_(line) {
  setAcceptDrops(true);  // so that a drop reaches us and is refused in words, not only by the cursor
  setDragEnabled(false);
  connect(this, &QLineEdit::textChanged, this, &LineField::TextChanged);
  connect(this, &QLineEdit::cursorPositionChanged, this, [this](int, int now) {
    if (!hasSelectedText()) editor_.CaretMoved(line_, static_cast<std::size_t>(now));
  });
}

void LineField::ShowText(const QString& text, int caret) {
  if (eventDepth_ > 0) {
    writePending_ = true;
    pendingText_ = text;
    pendingCaret_ = caret;
    return;
  }
  WriteNow(text, caret);
}

void LineField::WriteNow(const QString& text, int caret) {
  if (this->text() != text) setText(text);
  setCursorPosition(caret);
}

bool LineField::event(QEvent* e) {
  ++eventDepth_;
  const bool handled = QLineEdit::event(e);
  if (--eventDepth_ == 0 && writePending_) {
    writePending_ = false;
    WriteNow(pendingText_, pendingCaret_);
  }
  return handled;
}

void LineField::TextChanged(const QString& text) {
  const auto entered = authoring::CheckEnteredText(text.toStdString());
  if (!entered.core) {
    editor_.RefuseCharacters(line_, editor_.SavedCaret(), entered.refused);
    return;
  }
  editor_.EditAllChange(line_, *entered.core, static_cast<std::size_t>(cursorPosition()));
}

void LineField::keyPressEvent(QKeyEvent* e) {
  const EditorKey key = Classify(e);
  if (const char32_t refused = key == EditorKey::Other ? Unencodable(e->text()) : 0) {
    editor_.RefuseCharacters(line_, static_cast<std::size_t>(cursorPosition()), refused);
    e->accept();
    return;
  }
  if (!editor_.EditAllKeyDown(line_, key, static_cast<std::size_t>(cursorPosition()), hasSelectedText())) {
    e->accept();
    return;
  }
  QLineEdit::keyPressEvent(e);
  // A selection the key made (Shift with an arrow, Ctrl+A) is refused at once, so that no later key can
  // replace several characters through it.
  editor_.EditAllKeyUp(line_, hasSelectedText());
}

void LineField::keyReleaseEvent(QKeyEvent* e) {
  QLineEdit::keyReleaseEvent(e);
  editor_.EditAllKeyUp(line_, hasSelectedText());
}

void LineField::mousePressEvent(QMouseEvent* e) {
  dragRefused_ = false;
  pressRefused_ = false;
  if (!editor_.EditAllMouseDown(line_, ButtonOf(e->button()), static_cast<std::size_t>(cursorPosition()))) {
    pressRefused_ = true;
    e->accept();
    return;
  }
  QLineEdit::mousePressEvent(e);
  CheckMouseSelection();  // Shift with a click, or the third click of a triple click
}

void LineField::mouseMoveEvent(QMouseEvent* e) {
  if (dragRefused_ || pressRefused_) {
    e->accept();
    return;
  }
  QLineEdit::mouseMoveEvent(e);
  CheckMouseSelection();
}

void LineField::mouseReleaseEvent(QMouseEvent* e) {
  // The release of the middle button is where a line edit pastes the selection of another program.
  if (pressRefused_ || e->button() == Qt::MiddleButton) {
    e->accept();
    return;
  }
  QLineEdit::mouseReleaseEvent(e);
  dragRefused_ = false;
}

void LineField::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) {
    // A second quick press of the right or middle button is a press like the first.
    mousePressEvent(e);
    return;
  }
  // The second press of a double click may come as this event alone; it is a press all the same.
  editor_.EditAllMouseDown(line_, EditorMouseButton::Left, static_cast<std::size_t>(cursorPosition()));
  QLineEdit::mouseDoubleClickEvent(e);  // selects a word
  CheckMouseSelection();
}

void LineField::CheckMouseSelection() {
  if (!hasSelectedText()) return;
  const bool watching = editor_.MouseWatch();
  editor_.EditAllMouseMove(line_, true, static_cast<std::size_t>(selectionStart()));
  if (watching && !editor_.MouseWatch()) dragRefused_ = true;
  // Without the watch (a press the editor did not see) a selection must not stand either.
  if (hasSelectedText()) setCursorPosition(cursorPosition());
}

void LineField::contextMenuEvent(QContextMenuEvent* e) {
  e->accept();
  // The right press has said it already; the menu key has not.
  if (e->reason() != QContextMenuEvent::Mouse) editor_.RefuseContextMenu();
}

void LineField::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasText()) e->acceptProposedAction();
  else e->ignore();
}

void LineField::dragMoveEvent(QDragMoveEvent* e) { e->acceptProposedAction(); }

void LineField::dropEvent(QDropEvent* e) {
  e->setDropAction(Qt::IgnoreAction);
  e->accept();
  editor_.RefusePaste();
}

void LineField::inputMethodEvent(QInputMethodEvent* e) {
  const char32_t refused =
      e->commitString().isEmpty() ? 0 : authoring::CheckEnteredText(e->commitString().toStdString()).refused;
  if (refused) {
    // The composition ends without its character.
    QInputMethodEvent none;
    QLineEdit::inputMethodEvent(&none);
    editor_.RefuseCharacters(line_, static_cast<std::size_t>(cursorPosition()), refused);
    return;
  }
  QLineEdit::inputMethodEvent(e);
}

void LineField::focusInEvent(QFocusEvent* e) {
  QLineEdit::focusInEvent(e);
  // A line edit selects all when the Tab key enters it; these fields never hold a selection.
  if (hasSelectedText()) setCursorPosition(static_cast<int>(editor_.ShownCaret(line_)));
}

}  // namespace kvizor::windows
