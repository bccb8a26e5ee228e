#include "authoring/command_history.h"

#include <gtest/gtest.h>

#include <string>

namespace kvizor::authoring {
namespace {

// Appends a character to a shared text; merges with a following append, as typing does.
class Append : public UndoCommand {
 public:
  Append(std::string& text, std::string added) : text_(text), added_(std::move(added)) {}
  void Undo() override { text_.resize(text_.size() - added_.size()); }
  void Redo() override { text_ += added_; }
  bool MergeWith(const UndoCommand& next) override {
    auto* other = dynamic_cast<const Append*>(&next);
    if (!other || &other->text_ != &text_) return false;
    added_ += other->added_;
    return true;
  }

 private:
  std::string& text_;
  std::string added_;
};

std::unique_ptr<UndoCommand> Type(std::string& text, const char* c) {
  text += c;
  return std::make_unique<Append>(text, c);
}

// "a" and "b" typed as one step, then "c" as another.
void TypeTwoSteps(std::string& text, CommandHistory& h) {
  h.Push(Type(text, "a"));
  h.Push(Type(text, "b"));
  h.Seal();
  h.Push(Type(text, "c"));
}

TEST(CommandHistory, TypingMergesUntilSealedAndANewChangeDropsTheRedoSteps) {
  std::string text;
  CommandHistory h;
  TypeTwoSteps(text, h);
  EXPECT_EQ(h.Size(), 2u);

  EXPECT_TRUE(h.Undo());
  EXPECT_EQ(text, "ab");
  EXPECT_TRUE(h.Undo());
  EXPECT_EQ(text, "");
  EXPECT_FALSE(h.Undo());
  EXPECT_TRUE(h.Redo());
  EXPECT_EQ(text, "ab");

  // Typing after an undo forgets "c" and does not merge into the redone step.
  h.Push(Type(text, "x"));
  EXPECT_FALSE(h.CanRedo());
  EXPECT_EQ(h.Size(), 2u);
  EXPECT_TRUE(h.Undo());
  EXPECT_EQ(text, "ab");
}

// After an undo the step before is closed: what is typed next is a step of its own, so undoing it does not
// also take away what was typed before the undone step.
TEST(CommandHistory, TypingAfterAnUndoStartsAStepOfItsOwn) {
  std::string text;
  CommandHistory h;
  TypeTwoSteps(text, h);
  ASSERT_TRUE(h.Undo());
  h.Push(Type(text, "x"));
  EXPECT_EQ(h.Size(), 2u);
  ASSERT_TRUE(h.Undo());
  EXPECT_EQ(text, "ab");
  ASSERT_TRUE(h.Undo());
  EXPECT_EQ(text, "");
}

TEST(CommandHistory, KeepsAtMostTheNewestSteps) {
  std::string text;
  CommandHistory h;
  for (std::size_t i = 0; i < CommandHistory::kMaxSteps + 5; ++i) {
    h.Push(Type(text, "z"));
    h.Seal();
  }
  EXPECT_EQ(h.Size(), CommandHistory::kMaxSteps);
  while (h.Undo()) {
  }
  EXPECT_EQ(text.size(), 5u);
  h.Clear();
  EXPECT_FALSE(h.CanUndo());
  EXPECT_FALSE(h.CanRedo());
}

}  // namespace
}  // namespace kvizor::authoring
