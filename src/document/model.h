#pragma once
// The one test the program holds in memory, and the operations on it that no single window owns.
// All text is Windows-1251 bytes. Question numbers (VoprTek, VoprMax) are 1-based; slot and line
// indexes are 0-based.

#include <array>
#include <string>
#include <vector>

#include "document/picture.h"
#include "document/slot_list.h"

namespace kvizor {

constexpr int kMaxQuestions = 1000;
constexpr int kLinesPerQuestion = 6;  // line 0 the question, 1..5 the answers
constexpr int kMaxAnswerLines = 5;
constexpr int kPaletteSize = 16;

enum class ScriptFontMode { Russian, Kazakh };

struct LineFormat {
  int Shrift = 0;            // font index, see FontCatalog
  int Nachert = 0;           // 0 regular, 1 italic, 2 bold, 3 bold italic
  int Vyravniv = 0;          // 0 left, 1 centre, 2 right
  std::string Razmer = "10";  // "7", "10", "12", "14", "18", "24" or "36"
  int ColorShrift = 0;       // Palette16 index

  friend bool operator==(const LineFormat&, const LineFormat&) = default;
};

LineFormat DefaultLineFormat(ScriptFontMode mode);

struct TestLine {
  std::string Text;
  LineFormat Format;
  SlotList Pictures;  // one per character of Text; slot k stands before character k
};

enum class QuestionKind { None, SingleChoice, MultipleChoice, TypedAnswer };

struct Question {
  std::string VoprNomPravOtv = "0";
  int VoprKolVariant = 0;
  std::array<TestLine, kLinesPerQuestion> Lines;
};

struct KeyPhrases {
  std::string Zagolovok;
  std::string ZagolovokTime;
  std::string ZagolovokError;
  std::string ZagolovokTrue;
  std::string ZagolovokIndexFile;
};
KeyPhrases DefaultKeyPhrases();

struct GradeScale {
  std::array<std::string, 5> Texts;  // lowest grade first
  int P12 = 25;
  int P23 = 45;
  int P34 = 65;
  int P45 = 85;
};
GradeScale DefaultGradeScale();

struct PageBackground {
  bool ColourOn = false;       // "Цвет фона"
  int ColourIndex = 0;
  bool PicturePresent = false; // the picture counts as present even when its file could not be read
  PicturePtr Picture;          // stored as Images/fon.jpg
  bool Bind = false;           // "Привязать"
  bool BindEnabled = false;    // the bind switch can be set only while a picture exists
};

enum class PageSystem {
  RBSystem4,  // "DHTML IE5 JScript unicode"
  RBSystem3,  // "DHTML IE5 JScript ascii"
  RBSystem1,  // "HTML IE5 VBScript ascii"
  RBSystem2,  // "HTML IE3 VBScript ascii"
};

struct OutputOptions {
  PageSystem System = PageSystem::RBSystem4;
  bool CBError = false;
  bool CBNoRnd = false;
  bool CBIndicator = false;
  bool CBWordWrap = false;
};

struct TestDocument {
  std::vector<Question> Questions;  // 1..1000 slots; slot VoprMax, when present, is the pending question
  int VoprMax = 0;
  int VoprTek = 1;
  int SelectedLine = 0;  // -1 none
  KeyPhrases Phrases;
  GradeScale Grades;
  PageBackground Background;
  std::string NameProject;
  bool CBVariant = false;
  std::string ProjectFolder;  // UTF-8 path on disk; empty when there is none
  OutputOptions Output;
  bool CheckBox0 = false;        // "Формат по образцу"
  bool CheckBoxAddVopr = false;  // "Запретить изменение количества вопросов"
  ScriptFontMode ScriptFont = ScriptFontMode::Russian;
  bool LoadedFromFile = false;

  TestDocument();  // a fresh document: one pending question

  Question& Current() { return Questions[static_cast<std::size_t>(VoprTek - 1)]; }
  const Question& Current() const { return Questions[static_cast<std::size_t>(VoprTek - 1)]; }
  int SlotCount() const { return static_cast<int>(Questions.size()); }
  bool HasPendingQuestion() const { return SlotCount() == VoprMax + 1; }
};

// The texts the generation run fills and the script window shows. They are not part of the test;
// they live beside it so that reset, load and generation can empty and refill them in one place.
struct ScriptTexts {
  std::vector<std::string> SummaryText;
  std::vector<std::string> PageScript;
  std::string PackedCode;
  std::vector<std::string> FourthText;

  void Clear();
};

Question NewQuestion(ScriptFontMode mode);
void AppendQuestion(TestDocument& doc);
void DeleteLastQuestion(TestDocument& doc);
void CommitCurrentQuestion(TestDocument& doc);
void CopyFormatFromFirst(TestDocument& doc);
void SetQuestionKind(TestDocument& doc, QuestionKind kind);
QuestionKind KindOf(const std::string& voprNomPravOtv);

enum class LineFormatField { Shrift, Nachert, Vyravniv, Razmer, ColorShrift };
// Integer fields take the number; Razmer takes its text. Nothing is stored while SelectedLine is -1, nor
// when an integer field is given a text that is no whole number: no value a file can hold makes it throw.
void SetLineFormatValue(TestDocument& doc, LineFormatField field, int value);
void SetLineFormatValue(TestDocument& doc, LineFormatField field, const std::string& razmer);

// Window effects of a reset (the script window's texts, the settings window's proposal of a new name and
// its unlocked fields) belong to whoever owns those windows; they get this call after the document part.
class ResetListener {
 public:
  virtual ~ResetListener() = default;
  virtual void OnDocumentReset(TestDocument& doc) = 0;
};

// Returns the document to a fresh start. The page system, the script font and the project folder stay.
void ResetDocument(TestDocument& doc, ScriptTexts* texts = nullptr, ResetListener* listener = nullptr);

// A picture's name is its place: the picture editor lays line `line` of question `questionIndex`
// (from 0) out with pictures at even positions.
std::string PictureNameOf(int line, int questionIndex, int slotIndex);

// Keeps a line's text and slots in step after an edit: exactly one slot per character, and a
// non-empty text ending in a space.
void NormalizeLine(TestLine& line);

// Palette16 entry.
struct PaletteColour {
  const char* name;
  unsigned char red, green, blue;
};
const PaletteColour& Palette16(int index);  // 0..15; black for any other index

// Point sizes by step 1..7 ("7" .. "36"); SizeStep of anything else is 0.
int SizeStep(const std::string& razmer);
const std::string& RazmerOfStep(int step);

}  // namespace kvizor
