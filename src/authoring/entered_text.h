#pragma once
// The one rule for what a teacher types, pastes or composes into any field: the question's lines, the key
// phrases, the grade text, the project's name. Tests and their pages hold Windows-1251 only, so an edit
// that brings a character outside it is refused whole (the field keeps its text), the message names the
// character, and the caret goes back to where the edit began. Imported files are not refused this way:
// they stand in the nearest character the code page has (interchange's AppendCoreCharacter).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kvizor::authoring {

struct EnteredText {
  std::optional<std::string> core;  // Windows-1251, when every character fits
  char32_t refused = 0;             // otherwise the first that does not (U+FFFD for bytes that are not UTF-8)
};
EnteredText CheckEnteredText(std::string_view utf8);

// "Извините, этот символ не поддерживается! (U+04D9)", Windows-1251: the message boxes speak the code
// page, so the character is named by its code.
std::string CharacterRefusedMessage(char32_t refused);

// Where the caret stood before an edit that made a text of `lengthBefore` characters `lengthAfter` long
// and left the caret at `caretAfter`: what a refused edit puts back.
std::size_t CaretBeforeEdit(std::size_t lengthBefore, std::size_t lengthAfter, std::size_t caretAfter);

}  // namespace kvizor::authoring
