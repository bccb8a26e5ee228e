/*
 * Turns the core's dialog filter into Qt's name filters, taking its parts in pairs of caption and
 * patterns.
 */
#include "windows/qt_text.h"

namespace kvizor::windows {

QStringList QtNameFilters(const std::string& filterCp1251) {
  const QStringList parts = Q(filterCp1251).split(QLatin1Char('|'));
  QStringList filters;
  // A last caption without patterns is dropped: three parts give one filter.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString caption = parts[i].trimmed();
    const qsizetype bracket = caption.lastIndexOf(QStringLiteral(" ("));
    // "Tests (*.a)" becomes "Tests" here.
    if (bracket > 0 && caption.endsWith(QLatin1Char(')'))) caption.truncate(bracket);
    QStringList patterns;
    for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
      patterns << pattern.trimmed().toLower();
    filters << caption + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return filters;
}

}  // namespace kvizor::windows
