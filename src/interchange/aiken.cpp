// Aiken: the question on its own line(s), then options "A) text" or "A. text", then "ANSWER: B".

#include "interchange/import_support.h"

namespace kvizor::interchange {
namespace {

// Dropping '\r' lets files with CRLF line ends parse like those with a bare '\n'.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The option letter of "A) text" / "A. text", or 0.
char OptionLetter(std::string_view line) {
  // The blank after the mark is required, so "A.B. text" is not an option. A bare "A)" is one,
  // with an empty answer.
  if (line.size() >= 2 && line[0] >= 'A' && line[0] <= 'Z' && (line[1] == ')' || line[1] == '.') &&
      (line.size() == 2 || line[2] == ' ' || line[2] == '\t'))
    return line[0];
  return 0;
}

}  // namespace

// The question text and the letters collected so far decide how the next line is read. Blank lines
// are skipped and do not end a question; only an ANSWER line does. The first malformed line fails
// the whole import.
Result<ParsedQuestions> ParseAiken(std::string_view utf8) {
  ParsedQuestions out;
  ImportedQuestion q;
  std::string questionText;
  std::vector<char> letters;
  int lineNo = 0;
  int lastContentLine = 0;
  std::size_t pos = 0;
  auto reset = [&] {
    q = ImportedQuestion{};
    questionText.clear();
    letters.clear();
  };
  // The bound is inclusive so that empty input still makes one pass; the break at the bottom ends
  // the loop.
  while (pos <= utf8.size()) {
    std::size_t end = utf8.find('\n', pos);
    if (end == std::string_view::npos) end = utf8.size();
    const std::string_view line = Trim(utf8.substr(pos, end - pos));
    ++lineNo;
    pos = end + 1;
    if (!line.empty()) {
      lastContentLine = lineNo;
      if (line.substr(0, 7) == "ANSWER:" || line.substr(0, 7) == "ANSWER ") {
        if (letters.empty()) return Malformed(lineNo, "строка «ANSWER:» без вариантов ответа перед ней");
        const std::string_view letter = Trim(line.substr(7));
        // The number of letters serves as "not found". If a letter occurs twice, the last option
        // with it is taken.
        std::size_t index = letters.size();
        if (letter.size() == 1)
          for (std::size_t i = 0; i < letters.size(); ++i)
            if (letters[i] == letter[0]) index = i;
        if (index == letters.size())
          return Malformed(lineNo, "ответ «" + std::string(letter) + "» не совпадает ни с одной буквой вариантов");
        q.kind = QuestionKind::SingleChoice;
        q.right.assign(letters.size(), false);
        q.right[index] = true;
        out.questions.push_back(std::move(q));
        reset();
      } else if (char letter = OptionLetter(line); letter && !questionText.empty()) {
        // Reached only once there is question text, so a block that opens with "A. text" has that
        // line taken as its question.
        ImportedLine answer;
        answer.text = CollapseSpaces(ToCodePoints(line.substr(2)));
        q.answers.push_back(std::move(answer));
        letters.push_back(letter);
      } else if (!letters.empty()) {
        return Malformed(lineNo, "после вариантов ответа ожидалась строка «ANSWER:»");
      } else {
        if (questionText.empty()) q.sourceLine = lineNo;
        else questionText.push_back(' ');
        questionText.append(line);
        // Rebuilt from all the lines so far, so the text and label are complete whichever line
        // turns out to be the last.
        q.question.text = CollapseSpaces(ToCodePoints(questionText));
        q.label = LabelOf({}, q.question.text);
      }
    }
    if (end == utf8.size()) break;
  }
  if (!letters.empty()) return Malformed(lastContentLine, "у последнего вопроса нет строки «ANSWER:»");
  if (!questionText.empty()) return Malformed(q.sourceLine, "у вопроса нет вариантов ответа");
  return out;
}

}  // namespace kvizor::interchange
