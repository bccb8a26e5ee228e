// libFuzzer target for what a pupil's browser posts: the head of a result post and its body, through the
// server's intake decision. Whatever arrives, nothing crashes, and what is taken stays within the bounds
// the journal relies on: counts that fit together, a name that is a name, a line that is one line of the
// journal, a retry that is confirmed without a second line.
#include <cstddef>
#include <cstdint>
#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>

#include "document/cp1251.h"
#include "server/result_intake.h"
#include "server/result_post.h"
#include "server/results_journal.h"

using namespace kvizor::server;

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

bool IsUtf8(std::string_view s) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    if (!kvizor::DecodeUtf8(s, pos)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find("\r\n\r\n");
  const std::string_view header = split == std::string_view::npos ? input : input.substr(0, split + 4);
  const std::string_view body = split == std::string_view::npos ? std::string_view() : input.substr(split + 4);

  IsPostRequest(input);
  const PostHead head = ParsePostHead(header);
  if (!head.malformed) Check(head.contentLength <= 999'999'999);
  IsResultTarget(head.target);
  if (head.forwardedFor) {
    const std::string_view last = LastForwardedAddress(*head.forwardedFor);
    Check(last.size() <= head.forwardedFor->size());
    Check(last.find(',') == std::string_view::npos);
  }
  for (int code : {204, 400, 404, 413, 429, 503}) {
    const std::string reply = PostReplyText(head.statusVersion, code);
    Check(reply.find("\r\n\r\n") != std::string::npos);
  }

  // Through a trusted proxy, so that its header decides who sent it.
  ResultIntake intake;
  IntakeRules rules;
  rules.trustedProxies = {*ParseAddressKey("127.0.0.2")};
  const auto now = std::chrono::steady_clock::now();
  const IntakeDecision first = intake.Take(header, body, *ParseAddressKey("127.0.0.2"), rules, "index.htm", now, 1'800'000'000, {});
  Check(first.answer == 0 || first.answer == 204 || first.answer == 400 || first.answer == 429);
  Check((first.answer == 0) == !first.line.empty());
  if (first.answer == 0) {
    Check(ParseAddressKey(first.received.clientAddress).has_value());
    const IntakeDecision again = intake.Take(header, body, *ParseAddressKey("127.0.0.2"), rules, "index.htm", now, 1'800'000'000, {});
    if (!first.received.result.sendId.empty()) Check(again.answer == 204);
  }

  const auto result = ParseResultBody(body);
  Check(result.has_value() == (first.answer != 400));
  if (!result) return 0;
  Check(result->questions >= 1 && result->questions <= 1000);
  Check(result->right >= 0 && result->right <= result->questions);
  Check(result->percent >= 0 && result->percent <= 100);
  Check(!result->pupil.empty() && IsUtf8(result->pupil) && IsUtf8(result->page) && IsUtf8(result->grade));
  Check(result->wrong.size() <= static_cast<std::size_t>(result->questions));
  for (int w : result->wrong) Check(w >= 1 && w <= result->questions);
  Check(result->sendId.size() <= 32);

  // One line of the journal, whatever the texts hold: a line break inside it would split a pupil's row.
  const std::string line = JournalLine(*result, "192.0.2.1", "pc", 1'800'000'000);
  Check(line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0);
  Check(line.find_first_of("\r\n") == line.size() - 2);
  const std::string cell = CsvCell(result->pupil);
  Check(cell[0] != '=' && cell[0] != '+' && cell[0] != '-' && cell[0] != '@');
  return 0;
}
