#include "document/text_util.h"

#include <charconv>

namespace kvizor {

std::string TwoDigits(const std::string& text) { return text.size() == 1 ? "0" + text : text; }

std::optional<int> ParseWholeNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

}  // namespace kvizor
