/*
 * Supplies the text helpers that other code compares, parses and escapes with. LowerCodePoint is
 * the root of the case rule: the ASCII, Windows-1251 and UTF-8 versions each turn their bytes into
 * code points, ask it, and turn the answer back. The prefix, suffix and search helpers use a
 * smaller ASCII-only rule of their own, and they lower just the first argument. The only state
 * kept is the Windows-1251 table, built on first use, so calls may come in any order.
 */
#include "document/text_util.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "document/cp1251.h"

namespace kvizor {

char32_t LowerCodePoint(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  if (c < 0xC0) return c;
  if (c <= 0xDE) return c == 0xD7 ? c : c + 0x20;  // Latin-1 capitals, not the multiplication sign
  if (c >= 0x100 && c <= 0x17F) {
    // Latin Extended-A pairs capital and small letter, mostly capital first; a few runs are shifted by one.
    if (c == 0x130) return U'i';
    if (c == 0x178) return 0xFF;
    // In these two runs the capitals sit on odd code points: 0x139 becomes 0x13A, while 0x13A is
    // already small and stays. The general even-is-capital rule further down would get both wrong,
    // so this test has to come first.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return c % 2 == 1 ? c + 1 : c;
    if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    return c % 2 == 0 ? c + 1 : c;
  }
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;  // Greek
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;                // Ѐ..Џ
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;                // А..Я
  if (c >= 0x460 && c <= 0x52F) {
    // Historic, Ukrainian, Kazakh and other Cyrillic capitals: capital first in each pair,
    // except the run after the palochka, which is shifted by one.
    if (c == 0x4C0) return 0x4CF;
    if (c >= 0x4C1 && c <= 0x4CE) return c % 2 == 1 ? c + 1 : c;
    // 0x482 to 0x489 are a sign and combining marks without case, and 0x4CF is the small palochka.
    // Without this line the pair rule would turn 0x482 into 0x483.
    if ((c >= 0x482 && c <= 0x489) || c == 0x4CF) return c;
    return c % 2 == 0 ? c + 1 : c;
  }
  return c;
}

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(LowerCodePoint(static_cast<unsigned char>(c)));
  return out;
}

std::string LowerCp1251(std::string_view text) {
  // Worked out once per byte from the one rule; the server lowers every request with it.
  static const auto table = [] {
    std::string t(256, '\0');
    for (int b = 0; b < 256; ++b) {
      // Byte 0xC0 is U+0410, which lowers to U+0430 and comes back as byte 0xE0. Where the small
      // letter has no byte in Windows-1251, the original byte is kept, so the table has an answer
      // for all 256 values.
      const auto lower = CodePointToCp1251(LowerCodePoint(Cp1251ToCodePoint(static_cast<unsigned char>(b))));
      t[static_cast<std::size_t>(b)] = static_cast<char>(lower ? *lower : static_cast<unsigned char>(b));
    }
    return t;
  }();
  std::string out(text);
  for (char& c : out) c = table[static_cast<unsigned char>(c)];
  return out;
}

// The result can differ in length from the input: U+0130 takes two bytes and becomes the single
// byte "i". Offsets into one text therefore must not be used in the other.
std::string LowerUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::size_t start = pos;
    // The loop relies on DecodeUtf8 moving pos forward for bad bytes as well; the stretch it
    // passed over is then copied unchanged.
    if (auto cp = DecodeUtf8(utf8, pos))
      AppendUtf8(out, LowerCodePoint(*cp));
    else
      out.append(utf8.substr(start, pos - start));
  }
  return out;
}

std::string TwoDigits(const std::string& text) { return text.size() == 1 ? "0" + text : text; }

namespace {
char LowerAsciiChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c; }
// Only `text` is lowered, so a capital in `lower` can never match. Lengths are compared too, since
// both ends are given.
bool SameNoCase(std::string_view text, std::string_view lower) {
  return std::equal(text.begin(), text.end(), lower.begin(), lower.end(),
                    [](char a, char b) { return LowerAsciiChar(a) == b; });
}
}  // namespace

bool StartsWithNoCase(std::string_view text, std::string_view lowerPrefix) {
  return text.size() >= lowerPrefix.size() && SameNoCase(text.substr(0, lowerPrefix.size()), lowerPrefix);
}

bool EndsWithNoCase(std::string_view text, std::string_view lowerSuffix) {
  // The size test must come first: with a longer suffix the subtraction would wrap around and
  // substr would throw.
  return text.size() >= lowerSuffix.size() && SameNoCase(text.substr(text.size() - lowerSuffix.size()), lowerSuffix);
}

bool ContainsNoCase(std::string_view text, std::string_view lowerNeedle) {
  return std::search(text.begin(), text.end(), lowerNeedle.begin(), lowerNeedle.end(),
                     [](char a, char b) { return LowerAsciiChar(a) == b; }) != text.end();
}

std::optional<long long> ParseWholeNumber(std::string_view text, long long least, long long most) {
  // Digits only: from_chars alone would take a sign ("-0" is no number a file or a field holds).
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  long long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Three failures meet here: a value too large for long long sets ec, "12a" leaves `end` before
  // the last character, and a readable number may lie outside the bounds. Leading zeros pass, so
  // "007" gives 7.
  if (ec != std::errc() || end != text.data() + text.size() || value < least || value > most) return std::nullopt;
  return value;
}

std::string PercentEncoded(std::string_view bytes, std::string_view alsoKeep) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                            b == '-' || b == '.' || b == '_' || b == '~';
    // A zero byte is encoded even if `alsoKeep` contains one.
    if (unreserved || (b != 0 && alsoKeep.find(c) != std::string_view::npos)) {
      out += c;
    } else {
      out += '%';
      // The byte must be unsigned here, or the shift of a negative char would index before the
      // table. 0xD0 gives "%D0".
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    }
  }
  return out;
}

std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::optional<int> ParseWholeNumber(std::string_view text) {
  // The upper bound is what makes the narrowing cast below lossless.
  const auto value = ParseWholeNumber(text, 0, std::numeric_limits<int>::max());
  if (!value) return std::nullopt;
  return static_cast<int>(*value);
}

}  // namespace kvizor
