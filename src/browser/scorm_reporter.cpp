/*
 * Hands out the embedded reporter script, so callers need not know the embedded namespace.
 */
#include "browser/scorm_reporter.h"


namespace kvizor::embedded {
std::string_view ScormReporterSource();
}

namespace kvizor::browser {

std::string_view ScormReporterSource() { return embedded::ScormReporterSource(); }

}  // namespace kvizor::browser
