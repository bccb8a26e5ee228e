/*
 * Moves questions between question files and project files. An import reads and parses its whole
 * input and checks the output name before it writes to disk; it then opens a project through
 * ProjectController, appends the questions to the shared TestDocument and saves under the --out
 * name. A new project takes the same path, starting from an empty file that is removed again if a
 * later step fails. An export loads a project into a TestDocument of its own and writes it either
 * as a SCORM package or as question text.
 */
#include <cstdio>
#include <string>

#include "authoring/file_commands.h"
#include "console.h"
#include "document/cp1251.h"
#include "document/file_io.h"
#include "document/fonts.h"
#include "document/packed_code.h"
#include "generator/generation.h"
#include "interchange/question_formats.h"
#include "interchange/question_import.h"
#include "document/save_journal.h"
#include "interchange/scorm_package.h"
#include "verbs.h"

namespace kvizor::cli {
namespace {

using authoring::CommandOutcome;
using authoring::HeadlessWindows;
using authoring::ProjectController;

constexpr const char* kImportUsage =
    "import FILE [--format gift|aiken|moodle-xml] [--into PROJECT.qtx] --out PROJECT.qtx";
constexpr const char* kExportUsage =
    "export PROJECT.qtx --format gift|moodle-xml|scorm12 --out FILE [--system unicode|ascii|vbscript-ie5|vbscript-ie3] "
    "[--errors] [--sequential] [--indicator] [--wordwrap] [--kazakh]";

// A question file larger than this is no teacher's question bank; refusing it keeps memory bounded.
constexpr std::size_t kMaxImportBytes = std::size_t(256) << 20;

std::string AbsolutePath(const std::string& path) {
  return !path.empty() && path[0] == '/' ? path : JoinPath(WorkingFolder(), path);
}

// The project's name is the --out file's name without its extension.
std::string StemOf(const std::string& path) {
  // Cuts at the last dot only: "/w/test.v2.qtx" gives "test.v2". Both "test" and ".qtx" give an
  // empty stem, which RunImport answers as a wrong call.
  std::string name = SplitPath(path).second;
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? std::string() : name.substr(0, dot);
}

}  // namespace

int RunImport(const Args& args) {
  std::string file, into, out, formatName;
  if (!ParseFileAndOptions(args, file, {{"--format", &formatName}, {"--into", &into}, {"--out", &out}}))
    return Usage(kImportUsage);
  if (file.empty() || out.empty()) return Usage(kImportUsage);
  std::optional<interchange::Format> format;
  // The assignment inside the condition is intended: an unknown name is refused before the file is
  // read, and no name leaves format unset for the guess made from the bytes below.
  if (!formatName.empty() && !(format = interchange::FormatFromName(formatName))) return Usage(kImportUsage);

  auto bytes = ReadWholeFile(file, kMaxImportBytes);
  if (!bytes) {
    // The failure is rebuilt so that the message shows the path as typed, with only the reason
    // taken from the read error.
    std::fprintf(stderr, "kvizor-cli: %s\n", Failure{file, bytes.error().reason}.Describe().c_str());
    return kExitDamaged;
  }
  if (!format) format = interchange::GuessFormat(file, bytes.value());
  // Parsing comes before any work on the project, so a bad question file leaves the disk as it
  // was.
  auto parsed = interchange::ParseQuestionFile(bytes.value(), *format);
  if (!parsed) {
    std::fprintf(stderr, "kvizor-cli: %s (%s): %s\n", file.c_str(), interchange::NameOf(*format),
                 parsed.error().reason.c_str());
    return kExitDamaged;
  }

  const std::string outPath = AbsolutePath(out);
  const std::string stem = StemOf(outPath);
  // The conversion is strict: one character outside the code page, or malformed UTF-8, gives no
  // name at all. The result becomes NameProject just before the save.
  const auto name = Utf8ToCp1251(stem);
  if (stem.empty() || !name) {
    std::fputs("kvizor-cli: --out must name a project file NAME.qtx whose name Windows-1251 can hold\n", stderr);
    return kExitUsage;
  }
  // Stays empty without --into, because AbsolutePath would join even an empty path to the working
  // folder, and emptiness is what selects a new project below.
  const std::string intoPath = into.empty() ? std::string() : AbsolutePath(into);
  // A project that is not the one appended to is never written over: that would lose a teacher's test.
  if (outPath != intoPath && FileExists(outPath)) {
    std::fprintf(stderr, "kvizor-cli: %s exists; append to it with --into, or choose another name\n", out.c_str());
    return kExitFailure;
  }

  const FontCatalog& fonts = SystemFontCatalog();
  // The controller works on this same doc, which is also edited directly below. It must therefore
  // outlive the controller, and changes made between opening and saving are part of what is saved.
  TestDocument doc;
  ScriptTexts texts;
  PageGenerationPort port(fonts);
  HeadlessWindows windows([](const std::string& text) { PrintMessage(text); });
  ProjectController controller(doc, texts, fonts, port, windows, WorkingFolder());
  controller.Start();

  // True once this run has itself created outPath. It decides both whether a failure deletes that
  // file and whether the placeholder question is cleared after opening.
  bool stub = false;
  std::string openPath = intoPath;
  if (openPath.empty()) {
    // A new project starts as an empty project file, so that the save below is the program's own save.
    std::vector<std::string> lines;
    // A Status tests true when it carries a failure, so the body of such an if is the error path.
    if (Status failed = WriteSummaryText(TestDocument{}, fonts, SummaryWriteOptions{}, lines)) {
      std::fprintf(stderr, "kvizor-cli: %s\n", failed->Describe().c_str());
      return kExitFailure;
    }
    if (Status s = MakeDirectory(SplitPath(outPath).first)) {
      std::fprintf(stderr, "kvizor-cli: %s\n", s->Describe().c_str());
      return kExitFailure;
    }
    if (Status s = WriteFileAtomically(outPath, PackSummaryText(JoinLines(lines)))) {
      std::fprintf(stderr, "kvizor-cli: %s\n", s->Describe().c_str());
      return kExitFailure;
    }
    // Set only after the write succeeded; from here on every failing return must go through fail,
    // or an empty project would be left under the user's name.
    stub = true;
    openPath = outPath;
  }
  // With --into, stub is false and nothing is deleted, so the teacher's existing project survives
  // a failed import.
  auto fail = [&](int code) {
    if (stub) RemoveFileIfExists(outPath);
    return code;
  };
  // A busy folder says nothing about the file's contents, so it gets the general failure code and
  // not the one for damage.
  if (!controller.OpenProject(openPath))
    return fail(IsFolderBusy(controller.LastOpenFailure().error()) ? kExitFailure : kExitDamaged);
  if (stub) {
    // An empty project file reads back as one empty question; a new test starts with none of its own.
    doc.Questions.assign(1, NewQuestion(doc.ScriptFont));
    doc.VoprMax = 0;
    doc.VoprTek = 1;
  }

  for (const std::string& m : parsed.value().messages) std::fprintf(stderr, "%s\n", m.c_str());
  // The range expression is evaluated once, so the questions are appended exactly once, even when
  // there are no messages to print. Messages from either loop are notes and do not change the exit
  // code.
  for (const std::string& m : interchange::AppendImported(doc, parsed.value().questions))
    std::fprintf(stderr, "%s\n", m.c_str());

  // Applies when --into and --out lie in different folders, as with /a/t.qtx and /b/t.qtx. The
  // move comes before the save, which takes no path of its own.
  if (SplitPath(outPath).first != doc.ProjectFolder) {
    if (Status failed = controller.MoveProjectTo(SplitPath(outPath).first)) {
      std::fprintf(stderr, "kvizor-cli: %s\n", failed->Describe().c_str());
      return fail(kExitFailure);
    }
  }
  // Set after the project is opened, so that the name from --out is the one saved under, even when
  // --into named another.
  doc.NameProject = *name;
  if (controller.SaveUnderProjectName() != CommandOutcome::Done) return fail(kExitFailure);
  // VoprMax counts the whole project, so after --into it covers the questions that were already
  // there too.
  std::fprintf(stderr, "kvizor-cli: %d questions in %s\n", doc.VoprMax, out.c_str());
  return kExitOk;
}

int RunExport(const Args& args) {
  std::string project, out, formatName;
  PageOptions page;
  bool pageOptionGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Page options are tried first, and i goes by reference so that an option's value is consumed
    // with it and not taken for the project path.
    if (const OptionTaken taken = TakePageOption(args, i, page); taken != OptionTaken::No) {
      if (taken == OptionTaken::Bad) return Usage(kExportUsage);
      pageOptionGiven = true;
    } else if (a == "--format" || a == "--out") {
      if (++i >= args.size() || args[i].empty()) return Usage(kExportUsage);
      (a == "--format" ? formatName : out) = args[i];
    } else if (!a.empty() && a[0] == '-') {
      return Usage(kExportUsage);
    } else if (project.empty()) {
      project = a;
    } else {
      return Usage(kExportUsage);
    }
  }
  const bool scorm = formatName == "scorm12";
  const auto format = interchange::FormatFromName(formatName);
  // scorm12 is handled apart from the question formats. Any other name must be known and have a
  // writer, since some formats can only be read; past this check, format holds a value whenever
  // scorm is false.
  if (project.empty() || out.empty() || (!scorm && (!format || !interchange::FormatEntry(*format).write)))
    return Usage(kExportUsage);
  // Question files carry no page, so page options there are a mistake worth telling.
  if (pageOptionGiven && !scorm) return Usage(kExportUsage);

