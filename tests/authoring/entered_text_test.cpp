#include "authoring/entered_text.h"

#include <gtest/gtest.h>

#include "document/cp1251.h"

namespace kvizor::authoring {
namespace {

TEST(EnteredText, TheFirstCharacterOutsideTheCodePageIsNamed) {
  struct Case {
    const char* typed;
    char32_t refused;  // 0: taken
  } cases[] = {
      {"Дроби № 5 — «½»", U'\u00BD'},
      {"Дроби № 5 — «»", 0},
      {"a≈b≠c", U'\u2248'},
      {"Тест😀", U'\U0001F600'},
      {"ok\xFF", U'\uFFFD'},  // bytes that are not UTF-8 are refused, never guessed at
      {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const EnteredText entered = CheckEnteredText(c.typed);
    EXPECT_EQ(entered.refused, c.refused);
    EXPECT_EQ(entered.core.has_value(), c.refused == 0);
    if (entered.core) {
      EXPECT_EQ(Cp1251ToUtf8(*entered.core), c.typed);
    }
  }
  EXPECT_EQ(Cp1251ToUtf8(CharacterRefusedMessage(U'\u2248')), "Извините, этот символ не поддерживается! (U+2248)");
}

TEST(EnteredText, TheCaretGoesBackToWhereTheEditBegan) {
  struct Case {
    std::size_t before, after, caretAfter, expected;
  } cases[] = {
      {5, 6, 3, 2},   // one character typed after the second
      {5, 8, 8, 5},   // three pasted at the end
      {0, 1, 1, 0},   // the first character of an empty field
      {5, 4, 2, 2},   // a deletion never moves it
      {3, 9, 2, 0},   // a caret the field misreports stays inside the text
      {2, 2, 7, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CaretBeforeEdit(c.before, c.after, c.caretAfter), c.expected)
        << c.before << " " << c.after << " " << c.caretAfter;
}

}  // namespace
}  // namespace kvizor::authoring
