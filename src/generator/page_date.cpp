/*
 * Chooses the moment a page is dated with and formats it, preferring the environment's value over
 * the clock.
 */
#include "generator/page_date.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string_view>

#include "document/text_util.h"

namespace kvizor {
namespace {

std::string FormatDate(const std::tm& tm) {
  char buffer[32];
  // tm counts months from 0 and years from 1900, so tm_mday 5, tm_mon 0 and tm_year 124 give
  // "05.01.2024".
  std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
  return buffer;
}

// Reproducible-builds convention: decimal digits only; anything else is ignored, not guessed at.
std::optional<std::time_t> SourceDateEpoch() {
  const char* value = std::getenv("SOURCE_DATE_EPOCH");
  if (value == nullptr) return std::nullopt;
  const auto seconds = ParseWholeNumber(value, 0, std::numeric_limits<long long>::max());
  if (!seconds) return std::nullopt;
  return static_cast<std::time_t>(*seconds);
}

}  // namespace

std::string PageDateText() {
  if (auto epoch = SourceDateEpoch()) {
    std::tm tm{};
    // A count too large for a calendar year makes gmtime_r return null, and the local date below
    // is used.
    if (gmtime_r(&*epoch, &tm) != nullptr) return FormatDate(tm);
  }
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return FormatDate(tm);
}

}  // namespace kvizor
