#pragma once
// Questions brought in from the plain-text and XML formats that teachers and learning platforms keep them
// in. A parser turns a file into ImportedQuestions (Unicode, with pictures at code-point positions);
// AppendImported then brings them into the Windows-1251 test, so that every format shares one mapping and
// one set of limits.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/model.h"
#include "document/result.h"

namespace kvizor::interchange {

enum class Format { Gift, Aiken, MoodleXml };

// "gift", "aiken", "moodle-xml".
std::optional<Format> FormatFromName(std::string_view name);
const char* NameOf(Format format);
// From the file name's extension (.gift, .txt with GIFT braces, .xml), else from the content.
Format GuessFormat(const std::string& fileName, std::string_view bytes);

struct ImportedPicture {
  PicturePtr picture;
  int width = 0;  // displayed size
  int height = 0;
};

struct ImportedLine {
  std::u32string text;
  // Pictures standing before code point `first` of the text (`first` may equal the text's length).
  std::vector<std::pair<std::size_t, ImportedPicture>> pictures;
  int style = 0;  // Nachert: 0 regular, 1 italic, 2 bold, 3 bold italic

  bool Empty() const { return text.empty() && pictures.empty(); }
};

struct ImportedQuestion {
  std::string label;  // UTF-8: the question's title or its first words, to name it in messages
  int sourceLine = 0;  // 1-based line of the file where it starts
  QuestionKind kind = QuestionKind::SingleChoice;
  ImportedLine question;
  std::vector<ImportedLine> answers;
  std::vector<bool> right;  // one per answer; every accepted answer of a typed answer is right
};

struct ParsedQuestions {
  std::vector<ImportedQuestion> questions;
  // UTF-8, since they quote the file's own text and name characters the tests cannot hold: what was
  // skipped or cut, and why.
  std::vector<std::string> messages;
};

// A file that cannot be read as the format fails with the line number in its reason (UTF-8).
Result<ParsedQuestions> ParseGift(std::string_view utf8);
Result<ParsedQuestions> ParseAiken(std::string_view utf8);
Result<ParsedQuestions> ParseMoodleXml(std::string_view bytes);
// Decodes the file's text (UTF-8 with or without byte-order mark, else Windows-1251; XML declares its own)
// and parses it.
Result<ParsedQuestions> ParseQuestionFile(std::string_view bytes, Format format);

// The file's text as UTF-8: a byte-order mark or valid UTF-8 means UTF-8, anything else is Windows-1251.
std::string DecodeSourceText(std::string_view bytes);

// Windows-1251 for one code point: itself, the closest character where one exists (typographic marks,
// accented Latin letters), nothing for a mark that carries nothing visible; false when there is none.
bool AppendCoreCharacter(char32_t cp, std::string& out);

// Appends the questions after the test's own (a pending question that holds nothing is replaced, one that
// holds something is committed first), never touching the questions already there, and stops at the
// question limit. Returns the messages (UTF-8) for what was cut or refused.
std::vector<std::string> AppendImported(TestDocument& doc, const std::vector<ImportedQuestion>& questions);

// Exports the test's questions (the committed ones) with their pictures embedded. UTF-8 text.
Result<std::string> ExportGift(const TestDocument& doc);
Result<std::string> ExportMoodleXml(const TestDocument& doc);

}  // namespace kvizor::interchange
