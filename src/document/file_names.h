#pragma once
// The fixed names of a project folder's files, shared by the document core, the page writers, the server
// and the command-line tool, so that a page links the same picture folder the save writes.

namespace kvizor {

inline constexpr const char* kIndexPageName = "index.htm";
inline constexpr const char* kImagesFolderName = "Images";
inline constexpr const char* kBackgroundPictureName = "fon.jpg";

}  // namespace kvizor
