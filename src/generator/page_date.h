#pragma once
#include <string>

namespace kvizor {

// The creation date a test page carries, as dd.MM.yyyy: today in local time, or, when SOURCE_DATE_EPOCH
// holds a valid count of seconds, that moment in UTC, so that builds and tests give the same page.
std::string PageDateText();

}  // namespace kvizor
