/*
 * Builds the text in one string by appending line after line: first the fixed header, then a block
 * for each question with randomly drawn formats, words and pictures. Small lambdas share the
 * string and a single random generator. Adding, removing or moving one draw therefore changes
 * everything generated after it, and with it the input of benchmarks that use the text.
 */
#pragma once
// A realistic SummaryText for benchmarks: the 18 header lines and one 44-line block per question, in
// Windows-1251 with CR LF after every line. Questions have five answer lines of about 60 characters of
// mostly Russian words with some Latin, digits and punctuation; a few characters carry pictures.
// The same question count and seed always give the same bytes.

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "document/cp1251.h"

namespace kvizor::bench {

inline std::string SampleSummaryText(int questions, std::uint32_t seed = 1) {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> w;
    for (std::string_view u8 :
         {"какой", "из", "ответов", "верный", "сколько", "будет", "если", "число", "умножить", "на",
          "планета", "Солнечной", "системы", "столица", "России", "Москва", "Санкт-Петербург", "река",
          "Волга", "впадает", "в", "Каспийское", "море", "автор", "романа", "Война", "и", "мир",
          "Лев", "Толстой", "формула", "воды", "это", "сумма", "углов", "треугольника", "равна",
          "градусов", "год", "основания", "города", "химический", "элемент", "железо", "кислород",
          "скорость", "света", "в", "вакууме", "километров", "секунду", "глагол", "существительное",
          "прилагательное", "укажите", "правильное", "написание", "слова", "выберите", "все",
          "верные", "утверждения", "ученик", "учитель", "школа", "урок", "задача", "решение",
          "ответ", "вопрос", "не", "да", "нет", "при", "температуре", "давлении", "ёмкость",
          "объём", "площадь", "квадрата", "со", "стороной", "см", "кг", "м/с", "(x+1)", "y=2x",
          "HTML", "Internet", "Pascal", "Windows", "CPU", "A4", "Fe", "H2O", "NaCl", "1812",
          "3,14", "100%", "№5", "«Слово»", "—", "т.е.", "и т.д."}) {
      w.push_back(Win(u8));
    }
    return w;
  }();
  static const char* const fonts[] = {"Times New Roman", "Arial", "Courier New", "Verdana"};
  static const char* const sizes[] = {"10", "12", "12", "14", "18"};

  std::mt19937 rng(seed);
  // n must not be zero. A plain remainder is used because the standard fixes the output of
  // mt19937, while the results of its distributions differ between libraries.
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  std::string text;
  auto line = [&](std::string_view s) {
    text += s;
    text += "\r\n";
  };
  // Stops at the first word that reaches length, so the result may be longer by part of a word and
  // its separator. length must be at least 1, as the comma check looks at the last two characters.
  auto sentence = [&](std::size_t length) {
    std::string s;
    while (s.size() < length) {
      s += words[pick(words.size())];
      s += pick(9) == 0 ? ", " : " ";
    }
    // A closing ", " loses its comma: "год, " becomes "год ".
    if (s[s.size() - 2] == ',') s.erase(s.size() - 2, 1);
    return s;  // ends in a space, as every non-empty line text does
  };

  // Only an estimate to save regrowth; a longer text still fits.
  text.reserve(static_cast<std::size_t>(questions) * 1800 + 512);
  line("v1.8");
  line(std::to_string(questions));
  line(Win("Контрольная работа по общим знаниям"));
  line(Win("Осталось времени"));
  line(Win("Ошибок"));
  line(Win("Правильных ответов"));
  line(Win("Тесты 9 класса"));
  line("0");
  line("9.10");
  line("50");
  line("65");
  line("80");
  line("90");
  for (const char* grade : {"Плохо", "Удовлетворительно", "Хорошо", "Очень хорошо", "Отлично"}) {
    line(Win(grade));
  }

  for (int q = 0; q < questions; ++q) {
    // The kind decides the form of the second line: a number from 1 to 5, five marks of 0 or 1, or
    // a word.
    const int kind = static_cast<int>(pick(3));
    line("5");
    if (kind == 0) {
      line(std::to_string(1 + pick(5)));
    } else if (kind == 1) {
      std::string marks;
      for (int i = 0; i < 5; ++i) marks.push_back(pick(2) ? '1' : '0');
      line(marks);
    } else {
      line(Win("строка"));
    }
    for (int k = 0; k < 6; ++k) {
      line(std::to_string(pick(4) == 0 ? 1 + pick(3) : 0));
      line(std::to_string(k == 0 ? 1 : pick(3) == 0 ? 2 : 0));
      line(fonts[pick(4) == 0 ? 1 + pick(3) : 0]);
      line(sizes[pick(5)]);
      const std::size_t colour = pick(5) == 0 ? pick(16) : 0;
      // Padded to two digits: 7 gives "07", 12 stays "12".
      line(std::string(colour < 10 ? "0" : "") + std::to_string(colour));
      const std::string body = sentence(k == 0 ? 70 + pick(30) : 50 + pick(20));
      line(body);
      std::string pictures;
      for (std::size_t i = 0; i < body.size(); ++i) {
        if (i == 0 && pick(12) == 0) {
          pictures += "I_" + std::to_string(k) + "_" + std::to_string(q) + "_0." + std::to_string(40 + pick(200)) +
                      "." + std::to_string(30 + pick(150)) + ".";
        } else {
          pictures += "/";
        }
      }
      line(pictures);
    }
  }
  return text;
}

}  // namespace kvizor::bench
