#pragma once
// The request side of the server's HTTP: finding where a request's header ends and reading from it
// the few things the reply depends on. Pure functions over bytes, no I/O.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "document/text_util.h"

namespace kvizor::server {

struct HttpRequest {
  // BasePath followed by the requested name (or MainDocument), lower-cased, percent escapes decoded.
  // Bytes as the client sent them: UTF-8 from today's browsers, Windows-1251 from old ones.
  std::string requestedFile;
  // The eight characters starting at the request's first "http", lower-cased ("http/1.1").
  std::string httpVersionText;
  // The version the reply's status line names: the request line's own, in upper case as HTTP spells
  // it ("HTTP/1.0" for a 1.0 request, "HTTP/1.1" for any other).
  std::string statusVersion = "HTTP/1.1";
  // Set when the request nowhere contains "keep-alive".
  bool keepAliveMissing = true;
  // The User-Agent header's value as sent, empty without one.
  std::string userAgent;
};

// Reads one request header. Nothing when the request contains no "get" or no "/": such a request
// is not answered at all.
std::optional<HttpRequest> ParseHTTPHeader(std::string_view request, std::string_view mainDocument,
                                           std::string_view basePath);

// The length of the header up to and including the empty line that ends it ("\r\n\r\n", or bare
// "\n\n" as typed by hand), or nothing while it has not ended.
std::optional<std::size_t> FindHeaderEnd(std::string_view received);

// The status line's version for a request line: "HTTP/1.0" when it ends in that version (in any
// case), "HTTP/1.1" otherwise.
std::string StatusVersionOf(std::string_view request);

// Windows-1251 lower case, Cyrillic included, byte for byte (offsets stay the same): the program's one rule.
using kvizor::LowerCp1251;

// How a text's "%xx" escapes are read. A requested path is read leniently: an escape that is not one stays
// as it is. A form value is read strictly ("+" is a space; a "%" without two hex digits makes the value
// no value at all), since a pupil's browser never sends a broken one.
enum class PercentRule { Path, FormValue };
// "%xx" with two hex digits becomes that byte. Nothing only for a broken form value.
std::optional<std::string> DecodePercent(std::string_view text, PercentRule rule);
// The path rule, which always gives a text.
std::string DecodePercentEscapes(std::string_view text);

}  // namespace kvizor::server
