// Any bytes given to the reader end as questions or as a failure with a line number, never as a crash,
// and whatever it accepts the test takes without breaking its one-slot-per-character rule.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "interchange/question_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto parsed = kvizor::interchange::ParseAiken(bytes);
  if (!parsed.ok()) return 0;
  kvizor::TestDocument doc;
  kvizor::interchange::AppendImported(doc, parsed.value().questions);
  for (const kvizor::Question& q : doc.Questions)
    for (const kvizor::TestLine& line : q.Lines)
      if (line.Pictures.size() != line.Text.size()) std::abort();
  return 0;
}
