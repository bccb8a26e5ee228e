/*
 * Runs the generate verb: the arguments are parsed into GenerateOptions, the project is opened
 * through the same ProjectController the authoring code offers, and it is saved again under its
 * project name, which writes the pages. The order in RunGenerate matters: script font, open, page
 * options, optional move to another folder, web server setting, save. TakePageOption and
 * ApplyPageOptions stand outside the unnamed namespace so that other verbs can share the page
 * options.
 */
#include <cstdio>
#include <string>

#include "authoring/file_commands.h"
#include "browser/web_server_pages.h"
#include "console.h"
#include "document/fonts.h"
#include "generator/generation.h"
#include "document/save_journal.h"
#include "verbs.h"

namespace kvizor::cli {
namespace {

using authoring::HeadlessWindows;
using authoring::CommandOutcome;
using authoring::ProjectController;

// The verb table in main.cpp holds the same synopsis as a separate string; change both together.
constexpr const char* kGenerateUsage =
    "generate PROJECT.qtx [--system unicode|ascii|vbscript-ie5|vbscript-ie3] [--errors] [--sequential] "
    "[--indicator] [--wordwrap] [--kazakh] [--for-web-server [--journal-url URL]] [--out DIR]";

struct GenerateOptions {
  std::string project;
  std::string outDir;
  PageOptions page;
  bool forWebServer = false;
  // Empty means that no URL was given; Parse never stores an empty one, because IsJournalUrl
  // refuses it.
  std::string journalUrl;
};

// An unknown name returns false and leaves `system` as it was.
bool ParseSystem(const std::string& name, PageSystem& system) {
  if (name == "unicode") system = PageSystem::RBSystem4;
  else if (name == "ascii") system = PageSystem::RBSystem3;
  else if (name == "vbscript-ie5") system = PageSystem::RBSystem1;
  else if (name == "vbscript-ie3") system = PageSystem::RBSystem2;
  else return false;
  return true;
}

bool Parse(const Args& args, GenerateOptions& o) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Page options are tried first. Yes means the option is consumed and `i` stands on its last
    // argument, so the loop's own increment moves on; No leaves `i` alone for the branches below.
    if (const OptionTaken taken = TakePageOption(args, i, o.page); taken != OptionTaken::No) {
      if (taken == OptionTaken::Bad) return false;
    } else if (a == "--out") {
      if (++i >= args.size() || args[i].empty()) return false;
      o.outDir = args[i];
    } else if (a == "--for-web-server") {
      o.forWebServer = true;
    } else if (a == "--journal-url") {
      if (++i >= args.size() || !browser::IsJournalUrl(args[i])) return false;
      o.journalUrl = args[i];
    } else if (!a.empty() && a[0] == '-') {
      return false;
    } else if (o.project.empty()) {
      o.project = a;
    } else {
      return false;
    }
  }
  // Checked after the loop so that --journal-url may come before --for-web-server; without that
  // switch the URL is refused rather than ignored.
  return !o.project.empty() && (o.forWebServer || o.journalUrl.empty());
}

}  // namespace

// The caller guarantees that `i` is inside `args`. Only --system moves it, onto the value: with
// "--system ascii" at 1 and 2, `i` ends at 2.
OptionTaken TakePageOption(const Args& args, std::size_t& i, PageOptions& o) {
  const std::string& a = args[i];
  if (a == "--system") return ++i < args.size() && ParseSystem(args[i], o.system) ? OptionTaken::Yes : OptionTaken::Bad;
  bool* flag = a == "--errors"       ? &o.errors
               : a == "--sequential" ? &o.sequential
               : a == "--indicator"  ? &o.indicator
               : a == "--wordwrap"   ? &o.wordwrap
               : a == "--kazakh"     ? &o.kazakh
                                     : nullptr;
  if (!flag) return OptionTaken::No;
  *flag = true;
  return OptionTaken::Yes;
}

// The kazakh flag is left out here: it selects the script font, which has to be set before the
// project is loaded, while these fields are set after it.
void ApplyPageOptions(const PageOptions& o, TestDocument& doc) {
  doc.Output.System = o.system;
  doc.Output.CBError = o.errors;
  doc.Output.CBNoRnd = o.sequential;
  doc.Output.CBIndicator = o.indicator;
  doc.Output.CBWordWrap = o.wordwrap;
}

int RunGenerate(const Args& args) {
  GenerateOptions o;
  if (!Parse(args, o)) return Usage(kGenerateUsage);

  const FontCatalog& fonts = SystemFontCatalog();
  TestDocument doc;
  ScriptTexts texts;
  PageGenerationPort port(fonts);
  // Nothing here shows the page's text: it goes straight to its file.
  port.StreamPagesOnSave(true);
  HeadlessWindows windows([](const std::string& text) { PrintMessage(text); });
  // The controller is declared after the objects it is given, so it is destroyed before them.
  ProjectController controller(doc, texts, fonts, port, windows, WorkingFolder());
  controller.Start();

  // The script font decides the default font of lines the loader creates, so it is set before the load.
  doc.ScriptFont = o.page.kazakh ? ScriptFontMode::Kazakh : ScriptFontMode::Russian;
  // A busy folder is reported as a plain failure, so a script can tell it from a project that
  // could not be read.
  if (!controller.OpenProject(o.project))
    return IsFolderBusy(controller.LastOpenFailure().error()) ? kExitFailure : kExitDamaged;

  // Opening resets the page options; the command line sets them for this save.
  ApplyPageOptions(o.page, doc);

  if (!o.outDir.empty()) {
    // A Status tests true when it holds an error, so this branch is the failure path.
    if (Status failed = controller.MoveProjectTo(o.outDir)) {
      std::fprintf(stderr, "kvizor-cli: %s\n", failed->Describe().c_str());
      return kExitFailure;
    }
  }
  // The page and the project file are named after the project; a file name without a "." gives none, and
  // there is no dialog here to ask for one.
  if (doc.NameProject.empty()) {
    std::fputs("kvizor-cli: the project file's name gives no project name (expected NAME.qtx)\n", stderr);
    return kExitFailure;
  }
  // Has to come before the save it applies to. With an empty URL the pages get the layer but no
  // results script.
  if (o.forWebServer) controller.SetWebServerPages(browser::WebServerPageOptions{o.journalUrl});
  return controller.SaveUnderProjectName() == CommandOutcome::Done ? kExitOk : kExitFailure;
}

}  // namespace kvizor::cli
