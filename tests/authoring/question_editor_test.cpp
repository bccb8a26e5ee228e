#include "authoring/question_editor.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "authoring/text_change.h"
#include "document/cp1251.h"
#include "question_editor_support.h"

namespace kvizor::authoring {
namespace {

using testing::FakeFields;
using testing::FakeMainWindow;

// A slot that holds a picture; its width tells pictures apart.
PictureSlot Picture(int id) {
  PictureSlot slot;
  slot.Width = id;
  slot.Height = 1;
  return slot;
}

// Picture ids by slot index.
std::map<std::size_t, int> PicturesOf(const TestLine& line) {
  std::map<std::size_t, int> out;
  for (const SlotList::Entry& e : line.Pictures.Filled()) out[e.index] = e.slot.Width;
  return out;
}

class QuestionEditorTest : public ::testing::Test {
 protected:
  QuestionEditorTest() : editor(doc, history, main), fields(editor) {
    editor.ResetMarks();
    editor.EnableAnswerLines(doc.Current().VoprKolVariant);
    editor.RaiseQuestionFields();
    editor.ShowCorrectAnswer();
  }
  TestLine& Line(int i) { return doc.Current().Lines[static_cast<std::size_t>(i)]; }
  // Fills answer lines 1..5 with "x " and a picture before the x.
  void FillAnswers() {
    editor.ButtonAllClick(5);
    for (int i = 1; i <= 5; ++i) {
      fields.Type(i, "x");
      Line(i).Pictures.Set(0, Picture(i));
    }
    history.Clear();
  }

