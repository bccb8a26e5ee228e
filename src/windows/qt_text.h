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

// A file dialog filter "Caption|pattern;pattern|Caption|pattern" as Qt's name filters. The patterns match
// regardless of case: the teachers' files come from machines that wrote ".QTX" as often as ".qtx".
QStringList QtNameFilters(const std::string& filterCp1251);

}  // namespace kvizor::windows
