/*
 * Turns a "Caption|patterns" filter string into Qt name filters.
 */
#include "windows/qt_text.h"

namespace kvizor::windows {

QStringList QtNameFilters(const std::string& filterCp1251) {
  const QStringList parts = Q(filterCp1251).split(QLatin1Char('|'));
  QStringList filters;
  // Parts are read in pairs, so a last caption without patterns is dropped.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (QString pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      QString anyCase;
      for (QChar c : pattern.trimmed()) {
        // Each letter becomes a two-case set: "*.qtx" turns into "*.[qQ][tT][xX]".
        if (c.isLetter()) anyCase += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
        else anyCase += c;
      }
      patterns << anyCase;
    }
    filters << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return filters;
}

}  // namespace kvizor::windows
