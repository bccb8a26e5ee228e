#pragma once
// "Импорт…" and "Экспорт…": questions from a teacher's GIFT, Aiken or Moodle XML file appended to the open
// test as one undoable step, and the test's questions (or the whole test) written out for a learning platform.

#include <functional>
#include <string>
#include <vector>

#include "authoring/command_history.h"
#include "document/fonts.h"
#include "document/model.h"
#include "document/result.h"

namespace kvizor::authoring {

// Windows-1251 dialog filters in the "caption|patterns|caption|patterns" form of the other dialogs.
const std::string& ImportDialogFilter();
// One entry per line of ExportFormats(), in that order.
const std::string& ExportDialogFilter();

// What "Экспорт…" can write: one entry per format, so a new format is one more line of the table. The
// entry chosen in the dialog decides the format and the extension a bare name gets.
struct ExportFormat {
  std::string caption;                  // Windows-1251, the dialog's line without its patterns
  std::vector<std::string> extensions;  // lower case, without the dot; the first is added to a bare name
  Status (*write)(const TestDocument& doc, const FontCatalog& fonts, const std::string& pathUtf8);
};
const std::vector<ExportFormat>& ExportFormats();

struct ExportTarget {
  std::string pathUtf8;
  const ExportFormat* format = nullptr;
};
// The file and format for the name the teacher typed with entry `chosen` of the dialog: a name ending in
// one of the entry's extensions is kept; one ending in another entry's extension is written in that
// entry's format, as the name says; any other name gets the chosen entry's first extension.
ExportTarget ExportTargetFor(const std::string& typedPathUtf8, std::size_t chosen);

struct ImportReport {
  bool done = false;              // false: the file could not be read as questions; `messages` says why
  int added = 0;                  // questions appended
  std::vector<std::string> messages;  // UTF-8: the failure, or what was skipped or cut
};

// Reads the file (format from its name or content), appends its questions and pushes one step onto the
// history whose undo takes exactly them away again. `refresh` runs after the import and after every undo
// and redo of it, so the windows show the test as it now is.
ImportReport ImportQuestionFile(TestDocument& doc, const std::string& pathUtf8, CommandHistory& history,
                                std::function<void()> refresh);

// Writes the committed questions to `pathUtf8` in the format its name says (see ExportTargetFor): Moodle
// XML for a ".xml" name, for a ".zip" name the whole test as a SCORM 1.2 package with the page of the
// document's page system, GIFT otherwise.
Status ExportQuestionFile(const TestDocument& doc, const std::string& pathUtf8,
                          const FontCatalog& fonts = SystemFontCatalog());
Status ExportQuestionFile(const TestDocument& doc, const ExportTarget& target,
                          const FontCatalog& fonts = SystemFontCatalog());
// The status line after an export: the file written and its format (Windows-1251).
std::string ExportSummary(const ExportTarget& target, int questions);

// The summary the program shows after an import (UTF-8: it quotes the file and may name characters the
// tests cannot hold).
std::string ImportSummary(const ImportReport& report);

}  // namespace kvizor::authoring
