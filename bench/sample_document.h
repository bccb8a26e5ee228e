#pragma once
// A generated test of N questions as a teacher might write it: a question line and five answer lines of
// about 60 characters of mixed Cyrillic and Latin text, the three kinds in turn, varied formats.

#include <random>
#include <string>

#include "document/cp1251.h"
#include "document/model.h"

namespace kvizor::bench {

inline std::string SampleLine(std::mt19937& rng, std::size_t length) {
  static const std::string words[] = {
      Win("ответ"), Win("вопрос"), Win("дробь"), Win("число"), Win("Казахстан"), Win("площадь"),
      Win("треугольника"), "x", "2", "+", "=", "cos", Win("ёлка"), Win("Сколько"), "<b>", "</b>", "3,14",
  };
  std::string line;
  std::uniform_int_distribution<std::size_t> pick(0, std::size(words) - 1);
  while (line.size() < length) {
    line += words[pick(rng)];
    line += ' ';
  }
  return line;
}

inline TestDocument SampleDocument(int questions, unsigned seed = 7) {
  std::mt19937 rng(seed);
  TestDocument doc;
  doc.Phrases.Zagolovok = Win("Контрольная работа по математике");
  for (int q = 0; q < questions; ++q) {
    if (q > 0) AppendQuestion(doc);
    Question& question = doc.Questions.back();
    question.VoprKolVariant = 5;
    switch (q % 3) {
      case 0: question.VoprNomPravOtv = std::to_string(1 + q % 5); break;
      case 1: question.VoprNomPravOtv = "01101"; break;
      default: question.VoprNomPravOtv = Win("строка"); break;
    }
    for (int k = 0; k < kLinesPerQuestion; ++k) {
      TestLine& line = question.Lines[static_cast<std::size_t>(k)];
      line.Text = SampleLine(rng, 60);
      line.Pictures.assign(line.Text.size());
      line.Format = LineFormat{k % 5, k % 4, k % 3, k == 0 ? "14" : "10", (q + k) % 16};
    }
  }
  doc.VoprMax = doc.VoprTek = questions;
  return doc;
}

}  // namespace kvizor::bench
