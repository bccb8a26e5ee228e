#pragma once
// The program's own help: Russian HTML pages installed beside the program, shown in a help window that
// stands beside the main window and goes back and forward through the pages read.

#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

namespace kvizor::windows {

// The contents page of the help, or an empty string when it is not installed.
QString HelpContentsPath();
// Opens the help window at its contents; false when the help is missing or cannot be read.
bool ShowHelpContents(QWidget* parent);

// Where the help window's frame goes: right of the main window's frame, at its top, as wide as the room
// there allows (down to `smallest`); where the screen has no such room, at the screen's right edge, as
// close beside the main window as its width lets it.
QRect HelpWindowPlace(const QRect& mainFrame, const QRect& screen, QSize wanted, int smallestWidth);

}  // namespace kvizor::windows
