#include "document/text_util.h"

#include <charconv>

namespace kvizor {

std::string TwoDigits(const std::string& text) { return text.size() == 1 ? "0" + text : text; }

std::optional<int> ParseWholeNumber(std::string_view text) {
  // Digits only: from_chars alone would take a sign ("-0" is no number a file holds).
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace kvizor
