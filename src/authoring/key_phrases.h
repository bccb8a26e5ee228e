#pragma once
// The key-phrase selector of the "Настройка" tab: five phrase edits share one place, a vertical up-down
// chooses the one in front, and a label above names it. The index page title takes part only while the
// project has variants.

#include <string>

#include "document/model.h"

namespace kvizor::authoring {

// The five key phrases in the order of the selector (0 the theme .. 4 the index page title).
enum class KeyPhrase { Theme = 0, Time = 1, Errors = 2, Correct = 3, IndexTitle = 4 };

class KeyPhraseSelector {
 public:
  int Position() const { return position_; }
  // The up-down's range is 0..Maximum(); 0 and the maximum are wrapped by Moved.
  int Maximum() const { return variants_ ? 6 : 5; }
  KeyPhrase Front() const { return front_; }
  // The label above the edits (Windows-1251).
  const std::string& Message() const { return message_; }

  // The settings window's "Варианты" switch.
  void SetVariants(bool on) { variants_ = on; }
  bool Variants() const { return variants_; }

  // The up-down has moved to `position` (already clamped to its range).
  void Moved(int position);
  void StepUp() { Moved(position_ + 1 > Maximum() ? Maximum() : position_ + 1); }
  void StepDown() { Moved(position_ - 1 < 0 ? 0 : position_ - 1); }
  // "Сброс" (and a reset document): the theme in front, the position as it was.
  void Reset();

 private:
  int position_ = 1;
  bool variants_ = false;
  KeyPhrase front_ = KeyPhrase::Theme;
  std::string message_ = InitialMessage();

  static std::string InitialMessage();
};

// The label text for a phrase: "Текст темы теста:" .. "Текст заголовочного файла:".
const std::string& KeyPhraseMessage(KeyPhrase phrase);
// The document's text of one phrase.
std::string& PhraseText(KeyPhrases& phrases, KeyPhrase phrase);

}  // namespace kvizor::authoring
