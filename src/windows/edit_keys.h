#pragma once
// The keys that redo: the platform's own and Ctrl+Y, which most editors a teacher knows take as well.
// One list for the program's shortcut and for the line fields, which see their keys before any shortcut.

#include <QKeyEvent>
#include <QKeySequence>
#include <QList>

namespace kvizor::windows {

inline QList<QKeySequence> RedoKeys() {
  QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Redo);
  const QKeySequence ctrlY(Qt::CTRL | Qt::Key_Y);
  if (!keys.contains(ctrlY)) keys.append(ctrlY);
  return keys;
}

inline bool IsRedoKey(const QKeyEvent* e) {
  const QKeySequence pressed(e->keyCombination());
  for (const QKeySequence& k : RedoKeys())
    if (k == pressed) return true;
  return false;
}

}  // namespace kvizor::windows