  TestDocument doc;
  // The script font decides the default font of lines the loader creates, so it is set before the load.
  doc.ScriptFont = page.kazakh ? ScriptFontMode::Kazakh : ScriptFontMode::Russian;
  StderrReporter reporter;
  if (!LoadProjectFile(project, doc, SystemFontCatalog(), reporter).ok()) return kExitDamaged;
  if (scorm) {
    // Applied after the load, so the command line has the last word on these options.
    ApplyPageOptions(page, doc);
    if (Status s = interchange::WriteScormPackage(doc, SystemFontCatalog(), out)) {
      std::fprintf(stderr, "kvizor-cli: %s\n", s->Describe().c_str());
      return kExitFailure;
    }
    return kExitOk;
  }
  // The whole text is built in memory first, so a failed conversion leaves an existing output file
  // alone.
  auto text = interchange::ExportQuestions(doc, *format);
  if (!text) {
    std::fprintf(stderr, "kvizor-cli: %s\n", text.error().Describe().c_str());
    return kExitFailure;
  }
  if (Status s = WriteFileAtomically(out, text.value())) {
    std::fprintf(stderr, "kvizor-cli: %s\n", s->Describe().c_str());
    return kExitFailure;
  }
  return kExitOk;
}

}  // namespace kvizor::cli
