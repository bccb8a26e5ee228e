#pragma once
// The one map from file extensions to content types, loaded once.

#include <string>
#include <string_view>
#include <unordered_map>

namespace kvizor::server {

inline constexpr std::string_view kUnknownContentType = "application/octet-stream";
inline constexpr const char* kSystemMimeTypesFile = "/etc/mime.types";

class MimeTypes {
 public:
  // Keys are extensions with their dot (".htm"); a value may be empty.
  explicit MimeTypes(std::unordered_map<std::string, std::string> byExtension = {});

  // The text of a mime.types file: "type ext ext ...", '#' starts a comment.
  static MimeTypes FromMimeTypesText(std::string_view text);
  // The system's table, read on first use; empty when the file is missing.
  static const MimeTypes& System();

  // The type of a requested name: its part from the last "." picks the entry; a name whose
  // extension has no entry is "application/octet-stream".
  std::string GetFileMIMEType(std::string_view requestedFile) const;

 private:
  std::unordered_map<std::string, std::string> byExtension_;
};

}  // namespace kvizor::server
