#pragma once
// The program's own help: Russian HTML pages installed beside the program, shown in a help window.

#include <QString>

class QWidget;

namespace kvizor::windows {

// The contents page of the help, or an empty string when it is not installed.
QString HelpContentsPath();
// Opens the help window at its contents; false when the help is missing or cannot be read.
bool ShowHelpContents(QWidget* parent);

}  // namespace kvizor::windows
