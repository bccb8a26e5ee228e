/*
 * Brings imported bytes to UTF-8 and narrows single characters to the Windows-1251 bytes of the
 * core text. Raw bytes go through DecodeSourceText, then ToCodePoints, whose elements are whole
 * code points, and AppendCoreCharacter takes one such code point at a time: it tries an exact
 * match, then kClosest, then LatinBase. The remaining functions tidy text and word the messages
 * about a question or a source line, all in UTF-8.
 */
#include <cstring>

#include "document/cp1251.h"
#include "interchange/import_support.h"

namespace kvizor::interchange {
namespace {

// Letters and marks a teacher's text often carries that Windows-1251 lacks, with the nearest it has.
struct Closest {
  char32_t from;
  const char* to;  // UTF-8 of characters Windows-1251 holds; empty: nothing visible is lost
};
constexpr Closest kClosest[] = {
    {U'\u2010', "-"},  {U'\u2011', "-"},  {U'\u2012', "\u2013"}, {U'\u2015', "\u2014"},
    {U'\u2212', "-"},  {U'\u201B', "\u2018"}, {U'\u201F', "\u201E"}, {U'\u2032', "'"},
    {U'\u2033', "\""}, {U'\u2039', "\u2039"}, {U'\u00B4', "'"},  {U'\u02BC', "\u2019"},
    {U'\u2002', " "},  {U'\u2003', " "},  {U'\u2004', " "},  {U'\u2005', " "},
    {U'\u2006', " "},  {U'\u2007', " "},  {U'\u2008', " "},  {U'\u2009', " "},
    {U'\u200A', " "},  {U'\u202F', "\u00A0"}, {U'\u2060', ""},  {U'\u200B', ""},
    {U'\u200C', ""},   {U'\u200D', ""},   {U'\uFEFF', ""},   {U'\t', " "},
    {U'\u2264', "<="}, {U'\u2265', ">="}, {U'\u2260', "!="},
    {U'\u2192', "->"}, {U'\u2190', "<-"},
};

// Accented Latin letters of U+00C0..U+017F to their base letters.
const char* LatinBase(char32_t cp) {
  static const char* const kLatin1 =
      "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTs"   // C0..DF
      "aaaaaaaceeeeiiiidnooooo/ouuuuyty";  // E0..FF
  static const char* const kExtendedA =
      "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiJjJjKkkLlLlLlLlLlNnNnNnnNnOoOoOoOoRrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
  // One-letter results share this buffer and the next call overwrites it, so a caller must copy
  // the letter at once, as AppendCoreCharacter does.
  static char one[2] = {0, 0};
  if (cp >= 0xC0 && cp <= 0xFF) {
    // These three become two letters, which a table of one character per code point cannot give.
    if (cp == 0xC6) return "AE";
    if (cp == 0xE6) return "ae";
    if (cp == 0xDF) return "ss";
    one[0] = kLatin1[cp - 0xC0];
    return one;
  }
  // The table is indexed from U+0100: U+010D is place 13, a "c". The length test keeps the index
  // inside the string.
  if (cp >= 0x100 && cp <= 0x17F && cp - 0x100 < std::strlen(kExtendedA)) {
    one[0] = kExtendedA[cp - 0x100];
    return one;
  }
  return nullptr;
}

}  // namespace

std::string DecodeSourceText(std::string_view bytes) {
  // The mark alone settles the encoding. What follows it is not checked here; a sequence that does
  // not decode becomes U+FFFD in ToCodePoints.
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return std::string(bytes.substr(3));
  // Pure ASCII reads the same either way.
  return IsUtf8WithNonAscii(bytes) ? std::string(bytes) : Cp1251ToUtf8(bytes);
}

bool AppendCoreCharacter(char32_t cp, std::string& out) {
  // Must come before the control character test, which would refuse a line break; a CR LF pair
  // gives two spaces.
  if (cp == U'\r' || cp == U'\n') cp = U' ';
  if (auto byte = CodePointToCp1251(cp)) {
    // Control characters would end up inside page scripts and the line-based project file.
    if (*byte < 0x20) return false;
    out.push_back(static_cast<char>(*byte));
    return true;
  }
  // One character may add several bytes: U+2264 adds "<=". False tells the caller that nothing was
  // appended.
  for (const Closest& c : kClosest) {
    if (c.from != cp) continue;
    if (auto mapped = Utf8ToCp1251(c.to)) {
      out += *mapped;
      return true;
    }
    return false;
  }
  if (const char* base = LatinBase(cp)) {
    out += base;
    return true;
  }
  return false;
}

std::u32string ToCodePoints(std::string_view utf8) {
  std::u32string out;
  // A code point takes at least one byte, so this is room enough for the whole text.
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    auto cp = DecodeUtf8(utf8, pos);
    out.push_back(cp ? *cp : U'\uFFFD');
  }
  return out;
}

std::string ToUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t cp : text) AppendUtf8(out, cp);
  return out;
}

std::u32string CollapseSpaces(std::u32string_view text) {
  std::u32string out;
  // A blank is only remembered here and written before the next visible character, so blanks at
  // the end vanish: "  a \t b " gives "a b". A no-break space is not in the list and stays.
  bool space = false;
  for (char32_t cp : text) {
    const bool ws = cp == U' ' || cp == U'\t' || cp == U'\n' || cp == U'\r' || cp == U'\f' || cp == U'\v';
    if (ws) {
      space = !out.empty();
      continue;
    }
    if (space) out.push_back(U' ');
    space = false;
    out.push_back(cp);
  }
  return out;
}

std::string LabelOf(const std::string& titleUtf8, const std::u32string& text) {
  if (!titleUtf8.empty()) return titleUtf8;
  std::u32string words = CollapseSpaces(text);
  constexpr std::size_t kLabelLength = 40;  // enough to recognise a question in a message
  // Cut while still in code points, so no UTF-8 sequence is split; a longer text ends up as 40
  // characters and the ellipsis. A title is returned uncut.
  if (words.size() > kLabelLength) words = words.substr(0, kLabelLength) + U"\u2026";
  return ToUtf8(words);
}

Failure Malformed(int line, const std::string& whatUtf8) {
  return Failure{{}, "строка " + std::to_string(line) + ": " + whatUtf8};
}

std::string SkipMessage(const ImportedQuestion& q, const std::string& whyUtf8) {
  std::string text = "Вопрос «" + q.label + "»";
  // A line number of 0 or less counts as unknown and is left out.
  if (q.sourceLine > 0) text += " (строка " + std::to_string(q.sourceLine) + ")";
  return text + " " + whyUtf8;
}

}  // namespace kvizor::interchange
