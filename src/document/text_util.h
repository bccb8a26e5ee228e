#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace kvizor {

// A text of exactly one character gets a "0" in front; every other text is returned unchanged.
std::string TwoDigits(const std::string& text);

// A whole decimal number: digits only, no sign, no space; nothing for anything else or for values past int.
std::optional<int> ParseWholeNumber(std::string_view text);

}  // namespace kvizor
