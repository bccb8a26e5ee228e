#include "document/text_util.h"

#include <gtest/gtest.h>

#include <locale.h>
#include <wctype.h>

#include <string>

#include "document/cp1251.h"

namespace kvizor {
namespace {

// The one lower-case rule checked against the C library's Unicode tables, where the rule covers the letters.
TEST(LowerCase, AgreesWithTheSystemsUnicodeTablesOnTheLettersItCovers) {
  locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  ASSERT_NE(utf8, static_cast<locale_t>(0));
  auto covered = [](char32_t c) {
    return c < 0x180 || (c >= 0x391 && c <= 0x3AB) || (c >= 0x400 && c <= 0x52F);
  };
  int checked = 0;
  for (char32_t c = 0; c < 0x530; ++c) {
    if (!covered(c)) continue;
    EXPECT_EQ(static_cast<unsigned>(LowerCodePoint(c)), static_cast<unsigned>(towlower_l(static_cast<wint_t>(c), utf8)))
        << "U+" << std::hex << static_cast<unsigned>(c);
    ++checked;
  }
  EXPECT_GT(checked, 700);
  // Every byte of the code page, through the byte-for-byte form.
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    const char32_t lower = static_cast<char32_t>(towlower_l(static_cast<wint_t>(Cp1251ToCodePoint(b)), utf8));
    const auto expected = CodePointToCp1251(lower);
    EXPECT_EQ(LowerCp1251(one), expected ? std::string(1, static_cast<char>(*expected)) : one) << "byte " << b;
  }
  freelocale(utf8);
}

TEST(LowerCase, EachEncodingKeepsWhatIsNotALetterOfIt) {
  EXPECT_EQ(LowerAscii("ABC.HTM \xC0\xD0"), "abc.htm \xC0\xD0");  // only ASCII letters
  EXPECT_EQ(LowerCp1251("Index.HTM"), "index.htm");
  EXPECT_EQ(LowerUtf8("\xD0\x81\xD0\x96 \xC3\x89 \xCE\xA9"), "\xD1\x91\xD0\xB6 \xC3\xA9 \xCF\x89");  // Ё Ж É Ω
  EXPECT_EQ(LowerUtf8("A\xFF\xD0"), "a\xFF\xD0");  // bytes that are not UTF-8 stay
}

TEST(NoCase, PrefixSuffixAndNeedleInAnyCase) {
  EXPECT_TRUE(StartsWithNoCase("</SCRIPT>", "</script"));
  EXPECT_FALSE(StartsWithNoCase("</scrip", "</script"));
  EXPECT_TRUE(EndsWithNoCase("Test.HTML", ".html"));
  EXPECT_FALSE(EndsWithNoCase("Test.html", ".htm"));
  EXPECT_FALSE(EndsWithNoCase("htm", ".htm"));
  EXPECT_TRUE(ContainsNoCase("text/html; Charset=x", "charset"));
  EXPECT_FALSE(ContainsNoCase("", "charset"));
  EXPECT_TRUE(StartsWithNoCase("anything", ""));
}

// Every caller reads numbers through this one rule; only the bounds differ, and they are stated at the call.
TEST(WholeNumber, DigitsOnlyWithinTheCallersBounds) {
  struct Case {
    const char* text;
    long long least, most;
    std::optional<long long> value;
  } cases[] = {
      {"80", 1, 65535, 80},         {"080", 1, 65535, 80},      {"65535", 1, 65535, 65535},
      {"65536", 1, 65535, {}},      {"0", 1, 65535, {}},        {" 80", 1, 65535, {}},
      {"+80", 1, 65535, {}},        {"-5", -10, 10, {}},        {"80 ", 1, 65535, {}},
      {"8x", 0, 100, {}},           {"", 0, 100, {}},           {"99999999999999999999", 0, 100, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseWholeNumber(c.text, c.least, c.most), c.value) << '"' << c.text << '"';
  EXPECT_EQ(ParseWholeNumber("2147483647"), 2147483647);
  EXPECT_EQ(ParseWholeNumber("2147483648"), std::nullopt);
  EXPECT_EQ(ParseWholeNumber("08"), 8);
}

}  // namespace
}  // namespace kvizor