  TestDocument doc;
  CommandHistory history;
  FakeMainWindow main;
  QuestionEditor editor;
  FakeFields fields;
};

TEST(FindChangedRange, PutsAnAmbiguousChangeWhereTheCaretIs) {
  struct Case {
    const char* before;
    const char* after;
    std::size_t caret;
    TextChange expected;
  };
  const Case cases[] = {
      {"", "a", 1, {0, 0, 1}},
      {"aa", "aaa", 1, {0, 0, 1}},     // typed before the first a
      {"aa", "aaa", 3, {2, 0, 1}},     // typed after the last
      {"aa", "a", 0, {0, 1, 0}},       // Delete at the start
      {"aa", "a", 1, {1, 1, 0}},       // Backspace at the end
      {"abc ", "a ", 1, {1, 2, 0}},    // a word deleted at once
      {"abcd", "aXYd", 3, {1, 2, 2}},  // a range replaced
      {"ab", "ab", 1, {1, 0, 0}},      // nothing changed
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindChangedRange(c.before, c.after, c.caret), c.expected) << c.before << " -> " << c.after;
}

TEST_F(QuestionEditorTest, TypingKeepsOneSlotPerCharacterAndTheTrailingSpace) {
  fields.Type(0, "a");
  EXPECT_EQ(Line(0).Text, "a ");
  EXPECT_EQ(Line(0).Pictures.size(), 2u);
  EXPECT_EQ(fields.text[0], "a ");
  EXPECT_EQ(fields.caret[0], 1u);  // between the letter and the space
  EXPECT_TRUE(main.marks.lines[0]);
  EXPECT_EQ(editor.Field(0).lengthTag, 2u);

  fields.Type(0, "b");
  EXPECT_EQ(Line(0).Text, "ab ");
  EXPECT_EQ(Line(0).Pictures.size(), 3u);
  EXPECT_EQ(fields.caret[0], 2u);

  const std::string cyrillic = Win("Да");
  fields.Type(0, cyrillic);
  EXPECT_EQ(Line(0).Text, "ab" + cyrillic + " ");
  EXPECT_EQ(Line(0).Pictures.size(), 5u);
}

TEST_F(QuestionEditorTest, DeletedTrailingSpaceComesBackWithItsSlotAndPicturesStayOnTheirCharacters) {
  fields.Type(0, "ab");
  Line(0).Pictures.Set(1, Picture(7));  // before b
  Line(0).Pictures.Set(2, Picture(8));  // before the space
  fields.Delete(0);                     // the caret stands before the space
  EXPECT_EQ(Line(0).Text, "ab ");
  EXPECT_EQ(Line(0).Pictures.size(), 3u);
  EXPECT_EQ(fields.caret[0], 2u);
  EXPECT_EQ(PicturesOf(Line(0)), (std::map<std::size_t, int>{{1, 7}}));  // the space's picture went with it

  fields.caret[0] = 1;
  fields.Backspace(0);  // the a goes, the picture before b stays before b
  EXPECT_EQ(Line(0).Text, "b ");
  EXPECT_EQ(PicturesOf(Line(0)), (std::map<std::size_t, int>{{0, 7}}));

  fields.caret[0] = 0;
  fields.Type(0, "b");  // "bb ": the new b comes before the one with the picture
  EXPECT_EQ(PicturesOf(Line(0)), (std::map<std::size_t, int>{{1, 7}}));
}

TEST_F(QuestionEditorTest, TypingMergesIntoOneUndoStepUntilTheCaretMoves) {
  fields.Type(0, "abc");
  fields.Backspace(0);
  editor.EditAllMouseDown(0, EditorMouseButton::Left, 0);
  fields.caret[0] = 0;
  fields.Type(0, "z");
  EXPECT_EQ(Line(0).Text, "zab ");

  EXPECT_TRUE(editor.Undo());
  EXPECT_EQ(Line(0).Text, "ab ");
  EXPECT_EQ(fields.text[0], "ab ");
  EXPECT_EQ(fields.caret[0], 0u);
  EXPECT_TRUE(editor.Undo());
  EXPECT_EQ(Line(0).Text, "");
  EXPECT_EQ(Line(0).Pictures.size(), 0u);
  EXPECT_EQ(fields.text[0], "");
  EXPECT_TRUE(editor.Redo());
  EXPECT_EQ(Line(0).Text, "ab ");
  EXPECT_EQ(Line(0).Pictures.size(), 3u);
  EXPECT_EQ(fields.caret[0], 2u);
  // The field was written back without a second tracking of the same change.
  EXPECT_EQ(editor.Field(0).lengthTag, 3u);
  EXPECT_TRUE(editor.Tracking());
}

TEST_F(QuestionEditorTest, RandomEditsKeepEveryPictureOnItsCharacterAndUndoBringsAllBack) {
  std::mt19937 random(20261222);
  const std::string alphabet = "ab ";  // few letters, so that runs of equal characters are common
  for (int round = 0; round < 40; ++round) {
    history.Clear();
    fields.caret[0] = 0;
    fields.Type(0, "abab");
    for (std::size_t i = 0; i < Line(0).Text.size(); i += 2) Line(0).Pictures.Set(i, Picture(100 + int(i)));
    const std::string startText = Line(0).Text;
    const SlotList startSlots = Line(0).Pictures;
    history.Clear();
    for (int step = 0; step < 30; ++step) {
      const std::string old = Line(0).Text;
      const auto oldPictures = PicturesOf(Line(0));
      const std::size_t pos = random() % (old.size() + 1);
      const bool multi = random() % 3 == 0;
      const std::size_t removed = std::min<std::size_t>(old.size() - pos, random() % (multi ? 4 : 2));
      std::string inserted;
      const std::size_t count = removed == 1 && !multi ? 0 : random() % (multi ? 4 : 2);
      for (std::size_t i = 0; i < count; ++i) inserted += alphabet[random() % alphabet.size()];
      fields.caret[0] = pos;
      fields.Edit(0, pos, removed, inserted);

      const TestLine& line = Line(0);
      ASSERT_EQ(line.Pictures.size(), line.Text.size());
      ASSERT_TRUE(line.Text.empty() || line.Text.back() == ' ') << line.Text;
      const long shift = long(inserted.size()) - long(removed);
      auto now = PicturesOf(line);
      for (auto [index, id] : oldPictures) {
        if (index < pos) {
          EXPECT_EQ(now[index], id) << "before the change";
        } else if (index >= pos + removed) {
          EXPECT_EQ(now[std::size_t(long(index) + shift)], id) << "after the change";
        } else if (now.count(index) && now[index] == id) {
          // Kept inside the changed range: only where the character there stayed the same.
          EXPECT_EQ(line.Text[index], old[index]);
        }
      }
      // Every picture present now was there before (none invented, none duplicated).
      std::map<int, int> seen;
      for (auto [index, id] : now) EXPECT_EQ(++seen[id], 1);
    }
    const std::string endText = Line(0).Text;
    const SlotList endSlots = Line(0).Pictures;
    while (editor.Undo()) {
    }
    EXPECT_EQ(Line(0).Text, startText);
    EXPECT_TRUE(Line(0).Pictures == startSlots);
    EXPECT_EQ(fields.text[0], startText);
    while (editor.Redo()) {
    }
    EXPECT_EQ(Line(0).Text, endText);
    EXPECT_TRUE(Line(0).Pictures == endSlots);
    fields.caret[0] = 0;
    editor.ClearLine(0, 0);
    fields.text[0].clear();
  }
}

TEST_F(QuestionEditorTest, ChoosingFewerAnswerLinesEmptiesTheRestAndUndoBringsThemBack) {
  FillAnswers();
  main.marks.ClearAll();
  editor.ButtonAllClick(2);
  EXPECT_EQ(doc.Current().VoprKolVariant, 2);
  for (int i = 3; i <= 5; ++i) {
    EXPECT_EQ(Line(i).Text, "");
    EXPECT_EQ(Line(i).Pictures.size(), 0u);
    EXPECT_EQ(fields.text[i], "");
    EXPECT_FALSE(editor.Field(i).enabled);
  }
  EXPECT_EQ(Line(2).Text, "x ");
  EXPECT_TRUE(editor.Field(2).enabled);
  EXPECT_EQ(editor.Field(2).colour, FieldColour::Window);
  EXPECT_EQ(editor.Field(3).colour, FieldColour::ButtonFace);
  EXPECT_TRUE(editor.Radio(2).enabled);
  EXPECT_FALSE(editor.Radio(3).enabled);
  EXPECT_TRUE(main.marks.relayoutAll);

  EXPECT_TRUE(editor.Undo());
  EXPECT_EQ(doc.Current().VoprKolVariant, 5);
  EXPECT_EQ(Line(4).Text, "x ");
  EXPECT_EQ(PicturesOf(Line(4)), (std::map<std::size_t, int>{{0, 4}}));
  EXPECT_EQ(fields.text[4], "x ");
  EXPECT_TRUE(editor.Field(5).enabled);

  EXPECT_TRUE(editor.Redo());
  editor.ButtonAllClick(5);  // five lines: nothing to empty
  EXPECT_EQ(Line(2).Text, "x ");
  EXPECT_EQ(doc.Current().VoprKolVariant, 5);

  // An emptied line starts again at its beginning: the caret left in its old text is forgotten, and does
  // not come back when the text does.
  fields.Type(5, "abc");
  ASSERT_EQ(fields.caret[5], 3u);
  editor.ButtonAllClick(4);
  EXPECT_TRUE(editor.Undo());
  EXPECT_EQ(Line(5).Text, "abc ");
  EXPECT_EQ(fields.caret[5], 0u);
}

TEST_F(QuestionEditorTest, ChoosingTheNumberOfLinesSetsTheCorrectAnswerByTheKindButtons) {
  struct Case {
    QuestionKind kind;
    std::string stored;
    std::string expected;
  };
  const Case cases[] = {
      {QuestionKind::MultipleChoice, "10100", "00000"},
      {QuestionKind::SingleChoice, "3", "3"},  // kept, while the radio buttons show unchecked
      {QuestionKind::TypedAnswer, "0", Win("строка")},
  };
  for (const Case& c : cases) {
    doc.Current().VoprNomPravOtv = c.stored;
    editor.ShowCorrectAnswer();
    main.kind = c.kind;
    editor.ButtonAllClick(2);
    EXPECT_EQ(doc.Current().VoprNomPravOtv, c.expected);
    for (int k = 1; k <= 5; ++k) {
      EXPECT_EQ(editor.Radio(k).check, MarkCheck::Unchecked);
      EXPECT_EQ(editor.Check(k).check, MarkCheck::Unchecked);
    }
  }
}

TEST_F(QuestionEditorTest, CheckBoxesChangeOnlyTheirOwnPlace) {
  main.kind = QuestionKind::MultipleChoice;
  editor.ButtonAllClick(5);
  doc.Current().VoprNomPravOtv = "10001";
  editor.ShowCorrectAnswer();
  EXPECT_EQ(editor.Check(1).check, MarkCheck::Checked);
  EXPECT_EQ(editor.Check(2).check, MarkCheck::Unchecked);
  EXPECT_TRUE(editor.Check(1).visible);
  EXPECT_FALSE(editor.Radio(1).visible);

  editor.CheckBoxAllMouseUp(3);
  EXPECT_EQ(doc.Current().VoprNomPravOtv, "10101");
  editor.CheckBoxAllMouseUp(1);
  EXPECT_EQ(doc.Current().VoprNomPravOtv, "00101");
  EXPECT_EQ(editor.Check(1).check, MarkCheck::Unchecked);

  EXPECT_TRUE(editor.Undo());
  EXPECT_EQ(doc.Current().VoprNomPravOtv, "10101");
  EXPECT_EQ(editor.Check(1).check, MarkCheck::Checked);
  EXPECT_EQ(editor.Check(3).check, MarkCheck::Checked);
}

TEST_F(QuestionEditorTest, RadioButtonStoresItsNumber) {
  editor.ButtonAllClick(3);
  editor.RadioButtonAllClick(2);
  EXPECT_EQ(doc.Current().VoprNomPravOtv, "2");
  EXPECT_EQ(editor.Radio(2).check, MarkCheck::Checked);
  editor.RadioButtonAllClick(5);  // disabled: only three answer lines
  EXPECT_EQ(doc.Current().VoprNomPravOtv, "2");
  editor.RadioButtonAllClick(3);
  EXPECT_EQ(editor.Radio(2).check, MarkCheck::Unchecked);
  EXPECT_TRUE(editor.Undo());
  EXPECT_EQ(doc.Current().VoprNomPravOtv, "2");
  EXPECT_EQ(editor.Radio(2).check, MarkCheck::Checked);
}

TEST_F(QuestionEditorTest, ShowCorrectAnswerByTheStoredForm) {
  struct Case {
    std::string correct;
    QuestionKind kind;  // the kind button selected afterwards
    bool radios, boxes;
    int checkedRadio;   // 0 none
    std::string label;
  };
  const Case cases[] = {
      {"0", QuestionKind::SingleChoice, true, false, 0, Win("Строки ответов:")},
      {"4", QuestionKind::SingleChoice, true, false, 4, Win("Строки ответов:")},
      {"01010", QuestionKind::MultipleChoice, false, true, 0, Win("Строки ответов:")},
      {Win("строка"), QuestionKind::TypedAnswer, false, false, 0, Win("Варианты ответа:")},
  };
  for (const Case& c : cases) {
    main.kind = QuestionKind::None;
    doc.Current().VoprNomPravOtv = c.correct;
    editor.ShowCorrectAnswer();
    EXPECT_EQ(main.kind, c.kind) << c.correct;
    EXPECT_EQ(editor.Radio(1).visible, c.radios);
    EXPECT_EQ(editor.Check(1).visible, c.boxes);
    EXPECT_EQ(editor.AnswerLabel(), c.label);
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(editor.Radio(k).check == MarkCheck::Checked, k == c.checkedRadio);
    if (c.boxes) {
      EXPECT_EQ(editor.Check(2).check, MarkCheck::Checked);
      EXPECT_EQ(editor.Check(3).check, MarkCheck::Unchecked);
    }
  }
  // Any other form shows no kind and leaves the marks as they are.
  main.kind = QuestionKind::None;
  doc.Current().VoprNomPravOtv = "12";
  editor.ShowCorrectAnswer();
  EXPECT_EQ(main.kind, QuestionKind::None);
  EXPECT_EQ(editor.AnswerLabel(), Win("Варианты ответа:"));
  EXPECT_FALSE(editor.Radio(1).visible);
}

TEST_F(QuestionEditorTest, RefusalsShowTheirMessagesAndChangeNothing) {
  fields.Type(0, "abc");
  const std::string before = Line(0).Text;

  // A key while a selection stands: the selection goes, the caret returns to where the last press left it.
  ASSERT_TRUE(editor.EditAllKeyDown(0, EditorKey::Other, 1, false));
  EXPECT_TRUE(editor.EditAllKeyDown(0, EditorKey::Other, 3, true));
  EXPECT_EQ(fields.caret[0], 1u);
  // A key that would select (Shift with an arrow), and a selection a key made all the same.
  EXPECT_FALSE(editor.EditAllKeyDown(0, EditorKey::Select, 2, false));
  EXPECT_EQ(fields.caret[0], 2u);
  editor.EditAllKeyUp(0, true);
  EXPECT_EQ(fields.caret[0], 1u);
  // Every paste key.
  EXPECT_FALSE(editor.EditAllKeyDown(0, EditorKey::Paste, 1, false));
  // The right and the middle button.
  EXPECT_FALSE(editor.EditAllMouseDown(0, EditorMouseButton::Right, 1));
  EXPECT_FALSE(editor.EditAllMouseDown(0, EditorMouseButton::Middle, 1));
  editor.RefusePaste();
  // A mouse selection: the caret goes one after the selection's start and the watch ends.
  EXPECT_TRUE(editor.EditAllMouseDown(0, EditorMouseButton::Left, 0));
  EXPECT_TRUE(editor.MouseWatch());
  editor.EditAllMouseMove(0, false, 0);
  EXPECT_TRUE(editor.MouseWatch());
  editor.EditAllMouseMove(0, true, 1);
  EXPECT_FALSE(editor.MouseWatch());
  EXPECT_EQ(fields.caret[0], 2u);
  editor.EditAllMouseMove(0, true, 1);  // no second message for the same press
  editor.RefuseCharacters(0, 1, U'\u04D9');

  const std::vector<std::string> expected = {
      Win("Извините, выделение не работает!"),      Win("Извините, выделение не работает!"),
      Win("Извините, выделение не работает!"),
      Win("Извините, буфер обмена не работает!!!"), Win("Извините, контекстное меню не работает!"),
      Win("Извините, буфер обмена не работает!!!"), Win("Извините, буфер обмена не работает!!!"),
      Win("Извините, выделение мышью не работает!"), Win("Извините, этот символ не поддерживается! (U+04D9)"),
  };
  EXPECT_EQ(fields.messages, expected);
  EXPECT_EQ(Line(0).Text, before);
  EXPECT_EQ(fields.text[0], before);
}

TEST_F(QuestionEditorTest, ResetMarksShowsTheReplacedDocumentOnTheClearRequest) {
  fields.Type(0, "q");
  editor.ButtonAllClick(2);
  fields.Type(1, "a");
  editor.ResetMarks();
  EXPECT_EQ(Line(0).Text, "q ");
  EXPECT_FALSE(editor.Field(1).enabled);
  EXPECT_FALSE(editor.Radio(1).enabled);

  // A reset: the fields come out empty.
  ResetDocument(doc);
  main.marks.clearRequest = true;
  editor.ResetMarks();
  EXPECT_FALSE(main.marks.clearRequest);
  EXPECT_EQ(fields.text[0], "");
  EXPECT_EQ(fields.text[1], "");
  // A load after the reset: the fields show what was loaded, and it stays in the document.
  Line(0).Text = "loaded ";
  Line(0).Pictures.assign(7);
  main.marks.clearRequest = true;
  editor.ResetMarks();
  EXPECT_EQ(Line(0).Text, "loaded ");
  EXPECT_EQ(fields.text[0], "loaded ");
  EXPECT_EQ(editor.Field(0).lengthTag, 7u);
}

TEST_F(QuestionEditorTest, TheOneSetOfFieldsShowsTheCurrentQuestionUnderItsNames) {
  fields.Type(0, "one");
  for (int i = 0; i < 3; ++i) AppendQuestion(doc);
  doc.VoprMax = 3;
  doc.VoprTek = 3;
  editor.RaiseQuestionFields();
  EXPECT_EQ(editor.FieldName(0), "V2E0");
  EXPECT_EQ(editor.FieldName(5), "V2E5");
  EXPECT_EQ(fields.text[0], "");
  fields.Type(0, "three");
  doc.VoprTek = 1;
  editor.RaiseQuestionFields();
  EXPECT_EQ(fields.text[0], "one ");
  EXPECT_EQ(fields.caret[0], 3u);  // where the teacher left it
  EXPECT_EQ(doc.Questions[2].Lines[0].Text, "three ");

  // Undoing the typing of question 3 while question 1 is shown leaves the fields alone.
  EXPECT_TRUE(editor.Undo());
  EXPECT_EQ(doc.Questions[2].Lines[0].Text, "");
  EXPECT_EQ(fields.text[0], "one ");

  EXPECT_EQ(editor.FieldFontName(), "Arial");
  doc.ScriptFont = ScriptFontMode::Kazakh;
  EXPECT_EQ(editor.FieldFontName(), "Comic Sans MS");
}

// Undo puts the caret back where it stood before the change: a forward delete began before the character
// it took, a backspace after it, and an insertion where it was typed.
TEST_F(QuestionEditorTest, UndoPutsTheCaretWhereTheChangeBegan) {
  struct Case {
    const char* name;
    std::size_t at;
    void (FakeFields::*edit)(int);
    std::size_t caretAfterUndo;
  } cases[] = {
      {"delete", 1, &FakeFields::Delete, 1},
      {"delete at the start", 0, &FakeFields::Delete, 0},
      {"backspace", 2, &FakeFields::Backspace, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    history.Clear();
    Line(0).Text.clear();
    Line(0).Pictures.clear();
    editor.RaiseQuestionFields();
    fields.caret[0] = 0;
    fields.Type(0, "abc");
    editor.EditAllMouseDown(0, EditorMouseButton::Left, c.at);
    fields.caret[0] = c.at;
    (fields.*c.edit)(0);
    ASSERT_EQ(Line(0).Text.size(), 3u);
    ASSERT_TRUE(editor.Undo());
    EXPECT_EQ(Line(0).Text, "abc ");
    EXPECT_EQ(fields.caret[0], c.caretAfterUndo);
  }
}

// Leaving a question ends its typing step: coming back and typing on where the caret was is a new step.
TEST_F(QuestionEditorTest, TypingAfterVisitingAnotherQuestionIsAStepOfItsOwn) {
  AppendQuestion(doc);
  doc.VoprMax = 1;
  fields.Type(0, "ab");
  doc.VoprTek = 2;
  editor.RaiseQuestionFields();
  doc.VoprTek = 1;
  editor.RaiseQuestionFields();
  ASSERT_EQ(fields.caret[0], 2u);
  fields.Type(0, "c");
  ASSERT_EQ(Line(0).Text, "abc ");
  EXPECT_TRUE(editor.Undo());
  EXPECT_EQ(Line(0).Text, "ab ");
  EXPECT_TRUE(editor.Undo());
  EXPECT_EQ(Line(0).Text, "");
}

TEST_F(QuestionEditorTest, UndoOfADeletedQuestionsTypingChangesNothing) {
  AppendQuestion(doc);
  doc.VoprMax = 1;
  doc.VoprTek = 2;
  editor.RaiseQuestionFields();
  fields.Type(0, "gone");
  DeleteLastQuestion(doc);  // the pending question 2 goes
  editor.RaiseQuestionFields();
  fields.Type(0, "kept");
  history.Seal();
  EXPECT_TRUE(editor.Undo());
  EXPECT_TRUE(editor.Undo());  // question 2's step: its question no longer exists
  EXPECT_EQ(doc.SlotCount(), 1);
  EXPECT_EQ(Line(0).Text, "");
  // A new question in the same place is not the one the step was made in: redoing leaves it alone.
  AppendQuestion(doc);
  doc.Questions[1].Lines[0].Text = "other ";
  doc.Questions[1].Lines[0].Pictures.assign(6);
  EXPECT_TRUE(editor.Redo());
  EXPECT_EQ(doc.Questions[1].Lines[0].Text, "other ");
  EXPECT_EQ(doc.Questions[1].Lines[0].Pictures.size(), 6u);
  EXPECT_TRUE(editor.Redo());
  EXPECT_EQ(Line(0).Text, "kept ");
}

}  // namespace
}  // namespace kvizor::authoring
