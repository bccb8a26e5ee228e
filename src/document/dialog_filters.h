#pragma once
// The open dialog's filter, the same text wherever a project file or a page is opened: the File menu's
// "Открыть" and the server panel's "Открыть". Windows-1251.

#include <string>

namespace kvizor {

// "Текст скрипта (*.qtx)|*.qtx|HTML-страница (*.htm,*.html)|*.htm; *.html"
const std::string& OpenDialogFilter();
// The filter's entries as the dialog counts them, from 1.
inline constexpr int kOpenDialogProjectEntry = 1;
inline constexpr int kOpenDialogPageEntry = 2;

}  // namespace kvizor
