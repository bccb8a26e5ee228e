/*
 * Appends the questions of a file to the open test as one undoable step, and writes the test out
 * in a format picked by file name. An import reads the bytes, guesses the format, parses and
 * appends; snapshots of the questions and counters from both sides of the append make up the undo
 * command. An export turns the typed name into a path and a pointer into a static format table,
 * then calls that entry's write function. The export dialog's filter is built from the same table,
 * so the position chosen there is an index into it.
 */
#include "authoring/question_files.h"

#include <filesystem>

#include "document/cp1251.h"
#include "document/file_io.h"
#include "document/text_util.h"
#include "interchange/question_formats.h"
#include "interchange/question_import.h"
#include "interchange/scorm_package.h"

namespace kvizor::authoring {
namespace {

// A question bank far larger than any teacher's is refused before it is read into memory.
constexpr std::size_t kMaxQuestionFileBytes = std::size_t(256) << 20;

// The path must already be in lower case. The dot is part of the comparison, so "mygift" does not
// pass for a ".gift" file.
bool HasExtension(const std::string& lowerPath, const ExportFormat& format) {
  for (const std::string& e : format.extensions)
    if (lowerPath.ends_with("." + e)) return true;
  return false;
}

// The test's questions before and after the import: undo and redo swap them whole, so the step takes back
// exactly what it brought, the empty pending question it replaced included.
class ImportQuestionsCommand : public UndoCommand {
 public:
  struct State {
    std::vector<Question> questions;
    int voprMax = 0;
    int voprTek = 1;
  };
  // Must be built after the append: `after_` is captured from the document here, while `before`
  // has to be captured by the caller beforehand.
  ImportQuestionsCommand(TestDocument& doc, State before, std::function<void()> refresh)
      : doc_(doc), before_(std::move(before)), after_(Capture(doc)), refresh_(std::move(refresh)) {}

  static State Capture(const TestDocument& doc) { return {doc.Questions, doc.VoprMax, doc.VoprTek}; }

  void Undo() override { Restore(before_); }
  void Redo() override { Restore(after_); }
  std::string Caption() const override { return Win("Импорт вопросов"); }

