#pragma once
// The reporter a test page packed for a learning platform carries: it hands the platform the pupil's
// score and answers through the platform's run-time object, and does nothing where there is none.

#include <string>
#include <string_view>

namespace kvizor::browser {

// The reporter's source text (UTF-8 JavaScript), the shared reading of the page's result included.
std::string_view ScormReporterSource();

}  // namespace kvizor::browser
