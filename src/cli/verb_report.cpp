#include <cstdio>
#include <string>

#include "document/file_io.h"
#include "report/class_report.h"
#include "report/report_html.h"
#include "verbs.h"

namespace kvizor::cli {
namespace {

constexpr const char* kReportUsage = "report RESULTS.csv --out REPORT.html [--page NAME]";

}  // namespace

int RunReport(const Args& args) {
  std::string journal, out, page;
  if (!ParseFileAndOptions(args, journal, {{"--out", &out}, {"--page", &page}})) return Usage(kReportUsage);
  if (out.empty()) return Usage(kReportUsage);
  if (report::WouldReplaceJournal(out, journal)) {
    std::fprintf(stderr, "kvizor-cli: the report would be written over its journal %s\n", journal.c_str());
    return Usage(kReportUsage);
  }

  Result<report::ClassReport> made = report::ReportOnJournalFile(journal, page);
  if (!made) {
    std::fprintf(stderr, "kvizor-cli: %s\n", made.error().Describe().c_str());
    return kExitDamaged;
  }
  const report::ClassReport& r = made.value();
  if (Status s = WriteFileAtomically(out, report::ReportHtml(r, SplitPath(journal).second))) {
    std::fprintf(stderr, "kvizor-cli: %s\n", s->Describe().c_str());
    return kExitFailure;
  }
  if (r.page.empty()) {
    std::printf("%s: результатов пока нет\n", out.c_str());
  } else {
    std::printf("%s: %s, результатов: %zu\n", out.c_str(), r.page.c_str(), r.results.size());
  }
  if (!page.empty() && r.results.empty() && !r.otherPages.empty())
    std::fprintf(stderr, "kvizor-cli: в журнале нет результатов страницы %s\n", page.c_str());
  if (r.damagedLines) std::fprintf(stderr, "kvizor-cli: повреждённых строк журнала пропущено: %zu\n", r.damagedLines);
  return kExitOk;
}

}  // namespace kvizor::cli
