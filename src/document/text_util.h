#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace kvizor {

// A text of exactly one character gets a "0" in front; every other text is returned unchanged.
std::string TwoDigits(const std::string& text);

// The program's one rule for lower case, wherever names are compared or sorted without regard to case: the
// capitals of Latin, Latin-1, Latin Extended-A, Greek and Cyrillic (Kazakh and Ukrainian letters included)
// become their small letters; every other code point stays as it is.
char32_t LowerCodePoint(char32_t c);
// The same rule on text of each encoding the program meets.
std::string LowerAscii(std::string_view text);    // ASCII letters only; every other byte stays
std::string LowerCp1251(std::string_view text);   // byte for byte, so offsets stay the same
std::string LowerUtf8(std::string_view utf8);     // bytes that are not UTF-8 stay as they are

// Bytes for a URL: the unreserved characters and those of `alsoKeep` as they are, every other byte as
// "%" and two capital hex digits (so UTF-8 text comes out as a browser sends it).
std::string PercentEncoded(std::string_view bytes, std::string_view alsoKeep = {});

// ASCII letters compared without regard to case, against a prefix, suffix or needle written in lower case:
// markup names, file extensions, header words.
bool StartsWithNoCase(std::string_view text, std::string_view lowerPrefix);
bool EndsWithNoCase(std::string_view text, std::string_view lowerSuffix);
bool ContainsNoCase(std::string_view text, std::string_view lowerNeedle);

// The program's one reader of whole decimal numbers: digits only (no sign, no space, nothing after them),
// within [least, most]; nothing for anything else. Each caller states the bounds it needs at the call.
std::optional<long long> ParseWholeNumber(std::string_view text, long long least, long long most);
// The same for values an int holds (project files, pages, journals, captions).
std::optional<int> ParseWholeNumber(std::string_view text);

// Text for HTML, in an element or a double-quoted attribute: "&", "<", ">" and '"' as references; every
// other byte stays, so UTF-8 stays UTF-8.
std::string EscapeHtml(std::string_view text);

}  // namespace kvizor
