#pragma once
// User text that a page writes inside a script string literal. The page writers put the author's texts
// (question lines, captions, grade texts, accepted answers) between the quotes of JScript or VBScript
// literals; one stray quote or backslash there ends the literal early and the browser drops the whole
// script. These helpers make such a text safe for the literal it stands in while the browser still shows,
// or compares, what the author typed. Text without the characters named below comes back unchanged.

#include <string>

namespace kvizor {

enum class ScriptLiteral {
  // '...' in JScript whose value becomes markup (innerHTML): an apostrophe as "&#39;", a backslash as
  // "&#92;". A double quote is harmless here and is left as it is.
  SingleQuotedMarkup,
  // "..." in JScript whose value becomes markup: a double quote as "&quot;", a backslash as "&#92;".
  DoubleQuotedMarkup,
  // "..." in JScript compared with what the pupil typed: a backslash as two backslashes, so the value
  // holds the one the author typed; a double quote as "&quot;" (such an answer cannot be typed back, but
  // the script stays whole). The value is never markup, so nothing else changes.
  DoubleQuotedComparison,
  // "..." in VBScript inside a double-quoted HTML attribute (a button's handler), where the page already
  // writes the literal's own quotes as "&quot;": a double quote as "&quot;&quot;", which the attribute
  // decodes to the doubled quote VBScript reads as one.
  VBScriptInAttribute,
};

std::string InScriptLiteral(const std::string& text, ScriptLiteral literal);

}  // namespace kvizor
