#pragma once
// The one request the server takes a body with: a pupil's result posted to kResultPath. Pure
// functions over the bytes of the request's header and the reply's text; the server does the I/O.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kvizor::server {

// True when the request line's method is POST (as HTTP spells it, in upper case).
bool IsPostRequest(std::string_view received);

struct PostHead {
  std::string target;            // the request line's target, query and all
  std::string statusVersion;     // as HttpRequest::statusVersion
  bool malformed = false;        // no usable request line, a body length missing or in doubt, or chunked
  std::size_t contentLength = 0;
  // The value of the last X-Forwarded-For line, when there is one: a proxy adds the address it was
  // reached from at its end.
  std::optional<std::string> forwardedFor;
};

// Reads a POST's header (up to and including its empty line).
PostHead ParsePostHead(std::string_view header);

// The address a proxy added last to an X-Forwarded-For value: its last element, without spaces (and
// without the brackets of an IPv6 address); empty when there is none.
std::string_view LastForwardedAddress(std::string_view forwardedFor);

// True when the target names the result path (any query ignored).
bool IsResultTarget(std::string_view target);

// The whole reply to a post: 204 without a body, or a refusal with a line of text saying why.
// The connection is closed after it.
std::string PostReplyText(std::string_view statusVersion, int code);

}  // namespace kvizor::server
