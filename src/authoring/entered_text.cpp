/*
 * Turns typed UTF-8 into Windows-1251 one character at a time, stopping at the first that has no
 * byte there, and supplies the message and the caret position for a refused edit.
 */
#include "authoring/entered_text.h"

#include <algorithm>

#include "document/cp1251.h"

namespace kvizor::authoring {

EnteredText CheckEnteredText(std::string_view utf8) {
  EnteredText entered;
  std::string core;
  core.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const auto cp = DecodeUtf8(utf8, pos);
    const auto byte = cp ? CodePointToCp1251(*cp) : std::nullopt;
    if (!byte) {
      entered.refused = cp ? *cp : U'\uFFFD';
      return entered;
    }
    core.push_back(static_cast<char>(*byte));
  }
  entered.core = std::move(core);
  return entered;
}

std::string CharacterRefusedMessage(char32_t refused) {
  return Win("Извините, этот символ не поддерживается! (") + CodePointName(refused) + ")";
}

std::size_t CaretBeforeEdit(std::size_t lengthBefore, std::size_t lengthAfter, std::size_t caretAfter) {
  // Typing or pasting grows the text just before the caret; a deletion leaves the caret where it began.
  const std::size_t grown = lengthAfter > lengthBefore ? lengthAfter - lengthBefore : 0;
  // Two characters typed into five with the caret now at 4 give 4 - 2 = 2; the inner min keeps the
  // unsigned subtraction from wrapping.
  return std::min(caretAfter - std::min(caretAfter, grown), lengthBefore);
}

}  // namespace kvizor::authoring
