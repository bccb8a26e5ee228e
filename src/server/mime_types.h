#pragma once
// The one map from file extensions to content types, loaded once.

#include <string>
#include <string_view>
#include <unordered_map>

namespace kvizor::server {

inline constexpr std::string_view kUnknownContentType = "application/octet-stream";
inline constexpr const char* kSystemMimeTypesFile = "/etc/mime.types";
// What System() uses when that file is missing.
inline constexpr std::string_view kFallbackMimeTypesText =
    "text/html htm html\n"
    "image/jpeg jpeg jpg jpe\n"
    "image/gif gif\n"
    "image/png png\n"
    "image/bmp bmp\n"
    "image/vnd.microsoft.icon ico\n"
    "image/svg+xml svg\n"
    "text/css css\n"
    "text/javascript js\n"
    "text/plain txt\n";

class MimeTypes {
 public:
  // Keys are extensions with their dot (".htm"); a value may be empty.
  explicit MimeTypes(std::unordered_map<std::string, std::string> byExtension = {});

  // The text of a mime.types file: "type ext ext ...", '#' starts a comment.
  static MimeTypes FromMimeTypesText(std::string_view text);
  // The system's table, read on first use; a small one of its own when the file is missing.
  static const MimeTypes& System();

  // The type of a requested name: its part from the last "." picks the entry; a name whose
  // extension has no entry is "application/octet-stream".
  std::string GetFileMIMEType(std::string_view requestedFile) const;

 private:
  std::unordered_map<std::string, std::string> byExtension_;
};

}  // namespace kvizor::server
