// libFuzzer target for the class report of a results journal, which may come from anyone: whatever the
// file holds, the report neither crashes nor lets a text of the file become markup, and its figures
// stay within what a journal can say.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "report/class_report.h"
#include "report/report_html.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  for (const std::string page : {std::string(), std::string("Test.htm")}) {
    auto made = kvizor::report::BuildClassReport(input, page);
    if (!made) continue;
    const kvizor::report::ClassReport& r = made.value();
    if (r.meanPercent < 0 || r.meanPercent > 100 || r.medianPercent < 0 || r.medianPercent > 100) std::abort();
    for (const auto& q : r.questions)
      if (q.wrong > q.answered || q.rightPercent < 0 || q.rightPercent > 100) std::abort();
    const std::string html = kvizor::report::ReportHtml(r, "results.csv");
    // The page's own markup has no script and no element of its own name inside a cell of names.
    if (html.find("<script") != std::string::npos || html.find("<img") != std::string::npos) std::abort();
  }
  return 0;
}
