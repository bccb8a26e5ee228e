#include "authoring/key_phrases.h"

#include "document/cp1251.h"

namespace kvizor::authoring {

const std::string& KeyPhraseMessage(KeyPhrase phrase) {
  static const std::string texts[] = {
      Win("Текст темы теста:"),
      Win("Текст обозначения времени:"),
      Win("Текст обозначения ошибок:"),
      Win("Текст обозначения правильных ответов:"),
      Win("Текст заголовочного файла:"),
  };
  return texts[static_cast<int>(phrase)];
}

std::string& PhraseText(KeyPhrases& phrases, KeyPhrase phrase) {
  switch (phrase) {
    case KeyPhrase::Theme: return phrases.Zagolovok;
    case KeyPhrase::Time: return phrases.ZagolovokTime;
    case KeyPhrase::Errors: return phrases.ZagolovokError;
    case KeyPhrase::Correct: return phrases.ZagolovokTrue;
    case KeyPhrase::IndexTitle: return phrases.ZagolovokIndexFile;
  }
  return phrases.Zagolovok;
}

// Before the selector is first moved the label reads with a trailing space, as the window was drawn.
std::string KeyPhraseSelector::InitialMessage() { return Win("Текст темы теста: "); }

void KeyPhraseSelector::Moved(int position) {
  // The up-down cannot wrap by itself: one step past either end of the cycle comes back here as 0 or as
  // one past the last phrase, and is turned round. Without variants the index page title is never shown.
  if (position >= Maximum()) position = 1;
  if (position <= 0) position = Maximum() - 1;
  position_ = position;
  front_ = static_cast<KeyPhrase>(position - 1);
  message_ = KeyPhraseMessage(front_);
}

void KeyPhraseSelector::Reset() {
  front_ = KeyPhrase::Theme;
  message_ = KeyPhraseMessage(front_);
}

}  // namespace kvizor::authoring
