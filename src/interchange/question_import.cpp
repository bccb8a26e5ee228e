/*
 * Brings parsed Unicode questions into the Windows-1251 test. AppendImported first settles the
 * pending question, then builds each new question apart from the document and appends it only when
 * all its lines have converted through ToTestLine. A question that cannot be taken leaves a
 * message and the loop goes on. VoprMax and VoprTek are kept in step with the question list, and
 * an import that adds nothing puts back an empty pending question it had removed.
 */
#include "interchange/question_import.h"

#include <algorithm>

#include "document/cp1251.h"
#include "interchange/import_support.h"

namespace kvizor::interchange {

namespace {

// Checks all lines, including those beyond the answer count. A single space counts as content;
// style alone does not.
bool SlotIsEmpty(const Question& q) {
  for (const TestLine& line : q.Lines)
    if (!line.Text.empty() || line.Pictures.FilledCount() != 0) return false;
  return q.VoprKolVariant == 0;
}

// The line in Windows-1251 with its pictures on their characters; false (with the character) when the
// text holds one that Windows-1251 cannot stand in for.
bool ToTestLine(const ImportedLine& in, TestLine& out, char32_t& refused) {
  std::string text;
  // Maps code point positions to byte offsets, which differ when a character is written as
  // nothing. For "a", an invisible mark and "b" the offsets are 0, 1, 1, with 2 as the extra entry
  // for the end.
  std::vector<std::size_t> byteOf(in.text.size() + 1, 0);
  for (std::size_t i = 0; i < in.text.size(); ++i) {
    byteOf[i] = text.size();
    // Returning here leaves `out` untouched, as it is filled only after the whole text has
    // converted.
    if (!AppendCoreCharacter(in.text[i], text)) {
      refused = in.text[i];
      return false;
    }
  }
  byteOf[in.text.size()] = text.size();
  // A picture needs a character to stand before.
  if (text.empty() && !in.pictures.empty()) text = " ";
  out.Text = std::move(text);
  out.Pictures.assign(out.Text.size());
  NormalizeLine(out);
  for (const auto& [at, picture] : in.pictures) {
    // A picture may stand after the last character, where there is no slot. In a three-byte line
    // its offset 3 is brought back to 2, the last slot.
    std::size_t slot = std::min(byteOf[std::min(at, in.text.size())], out.Text.size() - 1);
    // Two pictures before one character: the later one takes the next free slot after it.
    while (slot < out.Text.size() && !out.Pictures[slot].IsEmpty()) ++slot;
    if (slot >= out.Text.size()) break;
    out.Pictures.Set(slot, PictureSlot{picture.picture, picture.width, picture.height});
  }
  out.Format.Nachert = in.style;
  return true;
}

}  // namespace

std::vector<std::string> AppendImported(TestDocument& doc, const std::vector<ImportedQuestion>& questions) {
  std::vector<std::string> messages;
  if (questions.empty()) return messages;
  bool tookPending = false;
  if (doc.HasPendingQuestion()) {
    // An empty pending question is removed so the new ones take its place; `tookPending` remembers
    // to restore it if none is accepted.
    if (SlotIsEmpty(doc.Questions.back())) {
      doc.Questions.pop_back();
      tookPending = true;
    } else {
      CommitCurrentQuestion(doc);
    }
  }
  // Taken after the pending question is settled, since committing it changes the count.
  const int firstNew = doc.VoprMax + 1;
  std::size_t refusedForLimit = 0;
  for (const ImportedQuestion& in : questions) {
    // Goes on counting instead of stopping, so that one message can give the total left out.
    if (doc.VoprMax >= kMaxQuestions) {
      ++refusedForLimit;
      continue;
    }
    std::vector<const ImportedLine*> answers;
    std::vector<bool> right;
    for (std::size_t i = 0; i < in.answers.size(); ++i) {
      answers.push_back(&in.answers[i]);
      // A missing flag counts as a wrong answer.
      right.push_back(i < in.right.size() && in.right[i]);
    }
    if (answers.size() > static_cast<std::size_t>(kMaxAnswerLines)) {
      // Cutting the list must not lose a right answer, so a choice question with one past the
      // limit is refused whole. With seven answers, a right sixth means refusal, while a right
      // second keeps the first five. Typed answers are exempt because each of their lines is
      // right.
      const bool rightBeyond = in.kind != QuestionKind::TypedAnswer &&
                               std::find(right.begin() + kMaxAnswerLines, right.end(), true) != right.end();
      if (rightBeyond) {
        messages.push_back(SkipMessage(in, "пропущен: верный ответ стоит дальше пятого, а в тесте их не больше пяти."));
        continue;
      }
      messages.push_back(SkipMessage(in, "перенесён с первыми пятью ответами из " + std::to_string(answers.size()) + "."));
      answers.resize(kMaxAnswerLines);
      right.resize(kMaxAnswerLines);
    }
    Question q = NewQuestion(doc.ScriptFont);
    char32_t refused = 0;
    bool ok = ToTestLine(in.question, q.Lines[0], refused);
    // Stops at the first line that fails, so `refused` holds the character the message names.
    for (std::size_t i = 0; ok && i < answers.size(); ++i) ok = ToTestLine(*answers[i], q.Lines[i + 1], refused);
    if (!ok) {
      messages.push_back(SkipMessage(in, "пропущен: знака «" + CharacterNameUtf8(refused) +
                                             "» нет в кодировке Windows-1251, которой пишутся тесты."));
      continue;
    }
    q.VoprKolVariant = static_cast<int>(answers.size());
    switch (in.kind) {
      case QuestionKind::SingleChoice: {
        auto it = std::find(right.begin(), right.end(), true);
        // The 1-based number as text: the second answer gives "2", and "0" means none is right.
        q.VoprNomPravOtv = it == right.end() ? "0" : std::to_string(it - right.begin() + 1);
        break;
      }
      case QuestionKind::MultipleChoice:
        // One character per possible answer: with the first and third right it becomes "10100".
        // The cut above keeps the index inside the string.
        q.VoprNomPravOtv = "00000";
        for (std::size_t i = 0; i < right.size(); ++i)
          if (right[i]) q.VoprNomPravOtv[i] = '1';
        break;
      case QuestionKind::TypedAnswer:
      case QuestionKind::None:
        // A word in place of a number or mask marks the answer as typed.
        q.VoprNomPravOtv = Win("строка");
        break;
    }
    doc.Questions.push_back(std::move(q));
    // Equal to the list's size because no pending question is left in it at this point.
    doc.VoprMax = static_cast<int>(doc.Questions.size());
  }
  if (refusedForLimit > 0)
    messages.push_back("Не перенесено вопросов: " + std::to_string(refusedForLimit) +
                       " — в тесте может быть не больше " + std::to_string(kMaxQuestions) + ".");
  if (firstNew <= doc.VoprMax) {
    doc.VoprTek = firstNew;
  } else if (tookPending) {
    // Everything was refused: the empty pending question comes back, and the test is as it was.
    doc.Questions.push_back(NewQuestion(doc.ScriptFont));
    // Makes the restored question, the last slot, the current one.
    doc.VoprTek = doc.SlotCount();
  }
  return messages;
}

}  // namespace kvizor::interchange
