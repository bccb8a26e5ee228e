#pragma once
// Where a line field's text changed. A field reports only its old and new text; everything the one
// slot per character rule needs is which characters went and which came.

#include <cstddef>
#include <string_view>

namespace kvizor::authoring {

// Characters [pos, pos + removed) of the old text became characters [pos, pos + inserted) of the new.
struct TextChange {
  std::size_t pos = 0;
  std::size_t removed = 0;
  std::size_t inserted = 0;

  friend bool operator==(const TextChange&, const TextChange&) = default;
};

// The smallest changed range between the common prefix and the common suffix. Where a run of equal
// characters makes the place ambiguous ("aa" becoming "aaa"), the range is put so that it ends at the
// caret, where the field really changed: a picture then stays on its own character.
// `caret` is the caret in the new text after the change.
TextChange FindChangedRange(std::string_view oldText, std::string_view newText, std::size_t caret);

}  // namespace kvizor::authoring
