#pragma once
// The character set a page is sent with when it names none itself. The pages stay byte for byte as
// they are (teachers copy them to other servers too); without a declared set browsers guess, and
// they guess wrong for Windows-1251 text. The server's reply and the preview use the same rule.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "document/file_names.h"

namespace kvizor::server {

// Browsers look this far into a page for its own declaration before they start guessing.
inline constexpr std::size_t kCharsetPrescanBytes = 1024;

inline constexpr std::string_view kPageCharsetCp1251 = "windows-1251";
inline constexpr std::string_view kPageCharsetUtf8 = "utf-8";

using kvizor::IsPageName;

// Whether the page's beginning declares its character set itself: a "charset" anywhere in its first
// kCharsetPrescanBytes (a meta element of either form), or a byte order mark.
bool DeclaresCharset(std::string_view pageStart);

// The character set to send a page with: nothing when it declares its own; "utf-8" when the whole
// page is valid UTF-8 and holds non-ASCII bytes; "windows-1251", the program's own, otherwise.
std::optional<std::string_view> DefaultPageCharset(std::string_view page);

// "text/html" with "; charset=..." added, unless the type is empty or names a charset already.
std::string WithCharset(std::string_view contentType, std::string_view charset);

}  // namespace kvizor::server
