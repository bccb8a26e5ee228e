#pragma once
// One line field of the question editor. It edits as a line edit does, but every event that could paste,
// select or open a menu goes to the editor first, and every text change is reported to it.

#include <QLineEdit>
#include <QString>

#include "authoring/question_editor.h"

namespace kvizor::windows {

class LineField : public QLineEdit {
  Q_OBJECT

 public:
  LineField(QWidget* parent, authoring::QuestionEditor& editor, int line);

  int Line() const { return line_; }
  // Shows the text and the caret. A write asked for while the field is still handling an event of its own
  // waits until that event is through: a line edit must not have its text replaced under its own feet.
  void ShowText(const QString& text, int caret);

 protected:
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  void inputMethodEvent(QInputMethodEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;

 private:
  void TextChanged(const QString& text);
  void WriteNow(const QString& text, int caret);
  // After the line edit handled a press or a move: a selection the mouse made is refused.
  void CheckMouseSelection();

  authoring::QuestionEditor& editor_;
  int line_;
  int eventDepth_ = 0;
  bool writePending_ = false;
  QString pendingText_;
  int pendingCaret_ = 0;
  // The press whose selection was refused: its further moves select nothing.
  bool dragRefused_ = false;
  // The right or middle press was refused; its release and context menu are swallowed too.
  bool pressRefused_ = false;
};

}  // namespace kvizor::windows
