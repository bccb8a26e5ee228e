#pragma once
// The small pure functions every page writer uses, so the same value is always written the same way.
// All take and return Windows-1251 text.

#include <string>

#include "document/model.h"
#include "document/text_util.h"

namespace kvizor {

// HTML colour name of a Palette16 index; the empty text outside 0..15.
std::string ColourNameOf(int index);

// A user text as page text: double quotes as "&quot;", the second and later spaces of a run as "&nbsp;";
// in the unicode system every other character as a decimal character reference.
std::string PageTextOf(const std::string& text, PageSystem system);

// HTML font size "1".."7" of a Razmer text; "0" for anything else.
std::string HtmlSizeOf(const std::string& razmer);

// Whether answer line k is the one a single-choice answer text names.
bool IsCorrectLine(int k, const std::string& voprNomPravOtv);

// The opening body tag of the single-page test and the index page: the background picture (fixed when bound)
// and the background colour, as the page background holds them.
std::string BodyTagOf(const PageBackground& background);

// An HTML attribute value between double quotes; a double quote inside it as "&quot;", so that a stored
// value (a font name, a project name in a picture's file name) cannot end the attribute early.
std::string Quoted(const std::string& value);

// The text a typed answer is compared with: its answer line without the trailing space every non-empty
// line ends with. Unescaped: each page writes it into its own kind of literal.
std::string AcceptedAnswer(const TestLine& line);

// Italic when Nachert is 1 or 3, bold when it is 2 or 3.
inline bool IsItalic(int nachert) { return nachert == 1 || nachert == 3; }
inline bool IsBold(int nachert) { return nachert == 2 || nachert == 3; }

}  // namespace kvizor
