#include <cstdio>

#include "console.h"
#include "document/fonts.h"
#include "document/summary_text.h"
#include "document/save_journal.h"
#include "verbs.h"

namespace kvizor::cli {

int RunSummary(const Args& args) {
  if (args.size() != 1) return Usage("summary PROJECT.qtx");
  TestDocument doc;
  StderrReporter reporter;
  // Another program's save that never let go is no damage: the file is left alone and may be tried again.
  if (Status failed = LoadProjectFile(args[0], doc, SystemFontCatalog(), reporter))
    return IsFolderBusy(*failed) ? kExitFailure : kExitDamaged;
  std::vector<std::string> lines;
  SummaryWriteOptions options;  // no folder: the pictures on disk are left alone
  if (Status failed = WriteSummaryText(doc, SystemFontCatalog(), options, lines)) {
    std::fprintf(stderr, "kvizor-cli: %s\n", failed->Describe().c_str());
    return kExitFailure;
  }
  if (!WriteBytes(stdout, JoinLines(lines))) {
    std::perror("kvizor-cli: stdout");
    return kExitFailure;
  }
  return kExitOk;
}

}  // namespace kvizor::cli
