#pragma once
// Core text (Windows-1251) on screen and back, through the one conversion of the core.

#include <optional>
#include <string>

#include <QString>
#include <QStringList>

#include "document/cp1251.h"

namespace kvizor::windows {

inline QString Q(const std::string& cp1251) { return QString::fromStdString(Cp1251ToUtf8(cp1251)); }

// Nothing when the text holds a character the code page lacks.
inline std::optional<std::string> Core(const QString& text) { return Utf8ToCp1251(text.toStdString()); }

// A file-system path (UTF-8) on screen.
inline QString QPath(const std::string& utf8) { return QString::fromStdString(utf8); }

// A file dialog filter "Caption|pattern;pattern|Caption|pattern" as Qt's name filters that read as names,
// "Caption (*.a *.b)": a caption's own list of patterns in brackets gives way to the real one. The
// program's dialogs (never the desktop's own) match the patterns regardless of case, so ".QTX" files
// from older machines are listed beside ".qtx" ones.
QStringList QtNameFilters(const std::string& filterCp1251);

}  // namespace kvizor::windows
