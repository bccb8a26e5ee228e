/*
 * Checks the reading of an HTTP request from raw text to the values a reply is built from, with no
 * socket or disk involved. Percent decoding comes first, since the parser relies on it for names,
 * then the parser itself, the status version, code page lower-casing, the end of the header block
 * and the reply header. Most tests run a table of inputs through one function, and the tests share
 * no state, so they can run in any order.
 */
#include "server/http_request.h"

#include <gtest/gtest.h>

#include "document/cp1251.h"
#include "server/reply.h"

namespace kvizor::server {
namespace {

struct ParseCase {
  const char* what;
  std::string request;
  std::string file;  // expected RequestedFile
  std::string version;
  // True when the request has no keep-alive, even for HTTP/1.1: the "plain" row has no Connection
  // header and expects true.
  bool keepAliveMissing;
};

TEST(DecodePercentEscapes, TwoHexDigitsOfEitherCaseMakeAByte) {
  struct Case {
    std::string in;
    std::string out;
  };
  // The expected NUL is built by count because a "\0" literal would convert to an empty string. A
  // bad escape gives up only its own percent sign: in "%%41" the first % is kept and "%41" still
  // decodes, giving "%A".
  const Case cases[] = {
      {"", ""},
      {"plain.htm", "plain.htm"},
      {"a%41", "aA"},          // an escape at the very end
      {"%41b", "Ab"},          // and at the very start
      {"%4a%4A%4f%4F", "JJOO"},  // lower- and upper-case hex digits
      {"%c2%D2", "\xC2\xD2"},
      {"%00", std::string(1, '\0')},
      {"%ff%FF", "\xFF\xFF"},
      {"%2541", "%41"},  // decoded once only
      // Bad escapes stay as they are.
      {"%", "%"},
      {"a%4", "a%4"},
      {"%g1", "%g1"},
      {"%1g", "%1g"},
      {"%%41", "%A"},
      {"% 41", "% 41"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodePercentEscapes(c.in), c.out) << c.in;
}

// A form value is the same decoding, stricter: "+" is a space and a broken escape makes it no value.
TEST(DecodePercentEscapes, AFormValueIsStrict) {
  struct Case {
    std::string in;
    // The optional tells an empty value from a refused one: "" decodes to "", while "%" gives
    // nullopt.
    std::optional<std::string> out;
  };
  const Case cases[] = {
      {"a+b%2B%41", "a b+A"}, {"%D0%98", "\xD0\x98"}, {"", ""},
      {"%", std::nullopt},    {"a%4", std::nullopt},    {"%g1", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodePercent(c.in, PercentRule::FormValue), c.out) << c.in;
  EXPECT_EQ(DecodePercent("a+b", PercentRule::Path), "a+b");
}

TEST(ParseHTTPHeader, NameVersionAndKeepAlive) {
  // The name runs from the slash to the first "http", and the version from there to the next
  // space. So "/a/http.htm HTTP/1.1" yields "a" and "http.htm". With no "http" to end it, the name
  // counts as empty and "/x.htm" turns into the main document.
  const ParseCase cases[] = {
      {"plain", "GET /Test1.htm HTTP/1.1\r\nHost: x\r\n\r\n", "test1.htm", "http/1.1", true},
      {"root gives the main document", "GET / HTTP/1.0\r\n\r\n", "index.htm", "http/1.0", true},
      {"keep-alive in any case", "GET /Images/fon.jpg HTTP/1.1\r\nConnection: Keep-Alive\r\n\r\n",
       "images/fon.jpg", "http/1.1", false},
      {"query string stays in the name", "GET /index.htm?x=1 HTTP/1.1\r\n\r\n", "index.htm?x=1", "http/1.1", true},
      {"name ends before the first http", "GET /a/http.htm HTTP/1.1\r\n\r\n", "a", "http.htm", true},
      {"http right after the slash leaves no name", "GET /http.htm HTTP/1.1\r\n\r\n", "index.htm", "http.htm",
       true},
      {"no http at all: empty name and version", "GET /x.htm\r\n\r\n", "index.htm", "", true},
      {"escapes decoded", "GET /My%20Test%2Ehtm HTTP/1.1\r\n\r\n", "my test.htm", "http/1.1", true},
      {"escaped UTF-8 Cyrillic kept as bytes", "GET /%D0%A2%D0%B5%D1%81%D1%82.htm HTTP/1.1\r\n\r\n",
       "\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82.htm", "http/1.1", true},
      {"broken escapes stay", "GET /a%zz%4 HTTP/1.1\r\n\r\n", "a%zz%4", "http/1.1", true},
      {"short version text", "GET /a.htm http", "a.htm", "http", true},
      {"a single space is no name", "GET /  HTTP/1.1\r\n\r\n", "index.htm", "http/1.1", true},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = ParseHTTPHeader(c.request, "index.htm", "");
    // Must be an ASSERT, as the lines below dereference the result; a failure also skips the
    // remaining rows.
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->requestedFile, c.file);
    EXPECT_EQ(r->httpVersionText, c.version);
    EXPECT_EQ(r->keepAliveMissing, c.keepAliveMissing);
  }
}

TEST(StatusVersionOf, TheRequestLinesOwnVersionInUpperCase) {
  const std::pair<const char*, const char*> cases[] = {
      {"GET / HTTP/1.0\r\n\r\n", "HTTP/1.0"},
      {"get / http/1.0\r\n\r\n", "HTTP/1.0"},
      {"GET / HTTP/1.0 \r\nHost: x\r\n\r\n", "HTTP/1.0"},
      {"GET /Test1.htm HTTP/1.1\r\n\r\n", "HTTP/1.1"},
      // A version in the name, none at all, or one this server does not speak: its own.
      {"GET /http/1.0 HTTP/1.1\r\n\r\n", "HTTP/1.1"},
      {"GET /http/1.0\r\n\r\n", "HTTP/1.1"},
      {"GET /x.htm\r\n\r\n", "HTTP/1.1"},
      {"GET / HTTP/2.0\r\n\r\n", "HTTP/1.1"},
  };
  for (auto [request, version] : cases) {
    EXPECT_EQ(StatusVersionOf(request), version) << request;
    // The parser's field has to agree with the standalone function. Dereferencing unchecked works
    // because every row has both a "get" and a slash.
    EXPECT_EQ(ParseHTTPHeader(request, "index.htm", "")->statusVersion, version) << request;
  }
}

TEST(ParseHTTPHeader, RefusesWithoutGetOrSlash) {
  EXPECT_FALSE(ParseHTTPHeader("POST /index.htm HTTP/1.1\r\n\r\n", "index.htm", ""));
  EXPECT_FALSE(ParseHTTPHeader("get", "index.htm", ""));
  // The backslash in the version is deliberate: "HTTP/1.1" would supply the slash that this
  // request has to lack.
  EXPECT_FALSE(ParseHTTPHeader("GET index.htm HTTP\\1.1\r\n\r\n", "index.htm", ""));
  EXPECT_FALSE(ParseHTTPHeader("", "index.htm", ""));
  // "get" anywhere will do, as will a slash anywhere.
  EXPECT_TRUE(ParseHTTPHeader("PUT /x HTTP/1.1\r\nX-Target: get\r\n\r\n", "index.htm", ""));
}

TEST(ParseHTTPHeader, BasePathMainDocumentAndUserAgent) {
  auto r = ParseHTTPHeader("GET / HTTP/1.1\r\nUser-Agent:  Mozilla/4.0 (compatible; MSIE 5.0)\r\n\r\n",
                           "Test2.htm", "sub/");
  ASSERT_TRUE(r);
  // The base path goes in front of the main document as well as a requested name.
  EXPECT_EQ(r->requestedFile, "sub/Test2.htm");  // the main document keeps its own case
  EXPECT_EQ(r->userAgent, "Mozilla/4.0 (compatible; MSIE 5.0)");
  r = ParseHTTPHeader("GET /a.htm HTTP/1.1\r\n\r\n", "index.htm", "sub/");
  EXPECT_EQ(r->requestedFile, "sub/a.htm");
  EXPECT_EQ(r->userAgent, "");
}

TEST(ParseHTTPHeader, RawNonAsciiNames) {
  // Old browsers send Windows-1251 unescaped: lower-cased by that code page.
  auto r = ParseHTTPHeader(Win("GET /ТЕСТ.htm HTTP/1.1\r\n\r\n"), "index.htm", "");
  EXPECT_EQ(r->requestedFile, Win("тест.htm"));
  // Raw UTF-8 must survive untouched (single-byte lower-casing would tear it apart).
  r = ParseHTTPHeader("GET /\xD0\xA2\xD0\x95\xD0\xA1\xD0\xA2.HTM HTTP/1.1\r\n\r\n", "index.htm", "");
  // Only the ASCII extension changes. In Windows-1251 the byte D0 is a capital letter whose lower
  // case is F0, which would destroy the UTF-8 lead bytes.
  EXPECT_EQ(r->requestedFile, "\xD0\xA2\xD0\x95\xD0\xA1\xD0\xA2.htm");
}

TEST(LowerCp1251, WholeCodePage) {
  // No single offset covers this code page: А to Я move by 32, but Ё moves by 16 and І by 1.
  EXPECT_EQ(LowerCp1251(Win("ABCZ АБВЯ Ё Ђ Ў Ї Є І Ґ abc ёя 123")), Win("abcz абвя ё ђ ў ї є і ґ abc ёя 123"));
}

TEST(FindHeaderEnd, CrLfAndBareLf) {
  // The result is the offset just past the blank line, where the body starts: 16 bytes of request
  // line, 9 of Host and 2 for the empty line make 27.
  EXPECT_EQ(FindHeaderEnd("GET / HTTP/1.1\r\nHost: a\r\n\r\nBODY"), 27u);
  EXPECT_EQ(FindHeaderEnd("GET / HTTP/1.0\n\n"), 16u);
  EXPECT_EQ(FindHeaderEnd("GET / HTTP/1.0\n\r\n"), 17u);
  // A finished header line without the blank line after it is not yet the end.
  EXPECT_FALSE(FindHeaderEnd("GET / HTTP/1.1\r\nHost: a\r\n"));
  EXPECT_FALSE(FindHeaderEnd(""));
}

TEST(ReplyHeader, LinesInOrder) {
  EXPECT_EQ(ReplyHeaderText(ReplyHeaderLines("HTTP/1.0", 404, "image/gif"), kNotFoundBody.size()),
            "HTTP/1.0 404 Reply from server\r\nServer: ORB Server /1.0\r\nContent-type: image/gif\r\n"
            "Accept-ranges: none\r\nContent-length: 63\r\n\r\n");
  // Ties the literal 63 in the expected text above to the real body, so changing the body means
  // updating both.
  EXPECT_EQ(kNotFoundBody.size(), 63u);
}

}  // namespace
}  // namespace kvizor::server
