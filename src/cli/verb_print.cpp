#include <cstdio>
#include <string>

#include "console.h"
#include "document/fonts.h"
#include "document/summary_text.h"
#include "verbs.h"

#ifdef KVIZOR_PRINT
#include <QGuiApplication>

#include "qtgui/print_painter.h"
#endif

namespace kvizor::cli {
namespace {

constexpr const char* kPrintUsage = "print PROJECT.qtx --out FILE.pdf [--key]";

struct PrintArgs {
  std::string project;
  std::string out;
  bool key = false;
};

bool Parse(const Args& args, PrintArgs& o) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--out") {
      if (++i >= args.size() || args[i].empty()) return false;
      o.out = args[i];
    } else if (a == "--key") {
      o.key = true;
    } else if (!a.empty() && a[0] == '-') {
      return false;
    } else if (o.project.empty()) {
      o.project = a;
    } else {
      return false;
    }
  }
  return !o.project.empty() && !o.out.empty();
}

}  // namespace

int RunPrint(const Args& args) {
  PrintArgs o;
  if (!Parse(args, o)) return Usage(kPrintUsage);
#ifndef KVIZOR_PRINT
  std::fputs("kvizor-cli: this build has no Qt and cannot print\n", stderr);
  return kExitFailure;
#else
  const FontCatalog& fonts = SystemFontCatalog();
  TestDocument doc;
  StderrReporter reporter;
  if (!LoadProjectFile(o.project, doc, fonts, reporter).ok()) return kExitDamaged;

  // The fonts and the PDF writer need a GUI application but no screen: the tool runs on servers and
  // in scripts where there is no display, or one that belongs to someone else.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt's notes about the session it runs in (no runtime folder, no display) mean nothing to whoever runs
  // the tool; only its critical messages are worth a line on stderr.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "kvizor-cli: %s\n", qPrintable(message));
  });
  static int argc = 1;
  static char name[] = "kvizor-cli";
  static char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);

  if (Status failed = printing::WriteTestPdf(doc, fonts, o.key, o.out)) {
    std::fprintf(stderr, "kvizor-cli: %s\n", failed->Describe().c_str());
    return kExitFailure;
  }
  return kExitOk;
#endif
}

}  // namespace kvizor::cli
