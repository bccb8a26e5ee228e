#include "document/cp1251.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kvizor
