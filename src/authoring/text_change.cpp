#include "authoring/text_change.h"

#include <algorithm>

namespace kvizor::authoring {

TextChange FindChangedRange(std::string_view oldText, std::string_view newText, std::size_t caret) {
  const std::size_t shorter = std::min(oldText.size(), newText.size());
  std::size_t prefix = 0;
  while (prefix < shorter && oldText[prefix] == newText[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < shorter && oldText[oldText.size() - 1 - suffix] == newText[newText.size() - 1 - suffix])
    ++suffix;
  // The characters after the caret are the ones the edit left alone, as far as the texts agree there.
  const std::size_t afterCaret = caret <= newText.size() ? newText.size() - caret : 0;
  suffix = std::min(suffix, afterCaret);
  prefix = std::min({prefix, oldText.size() - suffix, newText.size() - suffix});
  TextChange change;
  change.pos = prefix;
  change.removed = oldText.size() - suffix - prefix;
  change.inserted = newText.size() - suffix - prefix;
  return change;
}

}  // namespace kvizor::authoring
