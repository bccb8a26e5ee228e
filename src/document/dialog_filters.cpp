/*
 * Converts the filter literal on the first call and returns that same string afterwards.
 */
#include "document/dialog_filters.h"

#include "document/cp1251.h"

namespace kvizor {

const std::string& OpenDialogFilter() {
  static const std::string text = Win("Текст скрипта (*.qtx)|*.qtx|HTML-страница (*.htm,*.html)|*.htm; *.html");
  return text;
}

}  // namespace kvizor
