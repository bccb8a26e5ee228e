/*
 * Builds a reply's header in two steps: ReplyHeaderLines makes the fixed lines without line
 * breaks, and ReplyHeaderText joins them and puts the length last.
 */
#include "server/reply.h"

namespace kvizor::server {

std::vector<std::string> ReplyHeaderLines(std::string_view statusVersion, int replyCode,
                                          std::string_view contentType) {
  std::vector<std::string> lines;
  lines.reserve(5);
  lines.push_back(std::string(statusVersion) + " " + std::to_string(replyCode) + " Reply from server");
  lines.emplace_back(kServerHeaderLine);
  lines.push_back("Content-type: " + std::string(contentType));
  lines.emplace_back("Accept-ranges: none");
  return lines;
}

std::string ReplyHeaderText(const std::vector<std::string>& lines, std::uint64_t contentLength) {
  std::string out;
  out.reserve(160);
  for (const std::string& line : lines) {
    out += line;
    out += "\r\n";
  }
  out += "Content-length: ";
  out += std::to_string(contentLength);
  // The first CR LF ends the length line, the second makes the empty line that closes the header.
  out += "\r\n\r\n";
  return out;
}

}  // namespace kvizor::server
