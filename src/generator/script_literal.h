#pragma once
// Stored text that a page writes inside a script string literal or a style. The page writers put the
// author's texts (question lines, captions, grade texts, accepted answers) between the quotes of JScript or
// VBScript literals, and the line formats (font names, sizes) into style declarations; one stray quote,
// backslash or line break there ends the literal early and the browser drops the whole script. A project
// file can be edited by hand, so nothing stored is trusted to be what the program itself would write.
// This one function makes such a value safe for the place it stands in while the browser still shows, or
// compares, what the author typed. Text without the characters named below comes back unchanged.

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
  // decodes to the doubled quote VBScript reads as one, and "&" as "&amp;", so that a typed "&quot;" is
  // not decoded into a quote that would end the literal.
  VBScriptInAttribute,
  // A value in a style declaration (a font name, a size), in a style sheet or a style attribute: every
  // character that could end the value, the declaration, the attribute or a surrounding literal is
  // written as a CSS escape ("\27 " for an apostrophe). Letters, digits, spaces, ".", ",", "-", "_", "#",
  // "%" and every byte past ASCII stay. Inside a script literal the result goes through that literal's
  // escaping as well.
  StyleValue,
};

// In the three JScript literals a line break is written as an escape ("&#13;" in markup, "\r" in a
// comparison), and "<script", "</script" and "<!--" get a backslash after their "<", so that the text
// neither ends the line of the literal nor changes where the browser finds the end of the script element.
// A VBScript literal cannot hold a line break at all: one there is written as a space.
std::string InScriptLiteral(const std::string& text, ScriptLiteral literal);

}  // namespace kvizor
