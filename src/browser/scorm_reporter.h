#pragma once
// The reporter a test page packed for a learning platform carries: it hands the platform the pupil's
// score and answers through the platform's run-time object, and does nothing where there is none.

#include <string>
#include <string_view>

namespace kvizor::browser {

// The reporter's source text (UTF-8 JavaScript), the shared reading of the page's result included.
std::string_view ScormReporterSource();

// A UTF-8 script in ASCII alone, every other character as its \u escape. A script file inherits the
// character set of the page that loads it unless its server names one, and a platform's server names
// none: a Windows-1251 page would read the script's Cyrillic texts wrong.
std::string AsciiScript(std::string_view utf8);

}  // namespace kvizor::browser
