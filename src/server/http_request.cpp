#include "server/http_request.h"

#include <array>

#include "document/cp1251.h"
#include "document/text_util.h"

namespace kvizor::server {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string UserAgentOf(std::string_view request, std::string_view lower) {
  constexpr std::string_view kField = "user-agent:";
  std::size_t pos = 0;
  while (pos < lower.size()) {
    std::size_t end = lower.find('\n', pos);
    if (end == std::string_view::npos) end = lower.size();
    if (lower.substr(pos, kField.size()) == kField) {
      std::size_t b = pos + kField.size();
      std::size_t e = end;
      while (b < e && (request[b] == ' ' || request[b] == '\t')) ++b;
      while (e > b && (request[e - 1] == '\r' || request[e - 1] == ' ' || request[e - 1] == '\t')) --e;
      return std::string(request.substr(b, e - b));
    }
    pos = end + 1;
  }
  return {};
}

}  // namespace

std::optional<std::string> DecodePercent(std::string_view text, PercentRule rule) {
  const bool form = rule == PercentRule::FormValue;
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (form && text[i] == '+') {
      out.push_back(' ');
      continue;
    }
    if (text[i] == '%') {
      const int hi = i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
      const int lo = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
      if (form) return std::nullopt;
    }
    out.push_back(text[i]);
  }
  return out;
}

std::string DecodePercentEscapes(std::string_view text) { return *DecodePercent(text, PercentRule::Path); }

std::string StatusVersionOf(std::string_view request) {
  // The request line's last word; the first "http" of the request may lie in the requested name.
  std::string_view line = request.substr(0, request.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  const std::size_t space = line.find_last_of(" \t");
  const std::string version = LowerAscii(space == std::string_view::npos ? line : line.substr(space + 1));
  return version == "http/1.0" ? "HTTP/1.0" : "HTTP/1.1";
}

std::optional<std::size_t> FindHeaderEnd(std::string_view received) {
  for (std::size_t i = received.find('\n'); i != std::string_view::npos; i = received.find('\n', i + 1)) {
    std::size_t next = i + 1;
    if (next < received.size() && received[next] == '\r') ++next;
    if (next < received.size() && received[next] == '\n') return next + 1;
  }
  return std::nullopt;
}

std::optional<HttpRequest> ParseHTTPHeader(std::string_view request, std::string_view mainDocument,
                                           std::string_view basePath) {
  const std::string lower = LowerCp1251(request);
  if (lower.find("get") == std::string::npos) return std::nullopt;
  const std::size_t slash = lower.find('/');
  if (slash == std::string::npos) return std::nullopt;

  // The name runs from after the first "/" to the space in front of the first "http"; query strings
  // stay part of it.
  const std::size_t http = lower.find("http");
  std::string name;
  if (http != std::string::npos && http > slash + 1) {
    const std::size_t begin = slash + 1;
    const std::size_t length = http - 1 - begin;
    std::string_view original = request.substr(begin, length);
    // Raw UTF-8 would be torn apart by single-byte lower-casing; its letters are matched without
    // regard to case on disk anyway, so only its ASCII is lowered.
    name = IsUtf8WithNonAscii(original) ? LowerAscii(original) : lower.substr(begin, length);
  }

  HttpRequest out;
  if (name.empty() || name == " ") {
    out.requestedFile = std::string(basePath) + std::string(mainDocument);
  } else {
    // Browsers escape every space and every non-ASCII letter; without decoding no such page is found.
    out.requestedFile = std::string(basePath) + DecodePercentEscapes(name);
  }
  if (http != std::string::npos) out.httpVersionText = lower.substr(http, 8);
  out.statusVersion = StatusVersionOf(request);
  out.keepAliveMissing = lower.find("keep-alive") == std::string::npos;
  out.userAgent = UserAgentOf(request, lower);
  return out;
}

}  // namespace kvizor::server
