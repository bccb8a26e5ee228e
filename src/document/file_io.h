#pragma once
// File access of the document core. Paths are UTF-8. Writes replace files atomically: the bytes go to a
// temporary file in the same folder, are flushed to disk, and only then renamed over the old file, so an
// interrupted save leaves the previous file whole.

#include <string>
#include <string_view>
#include <vector>

#include "document/result.h"

namespace kvizor {

Status WriteFileAtomically(const std::string& path, std::string_view bytes);
// Reads a whole regular file; files larger than maxBytes are refused.
Result<std::string> ReadWholeFile(const std::string& path, std::size_t maxBytes = std::size_t(1) << 30);
// Deletes a file when it exists; a missing file is no failure.
Status RemoveFileIfExists(const std::string& path);
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
Status MakeDirectory(const std::string& path);  // one level; an existing folder is no failure

// Joins with "/" unless `folder` is empty.
std::string JoinPath(const std::string& folder, const std::string& name);

// Splits at the last "/" or "\": {folder, file name}. No separator gives an empty folder.
std::pair<std::string, std::string> SplitPath(const std::string& path);

// The UTF-8 names of the regular files in a folder whose name ends in ".htm" (any case).
std::vector<std::string> ListHtmFiles(const std::string& folder);

}  // namespace kvizor
