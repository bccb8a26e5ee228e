#pragma once
// The fixed names of a project folder's files, shared by the document core, the page writers, the server
// and the command-line tool, so that a page links the same picture folder the save writes.

#include <string_view>

#include "document/text_util.h"

namespace kvizor {

inline constexpr const char* kIndexPageName = "index.htm";
inline constexpr const char* kImagesFolderName = "Images";
inline constexpr const char* kBackgroundPictureName = "fon.jpg";

// Whether a name is a page by its extension (".htm", ".html", in any case): what the server serves as a page
// and what makes a folder hold pages.
inline bool IsPageName(std::string_view name) { return EndsWithNoCase(name, ".htm") || EndsWithNoCase(name, ".html"); }

}  // namespace kvizor
