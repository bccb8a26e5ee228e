#include "document/cp1251.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <cstdint>

namespace kvizor {
namespace {

TEST(Cp1251, EveryByteButTheHoleRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    const std::string utf8 = Cp1251ToUtf8(one);
    if (b == 0x98) {
      EXPECT_EQ(utf8, "\xEF\xBF\xBD");
      EXPECT_FALSE(Utf8ToCp1251(utf8));
      continue;
    }
    auto back = Utf8ToCp1251(utf8);
    ASSERT_TRUE(back) << b;
    EXPECT_EQ(*back, one) << b;
  }
}

// The table checked byte for byte against the C library's own converter, not against a copy of itself.
TEST(Cp1251, EveryByteDecodesAsTheSystemConverterDecodesIt) {
  iconv_t cd = ::iconv_open("UTF-32LE", "CP1251");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << "iconv has no CP1251";
  int compared = 0;
  for (int b = 0; b < 256; ++b) {
    char in = static_cast<char>(b);
    unsigned char out[4] = {};
    char* inPtr = &in;
    char* outPtr = reinterpret_cast<char*>(out);
    std::size_t inLeft = 1, outLeft = sizeof out;
    const std::size_t r = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (r == static_cast<std::size_t>(-1)) {
      // The converter knows no character for this byte: the one hole, which the program shows as U+FFFD.
      EXPECT_EQ(b, 0x98) << "iconv refuses byte " << b << " (errno " << errno << ")";
      EXPECT_EQ(Cp1251ToCodePoint(static_cast<unsigned char>(b)), U'\uFFFD');
      continue;
    }
    const char32_t expected = static_cast<char32_t>(out[0] | (out[1] << 8) | (out[2] << 16) |
                                                    (static_cast<std::uint32_t>(out[3]) << 24));
    EXPECT_EQ(static_cast<std::uint32_t>(Cp1251ToCodePoint(static_cast<unsigned char>(b))),
              static_cast<std::uint32_t>(expected))
        << "byte " << b;
    ++compared;
  }
  ::iconv_close(cd);
  EXPECT_GE(compared, 255);
}

TEST(Cp1251, KnownLetters) {
  EXPECT_EQ(Cp1251ToCodePoint(0xC0), U'\u0410');
  EXPECT_EQ(Cp1251ToCodePoint(0xFF), U'\u044F');
  EXPECT_EQ(Cp1251ToCodePoint(0xA8), U'\u0401');  // Ё
  EXPECT_EQ(Cp1251ToCodePoint(0xB8), U'\u0451');  // ё
  EXPECT_EQ(Cp1251ToCodePoint(0x88), U'\u20AC');  // euro sign
  EXPECT_EQ(Cp1251ToCodePoint(0xB9), U'\u2116');  // numero sign
  EXPECT_EQ(Win("Время"), "\xC2\xF0\xE5\xEC\xFF");
}

TEST(Cp1251, RefusesWhatItCannotHold) {
  EXPECT_FALSE(Utf8ToCp1251("\xC3\xA9"));      // é
  EXPECT_FALSE(Utf8ToCp1251("\xF0\x9F\x98\x80"));  // an emoji
  EXPECT_FALSE(Utf8ToCp1251("\xC0\xAF"));      // overlong "/"
  EXPECT_FALSE(Utf8ToCp1251("\xD0"));          // cut short
  EXPECT_FALSE(Utf8ToCp1251("\xED\xA0\x80"));  // a surrogate
}

// A message shows the character itself only where it prints something; otherwise its code alone.
TEST(Cp1251, NamesACharacterForAMessage) {
  EXPECT_EQ(CodePointName(U'\u2248'), "U+2248");
  EXPECT_EQ(CodePointName(U'\U0001F600'), "U+1F600");
  EXPECT_EQ(CharacterNameUtf8(U'\u2248'), "\u2248, U+2248");
  EXPECT_EQ(CharacterNameUtf8(U'\u049A'), "\u049A, U+049A");
  for (char32_t silent : {U'\u0007', U'\u0085', U'\u200B', U'\u202E', U'\u0301', U'\uFEFF'})
    EXPECT_EQ(CharacterNameUtf8(silent), CodePointName(silent));
}

}  // namespace
}  // namespace kvizor
