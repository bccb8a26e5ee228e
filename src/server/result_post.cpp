/*
 * Reads the header of a posted result and builds the text that answers it, working only on the
 * bytes passed in. ParsePostHead goes through the header once and notes doubts in `malformed`
 * rather than failing, so a caller has to check that flag before relying on contentLength. The
 * forwardedFor value it keeps is raw; LastForwardedAddress cuts the one address out of it, and
 * IsResultTarget judges the target it found.
 */
#include "server/result_post.h"

#include "document/text_util.h"
#include "server/limits.h"
#include "server/http_request.h"
#include "server/limits.h"
#include "server/reply.h"
#include "server/results_journal.h"

namespace kvizor::server {

bool IsPostRequest(std::string_view received) { return received.substr(0, 5) == "POST "; }

PostHead ParsePostHead(std::string_view header) {
  PostHead head;
  head.statusVersion = StatusVersionOf(header);
  const std::size_t lineEnd = header.find('\n');
  std::string_view line = header.substr(0, lineEnd);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // The target is what lies between the first and the last space: "POST /a HTTP/1.1" has them at 4
  // and 7, which gives "/a". A single space, or two side by side with nothing between, leaves no
  // target.
  const std::size_t first = line.find(' ');
  const std::size_t last = line.rfind(' ');
  if (first == std::string_view::npos || last <= first + 1) {
    head.malformed = true;
    return head;
  }
  head.target = std::string(line.substr(first + 1, last - first - 1));
  std::optional<std::size_t> length;
  std::size_t pos = lineEnd == std::string_view::npos ? header.size() : lineEnd + 1;
  while (pos < header.size()) {
    std::size_t end = header.find('\n', pos);
    if (end == std::string_view::npos) end = header.size();
    std::string_view field = header.substr(pos, end - pos);
    pos = end + 1;
    if (!field.empty() && field.back() == '\r') field.remove_suffix(1);
    const std::size_t colon = field.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string name = LowerAscii(field.substr(0, colon));
    std::string_view value = field.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    if (name == "x-forwarded-for") {
      head.forwardedFor = std::string(value);
    } else if (name == "transfer-encoding") {
      head.malformed = true;  // a result is short: its length is always known beforehand
    } else if (name == "content-length") {
      // Digits only, and two lengths must agree: a proxy and this server must not read different bodies.
      const auto parsed = value.size() > kMaxContentLengthDigits ? std::nullopt : ParseWholeNumber(value);
      // The flag is never cleared again, so a good length on a later line cannot make up for a bad
      // one.
      if (!parsed) {
        head.malformed = true;
        continue;
      }
      const auto n = static_cast<std::size_t>(*parsed);
      // The same length given twice passes; 12 followed by 13 is malformed.
      if (length && *length != n) head.malformed = true;
      length = n;
    }
  }
  // Without this flag a missing length would look just like a stated length of 0.
  if (!length) head.malformed = true;
  head.contentLength = length.value_or(0);
  return head;
}

std::string_view LastForwardedAddress(std::string_view forwardedFor) {
  const std::size_t comma = forwardedFor.rfind(',');
  std::string_view last = comma == std::string_view::npos ? forwardedFor : forwardedFor.substr(comma + 1);
  while (!last.empty() && (last.front() == ' ' || last.front() == '\t')) last.remove_prefix(1);
  while (!last.empty() && (last.back() == ' ' || last.back() == '\t')) last.remove_suffix(1);
  if (last.size() > 2 && last.front() == '[' && last.back() == ']') last = last.substr(1, last.size() - 2);
  return last;
}

bool IsResultTarget(std::string_view target) {
  // Without a "?" find returns npos and substr keeps the whole target. The comparison is exact,
  // letter case included.
  return target.substr(0, target.find('?')) == kResultPath;
}

std::string PostReplyText(std::string_view statusVersion, int code) {
  std::string_view reason, text;
  switch (code) {
    case 204: reason = "No Content"; break;
    case 400: reason = "Bad Request"; text = "The result could not be read.\r\n"; break;
    case 404: reason = "Not Found"; text = "No results are collected here.\r\n"; break;
    case 413: reason = "Payload Too Large"; text = "The result is too long.\r\n"; break;
    case 429: reason = "Too Many Requests"; text = "Too many results from this computer.\r\n"; break;
    case 503: reason = "Service Unavailable"; text = "The result could not be written to the journal.\r\n"; break;
    // A code not listed keeps an empty text, so its reply has a length of 0.
    default: reason = "Error"; break;
  }
  std::string out = std::string(statusVersion) + " " + std::to_string(code) + " " + std::string(reason) + "\r\n";
  out += kServerHeaderLine;
  out += "\r\nCache-control: no-store\r\nConnection: close\r\n";
  if (code != 204) out += "Content-type: text/plain; charset=utf-8\r\n";
  // Sixty seconds match the one-minute span over which ResultIntake counts an address's results.
  if (code == 429) out += "Retry-After: 60\r\n";
  out += "Content-length: " + std::to_string(text.size()) + "\r\n\r\n";
  out += text;
  return out;
}

}  // namespace kvizor::server
