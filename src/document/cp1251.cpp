/*
 * Converts text between Windows-1251 and UTF-8, with single code points as the step between. The
 * string converters loop over one decoder and one encoder and differ in how they treat what cannot
 * be converted: the strict one gives up on the whole string, the lossy one puts a question mark,
 * and the one for fixed texts aborts the program. The rest names characters for messages and tells
 * UTF-8 from other text.
 */
#include "document/cp1251.h"

#include <array>
#include <cstdio>
#include <cstdlib>

namespace kvizor {
namespace {

// 0x80..0xBF; 0xC0..0xFF map linearly to U+0410..U+044F.
constexpr std::array<char32_t, 64> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

}  // namespace

// Every byte gets an answer: 0xE0 becomes 0x0410 + 0x20 = U+0430, and 0x98, which has no
// character, becomes U+FFFD.
char32_t Cp1251ToCodePoint(unsigned char byte) {
  if (byte < 0x80) return byte;
  if (byte >= 0xC0) return 0x0410 + (byte - 0xC0);
  return kHigh[byte - 0x80];
}

std::optional<unsigned char> CodePointToCp1251(char32_t cp) {
  if (cp < 0x80) return static_cast<unsigned char>(cp);
  if (cp >= 0x0410 && cp <= 0x044F) return static_cast<unsigned char>(0xC0 + (cp - 0x0410));
  // U+FFFD stands in the table as the mark of an unassigned byte; without this line the search
  // would find it and return 0x98.
  if (cp == 0xFFFD) return std::nullopt;
  for (std::size_t i = 0; i < kHigh.size(); ++i) {
    if (kHigh[i] == cp) return static_cast<unsigned char>(0x80 + i);
  }
  return std::nullopt;
}

// U+0416 becomes 0xD0 0x96: the upper five bits go into the lead byte, the lower six into the
// next. Surrogates and values above U+10FFFF are not filtered here, so callers must not pass them.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Needs pos inside s. Success moves pos past the whole sequence, failure by exactly one byte, so a
// caller's loop always advances and can pick up again at the next valid character.
std::optional<char32_t> DecodeUtf8(std::string_view s, std::size_t& pos) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  std::size_t len;
  char32_t cp;
  if (b0 < 0x80) {
    ++pos;
    return b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    cp = b0 & 0x07;
  } else {
    ++pos;
    return std::nullopt;
  }
  // Must come before the loop, which reads len - 1 further bytes without checking the end.
  if (pos + len > s.size()) {
    ++pos;
    return std::nullopt;
  }
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return std::nullopt;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // Overlong forms, surrogates and values past Unicode are not text.
  constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  // kMin is indexed by sequence length: 0xC0 0x80 decodes to 0, below the 0x80 that two bytes must
  // reach, and is refused. The upper limit also catches lead bytes 0xF5 to 0xF7, which pass the
  // mask above.
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return std::nullopt;
  }
  pos += len;
  return cp;
}

std::string Cp1251ToUtf8(std::string_view bytes) {
  std::string out;
  // Two bytes suffice for Cyrillic letters; signs such as U+2116 take three, and the string then
  // grows by itself.
  out.reserve(bytes.size() * 2);
  for (char c : bytes) AppendUtf8(out, Cp1251ToCodePoint(static_cast<unsigned char>(c)));
  return out;
}

// Empty input gives an empty string, not nullopt, so callers must test for emptiness separately.
std::optional<std::string> Utf8ToCp1251(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    auto cp = DecodeUtf8(utf8, pos);
    if (!cp) return std::nullopt;
    auto b = CodePointToCp1251(*cp);
    if (!b) return std::nullopt;
    out.push_back(static_cast<char>(*b));
  }
  return out;
}

std::string Utf8ToCp1251Lossy(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    auto cp = DecodeUtf8(utf8, pos);
    auto byte = cp ? CodePointToCp1251(*cp) : std::nullopt;
    // A character outside the code page costs one question mark, a malformed sequence one for each
    // byte that fails: a cut-off 0xE2 0x82 gives two.
    out.push_back(byte ? static_cast<char>(*byte) : '?');
  }
  return out;
}

std::string CodePointName(char32_t cp) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
  return code;
}

std::string CharacterNameUtf8(char32_t cp) {
  // Control, zero-width, direction and combining characters would be invisible or disturb the text
  // around them, so they get only their code: U+0301 gives "U+0301", while U+0416 gives the
  // letter, a comma and "U+0416".
  const bool shows = cp >= 0x20 && !(cp >= 0x7F && cp <= 0x9F) && !(cp >= 0xD800 && cp <= 0xDFFF) &&
                     !(cp >= 0x200B && cp <= 0x200F) && !(cp >= 0x2028 && cp <= 0x202E) &&
                     !(cp >= 0x2060 && cp <= 0x206F) && cp != 0xFEFF && !(cp >= 0x0300 && cp <= 0x036F) &&
                     cp <= 0x10FFFF;
  if (!shows) return CodePointName(cp);
  std::string out;
  AppendUtf8(out, cp);
  return out + ", " + CodePointName(cp);
}

// For texts written in the source only: a failure here is a programming error and ends the
// process, so user input belongs in Utf8ToCp1251.
std::string Win(std::string_view utf8Literal) {
  auto r = Utf8ToCp1251(utf8Literal);
  if (!r) {
    std::fprintf(stderr, "internal error: fixed text not in Windows-1251\n");
    std::abort();
  }
  return *r;
}

// Pure ASCII and empty text give false, as they read the same in both encodings. One malformed
// sequence also gives false: the Windows-1251 bytes 0xCF 0xF0 fail because 0xF0 cannot follow a
// lead byte.
bool IsUtf8WithNonAscii(std::string_view text) {
  // ASCII runs are the bulk of a page: skip them without decoding.
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t pos = 0;
  bool nonAscii = false;
  while (pos < text.size()) {
    if (bytes[pos] < 0x80) {
      ++pos;
      continue;
    }
    nonAscii = true;
    if (!DecodeUtf8(text, pos)) return false;
  }
  return nonAscii;
}

}  // namespace kvizor
