/*
 * Builds the default parts of a test and carries out the edits that change its question list, line
 * formats and answer kinds. The operations work on a TestDocument passed by the caller and rely on
 * VoprTek pointing at an existing slot, because Current() indexes the list without a check. A
 * question starts as a pending slot and counts only once CommitCurrentQuestion raises VoprMax to
 * it. ResetDocument reuses the same deletion and default builders to get back to one pending
 * question.
 */
#include "document/model.h"

#include <algorithm>

#include "document/cp1251.h"
#include "document/text_util.h"

namespace kvizor {

LineFormat DefaultLineFormat(ScriptFontMode mode) {
  LineFormat f;
  f.Shrift = mode == ScriptFontMode::Kazakh ? 3 : 0;
  return f;
}

// Zagolovok and ZagolovokIndexFile are left empty.
KeyPhrases DefaultKeyPhrases() {
  KeyPhrases k;
  k.ZagolovokTime = Win("Время");
  k.ZagolovokError = Win("Ошибок");
  k.ZagolovokTrue = Win("Правильных ответов");
  return k;
}

GradeScale DefaultGradeScale() {
  GradeScale g;
  g.Texts = {Win("Попробуйте ещё..."), Win("Неудовлетворительно."), Win("Удовлетворительно."),
             Win("Хорошо."), Win("Отлично.")};
  return g;
}

Question NewQuestion(ScriptFontMode mode) {
  Question q;
  for (TestLine& line : q.Lines) line.Format = DefaultLineFormat(mode);
  return q;
}

TestDocument::TestDocument() : Phrases(DefaultKeyPhrases()), Grades(DefaultGradeScale()) {
  Questions.push_back(NewQuestion(ScriptFont));
}

void ScriptTexts::Clear() {
  SummaryText.clear();
  PageScript.clear();
  PackedCode.clear();
  FourthText.clear();
}

void AppendQuestion(TestDocument& doc) {
  // The navigator stops at the limit; refusing here too keeps the invariant whatever the caller does.
  if (doc.SlotCount() >= kMaxQuestions) return;
  doc.Questions.push_back(NewQuestion(doc.ScriptFont));
}

// Removes the last counted question while an earlier one is current, otherwise the current slot,
// and then steps back. With VoprMax 5 and VoprTek 2, slot 4 goes and VoprMax becomes 4. With both
// at 5, slot 4 goes and both become 4. With VoprTek 6 on a pending question, slot 5 goes and
// VoprMax stays 5.
void DeleteLastQuestion(TestDocument& doc) {
  if (doc.VoprMax <= 1 && doc.VoprTek <= 1) return;
  std::size_t removeAt;
  if (doc.VoprTek < doc.VoprMax) {
    removeAt = static_cast<std::size_t>(doc.VoprMax - 1);
    doc.VoprMax -= 1;
  } else {
    if (doc.VoprMax == doc.VoprTek) doc.VoprMax -= 1;
    removeAt = static_cast<std::size_t>(doc.VoprTek - 1);
    doc.VoprTek -= 1;
  }
  if (removeAt < doc.Questions.size()) doc.Questions.erase(doc.Questions.begin() + static_cast<long>(removeAt));
  // Current() needs at least one slot to refer to.
  if (doc.Questions.empty()) doc.Questions.push_back(NewQuestion(doc.ScriptFont));
}

void CommitCurrentQuestion(TestDocument& doc) {
  if (doc.VoprTek > doc.VoprMax) doc.VoprMax = doc.VoprTek;
}

void CopyFormatFromFirst(TestDocument& doc) {
  if (doc.VoprTek == 1) return;
  const Question& first = doc.Questions.front();
  Question& current = doc.Current();
  for (int k = 0; k < kLinesPerQuestion; ++k) current.Lines[k].Format = first.Lines[k].Format;
}

// Choosing a kind overwrites the stored answer with that kind's blank value; None leaves it alone.
void SetQuestionKind(TestDocument& doc, QuestionKind kind) {
  std::string& value = doc.Current().VoprNomPravOtv;
  switch (kind) {
    case QuestionKind::SingleChoice: value = "0"; break;
    case QuestionKind::MultipleChoice: value = "00000"; break;
    case QuestionKind::TypedAnswer: value = Win("строка"); break;
    case QuestionKind::None: break;
  }
}

// The kind is read back from the length of the answer value. The typed-answer word has six
// letters, one byte each in Windows-1251, so it cannot be mistaken for the five-character multiple
// choice.
QuestionKind KindOf(const std::string& v) {
  if (v.size() == 1) return QuestionKind::SingleChoice;
  if (v.size() == 5) return QuestionKind::MultipleChoice;
  static const std::string typed = Win("строка");
  if (v == typed) return QuestionKind::TypedAnswer;
  return QuestionKind::None;
}

namespace {
// The pointer leads into the question list, so use it before anything adds or removes questions.
LineFormat* SelectedFormat(TestDocument& doc) {
  if (doc.SelectedLine < 0 || doc.SelectedLine >= kLinesPerQuestion) return nullptr;
  return &doc.Current().Lines[static_cast<std::size_t>(doc.SelectedLine)].Format;
}
}  // namespace

void SetLineFormatValue(TestDocument& doc, LineFormatField field, int value) {
  LineFormat* f = SelectedFormat(doc);
  if (!f) return;
  switch (field) {
    case LineFormatField::Shrift: f->Shrift = value; break;
    case LineFormatField::Nachert: f->Nachert = value; break;
    case LineFormatField::Vyravniv: f->Vyravniv = value; break;
    case LineFormatField::ColorShrift: f->ColorShrift = value; break;
    case LineFormatField::Razmer: f->Razmer = std::to_string(value); break;
  }
}

void SetLineFormatValue(TestDocument& doc, LineFormatField field, const std::string& razmer) {
  if (field != LineFormatField::Razmer) {
    // A text that is no whole number (one read from a file, say) stores nothing rather than throwing.
    if (auto number = ParseWholeNumber(razmer)) SetLineFormatValue(doc, field, *number);
    return;
  }
  if (LineFormat* f = SelectedFormat(doc)) f->Razmer = razmer;
}

void ResetDocument(TestDocument& doc, ScriptTexts* texts, ResetListener* listener) {
  const int count = doc.VoprMax;
  // The count is taken beforehand because each deletion lowers VoprMax.
  for (int i = 0; i < count; ++i) DeleteLastQuestion(doc);
  // Deleting stops at one slot; a document whose current question was ahead still holds one extra.
  doc.Questions.resize(1);
  doc.VoprTek = 1;
  // One slot with VoprMax 0 is what makes that slot the pending question.
  doc.VoprMax = 0;
  if (texts) texts->Clear();
  // The flags are cleared one by one so that Output.System keeps its value.
  doc.Output.CBError = doc.Output.CBNoRnd = doc.Output.CBIndicator = doc.Output.CBWordWrap = false;
  doc.Questions.front() = NewQuestion(doc.ScriptFont);
  doc.Phrases = DefaultKeyPhrases();
  doc.Grades = DefaultGradeScale();
  doc.Background = PageBackground{};
  doc.LoadedFromFile = false;
  if (listener) listener->OnDocumentReset(doc);
}

std::string PictureNameOf(int line, int questionIndex, int slotIndex) {
  return "I_" + std::to_string(line) + "_" + std::to_string(questionIndex) + "_" +
         std::to_string(2 * slotIndex);
}

// A slot stands before its character, so the closing space gives a picture a place after the last
// visible one: "ab" becomes "ab " with three slots. Empty text keeps no slots.
void NormalizeLine(TestLine& line) {
  line.Pictures.resize(line.Text.size());
  if (!line.Text.empty() && line.Text.back() != ' ') {
    line.Text.push_back(' ');
    line.Pictures.push_back(PictureSlot{});
  }
}

namespace {
// The position in this table is the colour index that documents store, so the order must not
// change.
constexpr PaletteColour kPalette[kPaletteSize] = {
    {"Black", 0, 0, 0},       {"Maroon", 128, 0, 0},   {"Green", 0, 128, 0},
    {"Olive", 128, 128, 0},   {"Navy", 0, 0, 128},     {"Purple", 128, 0, 128},
    {"Teal", 0, 128, 128},    {"Silver", 192, 192, 192}, {"Gray", 128, 128, 128},
    {"Red", 255, 0, 0},       {"Lime", 0, 255, 0},     {"Yellow", 255, 255, 0},
    {"Blue", 0, 0, 255},      {"Fuchsia", 255, 0, 255}, {"Aqua", 0, 255, 255},
    {"White", 255, 255, 255},
};
const std::string kSizes[7] = {"7", "10", "12", "14", "18", "24", "36"};
}  // namespace

const PaletteColour& Palette16(int index) {
  // An index a file may hold but the grid does not offer is black, the colour of the grid's first cell.
  if (index < 0 || index >= kPaletteSize) return kPalette[0];
  return kPalette[index];
}

// The text must match exactly: "14" gives 4, while "014" gives 0.
int SizeStep(const std::string& razmer) {
  for (int i = 0; i < 7; ++i)
    if (kSizes[i] == razmer) return i + 1;
  return 0;
}

const std::string& RazmerOfStep(int step) {
  // Static because the function returns a reference, which must outlive the call.
  static const std::string none;
  return step >= 1 && step <= 7 ? kSizes[step - 1] : none;
}

}  // namespace kvizor
