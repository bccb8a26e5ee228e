#pragma once
// What the format readers and writers share: text decoding, embedded pictures, HTML reduced to a line.

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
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

// Each distinct picture of one import decoded once, however many times the file refers to it: a file that
// names one large picture a thousand times must not cost a thousand decoded copies.
class PictureCache {
 public:
  PicturePtr Decode(std::string_view bytes, std::string& why);

 private:
  struct Decoded {
    PicturePtr picture;
    std::string why;
  };
  std::unordered_map<std::string, Decoded> byBytes_;
};

// A start tag with more attributes than this is refused: the parsers check each new attribute against
// all earlier ones of the element, so a hostile file with one huge tag would take time quadratic in it.
// No question's markup needs more than a handful.
inline constexpr std::size_t kMaxAttributesPerElement = 1000;

// The byte offset of the first start tag (XML or HTML syntax) carrying more than
// kMaxAttributesPerElement attributes; npos when there is none. One pass over the text.
std::size_t FindCrowdedTag(std::string_view markup);

// Base64 with white space allowed between groups; nothing when the text is not base64.
std::optional<std::string> DecodeBase64(std::string_view text);
std::string EncodeBase64(std::string_view bytes);

// A file embedded beside a text; its picture is looked up in the import's cache at the first reference only.
struct EmbeddedFile {
  std::string bytes;
  bool looked = false;
  PicturePtr picture;
  std::string why;  // UTF-8, when there is no picture
};
// Pictures an HTML text may name: a Moodle file's name (after "@@PLUGINFILE@@/") to the file.
using EmbeddedFiles = std::map<std::string, EmbeddedFile>;

// Reduces an HTML fragment to one line: text with white space collapsed, pictures at their places (from
// data: addresses or `files`), and bold or italic when it covers all of the line's text. Other markup is
// reduced to its text. `notes` gets what could not be brought along (UTF-8 fragments).
ImportedLine HtmlToLine(std::string_view html, EmbeddedFiles& files, PictureCache& pictures,
                        std::vector<std::string>& notes);

// A plain label for messages: the title when there is one, else the first words of the text.
std::string LabelOf(const std::string& titleUtf8, const std::u32string& text);

// A file that cannot be read as its format: "строка N: what" (UTF-8) as the failure's reason.
Failure Malformed(int line, const std::string& whatUtf8);

// "Вопрос «label» (строка N) why", in UTF-8 like the label it names.
std::string SkipMessage(const ImportedQuestion& q, const std::string& whyUtf8);

}  // namespace kvizor::interchange
