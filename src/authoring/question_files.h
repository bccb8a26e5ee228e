#pragma once
// "Импорт…" and "Экспорт…": questions from a teacher's GIFT, Aiken or Moodle XML file appended to the open
// test as one undoable step, and the test's questions written out for a learning platform.

#include <functional>
#include <string>
#include <vector>

#include "authoring/command_history.h"
#include "document/model.h"
#include "document/result.h"

namespace kvizor::authoring {

// Windows-1251 dialog filters in the "caption|patterns|caption|patterns" form of the other dialogs.
const std::string& ImportDialogFilter();
const std::string& ExportDialogFilter();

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

// Writes the committed questions to `pathUtf8` in the format its extension names (GIFT when none does).
Status ExportQuestionFile(const TestDocument& doc, const std::string& pathUtf8);

// The summary the program shows after an import (UTF-8: it quotes the file and may name characters the
// tests cannot hold).
std::string ImportSummary(const ImportReport& report);

}  // namespace kvizor::authoring
