// libFuzzer target for the request parsers: whatever a client sends, they neither crash nor let a
// name out of the served folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "server/http_request.h"
#include "server/served_file.h"

using namespace kvizor::server;

// Any broken expectation ends in abort, which libFuzzer records as a crash together with the
// input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  if (auto end = FindHeaderEnd(input)) {
    // The bound is tested first, so the read of the last header byte stays inside the input.
    if (*end > size || input[*end - 1] != '\n') std::abort();
  }
  if (DecodePercentEscapes(input).size() > size) std::abort();
  if (LowerCp1251(input).size() != size) std::abort();

  auto request = ParseHTTPHeader(input, "index.htm", "");
  if (!request) return 0;
  // Eight characters hold "http/1.1"; the text is empty when the request has no "http".
  if (request->httpVersionText.size() > 8) std::abort();
  if (!request->httpVersionText.empty() && request->httpVersionText.compare(0, 4, "http") != 0) std::abort();
  if (request->requestedFile.empty()) std::abort();

  // A refused name is a fine outcome; only the segments of an accepted one are checked.
  if (auto segments = SplitServedName(NameToUtf8(request->requestedFile))) {
    if (segments->empty()) std::abort();
    for (const std::string& s : *segments) {
      if (s.empty() || s == "." || s == ".." || s.find_first_of("/\\") != std::string::npos ||
          s.find('\0') != std::string::npos) {
        std::abort();
      }
    }
  }
  // The result is dropped: this only runs the folding over arbitrary bytes.
  FoldCase(request->requestedFile);
  return 0;
}
