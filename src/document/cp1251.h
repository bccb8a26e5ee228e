#pragma once
// The one place where Windows-1251 bytes (the core's text) cross to Unicode and back.
// Everything that shows core text on screen, names a file on disk or prints to a terminal goes through here.

#include <optional>
#include <string>
#include <string_view>

namespace kvizor {

// The code point of a Windows-1251 byte; 0x98 has no character and yields U+FFFD.
char32_t Cp1251ToCodePoint(unsigned char byte);

// The Windows-1251 byte of a code point, or nothing when the code page lacks the character.
std::optional<unsigned char> CodePointToCp1251(char32_t cp);

// Lossless for every byte but 0x98, which becomes U+FFFD.
std::string Cp1251ToUtf8(std::string_view bytes);

// Nothing when the text is not valid UTF-8 or holds a character Windows-1251 lacks.
std::optional<std::string> Utf8ToCp1251(std::string_view utf8);

// Paths, host names and system texts on screen: a character the code page lacks, or a byte that is not
// UTF-8, becomes "?", which is still enough for the teacher to recognise the file or the machine.
std::string Utf8ToCp1251Lossy(std::string_view utf8);

// "U+2248": how a message in Windows-1251 names a character it cannot hold.
std::string CodePointName(char32_t cp);
// "≈, U+2248" (UTF-8): a character for a message that can show it; a control character or one that prints
// nothing is named by its code alone.
std::string CharacterNameUtf8(char32_t cp);

// For the program's own fixed texts written as UTF-8 literals in the source: they are all representable,
// so a failure here is a programming error and aborts.
std::string Win(std::string_view utf8Literal);

// Decodes one UTF-8 sequence starting at pos; advances pos. Returns nothing on a malformed sequence
// (pos then moves past one byte).
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& pos);
void AppendUtf8(std::string& out, char32_t cp);

// True when the text is valid UTF-8 and holds at least one non-ASCII character: the sign that bytes from
// outside (a page, a requested name, an imported file) are UTF-8 rather than Windows-1251.
bool IsUtf8WithNonAscii(std::string_view text);

}  // namespace kvizor
