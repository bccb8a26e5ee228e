#pragma once
// Message boxes whose title stays readable: a window manager elides a title wider than its window, and a
// question box is only as wide as its text and buttons.

#include <QString>

class QMessageBox;

namespace kvizor::windows {

// The width a window needs for the title bar to show `title` whole, as the window system will show it
// (with the program's name after it) beside its own buttons.
int TitleBarWidthFor(const QString& title);
// Widens the box, if need be, to that width.
void FitTitle(QMessageBox& box);

}  // namespace kvizor::windows
