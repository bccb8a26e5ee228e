/*
 * Turns a journal of test results into an HTML report for one page. RunReport computes the report
 * from the journal, writes the HTML, and only then tells on stderr what it found; those notes
 * leave the exit code at success.
 */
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
  // Checked before anything is written, since the journal is the only input and replacing it would
  // lose the results.
  if (report::WouldReplaceJournal(out, journal)) {
    std::fprintf(stderr, "kvizor-cli: the report would be written over its journal %s\n", journal.c_str());
    return Usage(kReportUsage);
  }

  // page is empty without --page; the page actually reported on comes back in r.page.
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
    std::fprintf(stderr, "kvizor-cli: no results yet in %s; %s says so\n", journal.c_str(), out.c_str());
  } else {
    std::fprintf(stderr, "kvizor-cli: %zu results of %s in %s\n", r.results.size(), r.page.c_str(), out.c_str());
  }
  // otherPages separates a journal that has results, but none of the requested page, from one with
  // no results at all.
  if (!page.empty() && r.results.empty() && !r.otherPages.empty())
    std::fprintf(stderr, "kvizor-cli: the journal holds no results of %s\n", page.c_str());
  if (r.damagedLines) std::fprintf(stderr, "kvizor-cli: %zu damaged lines of the journal skipped\n", r.damagedLines);
  return kExitOk;
}

}  // namespace kvizor::cli