 private:
  // Copies the snapshot instead of moving it, because undo and redo may come back to the same
  // state many times.
  void Restore(const State& s) {
    doc_.Questions = s.questions;
    doc_.VoprMax = s.voprMax;
    doc_.VoprTek = s.voprTek;
    if (refresh_) refresh_();
  }
  // Held by reference, so the document must outlive the history that owns this command.
  TestDocument& doc_;
  State before_, after_;
  std::function<void()> refresh_;
};

}  // namespace

const std::string& ImportDialogFilter() {
  static const std::string filter = [] {
    std::string titles, shown, patterns;
    for (const interchange::QuestionFormat& f : interchange::QuestionFormats()) {
      // A format without a parser cannot be imported and stays out of the dialog.
      if (!f.parse) continue;
      const bool first = titles.empty();
      titles += (first ? "" : ", ") + std::string(f.title);
      shown += (first ? "*" : ",*") + std::string(f.extension);
      patterns += (first ? "*" : "; *") + std::string(f.extension);
    }
    // The same extensions are listed twice: separated by commas inside the caption's brackets for
    // the teacher, and by semicolons in the pattern part for the dialog.
    return Win("Вопросы " + titles + " (" + shown + ")|" + patterns + "|Все файлы (*.*)|*");
  }();
  return filter;
}

// The question formats are a text written whole, by the writer of their entry in the format table; the
// package is a zip its writer makes itself.
template <interchange::Format F>
Status WriteQuestions(const TestDocument& doc, const FontCatalog&, const std::string& pathUtf8) {
  auto text = interchange::ExportQuestions(doc, F);
  // A failed conversion returns here, before the target file is touched.
  if (!text) return text.error();
  return WriteFileAtomically(pathUtf8, text.value());
}

// The dialog's entries name the formats as a teacher knows them; a .txt name is GIFT's too.
const std::vector<ExportFormat>& ExportFormats() {
  // Built once and never changed afterwards, so the pointers to its entries kept in ExportTarget
  // stay valid.
  static const std::vector<ExportFormat> formats = {
      {Win("Файлы GIFT"), {"gift", "txt"}, &WriteQuestions<interchange::Format::Gift>},
      {Win("Moodle XML"), {"xml"}, &WriteQuestions<interchange::Format::MoodleXml>},
      {Win("Пакет SCORM 1.2"), {"zip"}, &interchange::WriteScormPackage},
  };
  return formats;
}

const std::string& ExportDialogFilter() {
  static const std::string filter = [] {
    std::string text;
    for (const ExportFormat& f : ExportFormats()) {
      std::string patterns;
      // For {"gift", "txt"} this gives "*.gift; *.txt".
      for (const std::string& e : f.extensions) patterns += (patterns.empty() ? "*." : "; *.") + e;
      text += (text.empty() ? "" : "|") + f.caption + "|" + patterns;
    }
    return text;
  }();
  return filter;
}

ExportTarget ExportTargetFor(const std::string& typedPathUtf8, std::size_t chosen) {
  const auto& formats = ExportFormats();
  // An index past the end of the table falls back to the first entry.
  const ExportFormat& picked = formats[chosen < formats.size() ? chosen : 0];
  const std::string lower = LowerAscii(typedPathUtf8);
  // The chosen entry is tried first, so it would win if two entries shared an extension. With
  // entry 0 chosen, "Bank.XML" keeps its name and is written as Moodle XML, while "bank.v2"
  // matches nothing and becomes "bank.v2.gift".
  if (HasExtension(lower, picked)) return {typedPathUtf8, &picked};
  for (const ExportFormat& other : formats)
    if (HasExtension(lower, other)) return {typedPathUtf8, &other};
  return {typedPathUtf8 + "." + picked.extensions.front(), &picked};
}

ImportReport ImportQuestionFile(TestDocument& doc, const std::string& pathUtf8, CommandHistory& history,
                                std::function<void()> refresh) {
  ImportReport report;
  auto bytes = ReadWholeFile(pathUtf8, kMaxQuestionFileBytes);
  if (!bytes) {
    report.messages.push_back("Извините, файл вопросов не читается: " + bytes.error().Describe());
    return report;
  }
  const auto format = interchange::GuessFormat(pathUtf8, bytes.value());
  auto parsed = interchange::ParseQuestionFile(bytes.value(), format);
  if (!parsed) {
    report.messages.push_back(std::string("Извините, файл вопросов не читается (") + interchange::NameOf(format) +
                              "): " + parsed.error().reason);
    return report;
  }
  report.done = true;
  report.messages = parsed.value().messages;
  const int before = doc.VoprMax;
  // Has to come before AppendImported, or undo would restore the test with the imported questions
  // still in it.
  auto state = ImportQuestionsCommand::Capture(doc);
  for (std::string& m : interchange::AppendImported(doc, parsed.value().questions)) report.messages.push_back(std::move(m));
  // Counted from the document, not from the parsed list, so that questions left out while
  // appending are not reported as added.
  report.added = doc.VoprMax - before;
  // An import that brought nothing leaves no empty step in the history.
  if (report.added > 0) {
    // Sealed before and after, so that the import stays a step of its own beside the edits around
    // it.
    history.Seal();
    history.Push(std::make_unique<ImportQuestionsCommand>(doc, std::move(state), refresh));
    history.Seal();
  }
  if (refresh) refresh();
  return report;
}

Status ExportQuestionFile(const TestDocument& doc, const std::string& pathUtf8, const FontCatalog& fonts) {
  // A name of no listed kind is written as the dialog's first entry, without renaming the file.
  ExportTarget target = ExportTargetFor(pathUtf8, 0);
  // ExportTargetFor may have added an extension; the caller's path is put back and just the format
  // is kept.
  target.pathUtf8 = pathUtf8;
  return ExportQuestionFile(doc, target, fonts);
}

Status ExportQuestionFile(const TestDocument& doc, const ExportTarget& target, const FontCatalog& fonts) {
  return target.format->write(doc, fonts, target.pathUtf8);
}

std::string ExportSummary(const ExportTarget& target, int questions) {
  const std::string name = std::filesystem::path(target.pathUtf8).filename().string();
  return Win("Выгружено вопросов: ") + std::to_string(questions) + " (" + target.format->caption + Win(") в файл ") +
         Utf8ToCp1251Lossy(name) + ".";
}

std::string ImportSummary(const ImportReport& report) {
  std::string text;
  // A failed import has no count, so its text starts directly with the first message and no line
  // break.
  if (report.done) text = "Добавлено вопросов: " + std::to_string(report.added) + ".";
  for (const std::string& m : report.messages) text += (text.empty() ? "" : "\n") + m;
  return text;
}

}  // namespace kvizor::authoring
