#pragma once
// What the format readers and writers share: text decoding, embedded pictures, HTML reduced to a line.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "interchange/question_import.h"

namespace kvizor::interchange {

// Code points of a UTF-8 text; a malformed sequence becomes U+FFFD (which no line can hold, so the
// question that carries it is refused by name rather than silently changed).
std::u32string ToCodePoints(std::string_view utf8);
std::string ToUtf8(std::u32string_view text);

// HTML's white space rule: runs of space, tab and line breaks become one space; the ends are trimmed.
std::u32string CollapseSpaces(std::u32string_view text);

// A picture from a file's bytes: JPEG (its bytes kept, so nothing is re-encoded) or PNG. Nothing for
// another format or damaged data; `why` then says which (UTF-8).
PicturePtr DecodeEmbeddedPicture(std::string_view bytes, std::string& why);

// Base64 with white space allowed between groups; nothing when the text is not base64.
std::optional<std::string> DecodeBase64(std::string_view text);
std::string EncodeBase64(std::string_view bytes);

// Pictures an HTML text may name: a Moodle file's name (after "@@PLUGINFILE@@/") to its bytes.
using EmbeddedFiles = std::map<std::string, std::string>;

// Reduces an HTML fragment to one line: text with white space collapsed, pictures at their places (from
// data: addresses or `files`), and bold or italic when it covers all of the line's text. Other markup is
// reduced to its text. `notes` gets what could not be brought along (UTF-8 fragments).
ImportedLine HtmlToLine(std::string_view html, const EmbeddedFiles& files, std::vector<std::string>& notes);

// A plain label for messages: the title when there is one, else the first words of the text.
std::string LabelOf(const std::string& titleUtf8, const std::u32string& text);

// Windows-1251 for a message: a character with no counterpart becomes "?".
std::string ToCoreLossy(std::string_view utf8);

// A file that cannot be read as its format: "строка N: what" (UTF-8) as the failure's reason.
Failure Malformed(int line, const std::string& whatUtf8);

// "Вопрос «label» (строка N) why", in Windows-1251.
std::string SkipMessage(const ImportedQuestion& q, const std::string& whyUtf8);

}  // namespace kvizor::interchange
