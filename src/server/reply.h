#pragma once
// The reply side of the server's HTTP: the fixed header lines and the not-found body. Pure.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvizor::server {

inline constexpr std::string_view kNotFoundBody =
    "<html><body><h1><b>ERROR 404</b><br>Not found</h1><body></html>";
inline constexpr std::string_view kServerHeaderLine = "Server: ORB Server /1.0";

inline constexpr int kReplyContinue = 100;  // parsed, not looked up yet
inline constexpr int kReplyOk = 200;
inline constexpr int kReplyNotFound = 404;

// Header lines 1 to 4: status, server, content type (written for 404 as well), ranges.
// statusVersion is the request's HttpRequest::statusVersion ("HTTP/1.1").
std::vector<std::string> ReplyHeaderLines(std::string_view statusVersion, int replyCode,
                                          std::string_view contentType);

// The lines followed by the length line and the empty line, each ended by CR LF.
std::string ReplyHeaderText(const std::vector<std::string>& lines, std::uint64_t contentLength);

}  // namespace kvizor::server
