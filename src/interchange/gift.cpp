// GIFT: questions separated by blank lines, "::title::" before the text, answers in braces
// ("=right ~wrong", "~%50%weighted", "=accepted =answers", "T"/"F"), "//" comment lines, "$CATEGORY:" lines,
// and backslash escapes for the characters the format itself uses.

#include <cstdlib>

#include "interchange/import_support.h"

namespace kvizor::interchange {
namespace {

bool IsSpecial(char c) { return c == ':' || c == '~' || c == '=' || c == '#' || c == '{' || c == '}' || c == '\\'; }

// Position of the first unescaped `c` at or after `from`, or npos.
std::size_t FindUnescaped(std::string_view s, char c, std::size_t from = 0) {
  for (std::size_t i = from; i < s.size(); ++i) {
    // An escape hides the character after it, whatever it is. A backslash at the very end has
    // nothing to hide and is compared like any other character.
    if (s[i] == '\\' && i + 1 < s.size()) {
      ++i;
      continue;
    }
    if (s[i] == c) return i;
  }
  return std::string_view::npos;
}

std::string Unescape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // "a\=b" becomes "a=b", and "\n" becomes a space because the result is a single line. Before
    // any other character the backslash is kept.
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char next = s[i + 1];
      if (IsSpecial(next)) {
        out.push_back(next);
        ++i;
        continue;
      }
      if (next == 'n') {
        out.push_back(' ');
        ++i;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

// The result is a view into the same buffer, which ParseGift relies on when it computes an offset
// from the data pointers.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// The lines of one question joined with '\n', without their carriage returns; firstLine counts
// from 1.
struct Block {
  std::string text;
  int firstLine = 0;
};

// Adds the line breaks stored before pos to the first line: with firstLine 10 and two breaks
// before pos the result is 12.
int LineAt(const Block& b, std::size_t pos) {
  int line = b.firstLine;
  for (std::size_t i = 0; i < pos && i < b.text.size(); ++i) line += b.text[i] == '\n';
  return line;
}

// Blocks of non-blank lines, kept together across blank lines while a brace is open. Comment and
// category lines are dropped here.
std::vector<Block> SplitBlocks(std::string_view text) {
  std::vector<Block> blocks;
  Block current;
  // Count of braces open so far, carried from line to line; a blank line ends a block only while
  // it is 0.
  int depth = 0;
  int lineNo = 0;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++lineNo;
    const std::string_view trimmed = Trim(line);
    const bool comment = trimmed.substr(0, 2) == "//";
    const bool category = trimmed.substr(0, 9) == "$CATEGORY";
    if (trimmed.empty() && depth == 0) {
      // Several blank lines in a row find current empty and add no block.
      if (!current.text.empty()) blocks.push_back(std::move(current));
      current = Block{};
    } else if (!comment && !category) {
      if (current.text.empty()) current.firstLine = lineNo;
      else current.text.push_back('\n');
      current.text.append(line);
      for (std::size_t i = 0; i < line.size(); ++i) {
        // Skips the escaped character, so "\{" in a question's text does not hold the block open.
        if (line[i] == '\\') {
          ++i;
          continue;
        }
        depth += line[i] == '{' ? 1 : line[i] == '}' ? -1 : 0;
      }
      // A stray "}" must not leave a negative depth: the next "{" would only bring it back to 0,
      // and a blank line inside that answer block would split the question.
      if (depth < 0) depth = 0;
    }
    if (end == text.size()) break;
    pos = end + 1;
  }
  // The last question needs no blank line after it. With a brace left open, everything to the end
  // of the text arrives here as one block.
  if (!current.text.empty()) blocks.push_back(std::move(current));
  return blocks;
}

enum class TextFormat { Plain, Html };

// "[html]" and the other format markers that may open a question's text.
TextFormat TakeFormatMarker(std::string_view& s) {
  // Advances the caller's view past the marker. Only "[html]" changes how the text is read; the
  // other markers are removed and their text is taken as plain. Markers are matched with exact
  // case.
  s = Trim(s);
  static const std::pair<const char*, TextFormat> kMarkers[] = {
      {"[html]", TextFormat::Html}, {"[moodle]", TextFormat::Plain}, {"[markdown]", TextFormat::Plain},
      {"[plain]", TextFormat::Plain}};
  for (const auto& [marker, format] : kMarkers) {
    const std::string_view m(marker);
    if (s.substr(0, m.size()) == m) {
      s.remove_prefix(m.size());
      return format;
    }
  }
  return TextFormat::Plain;
}

ImportedLine LineOf(std::string_view escaped, TextFormat format, PictureCache& pictures,
                    std::vector<std::string>& notes) {
  // Escapes are removed before the HTML is parsed, so an attribute written as src\="..." reaches
  // the parser with a plain "=".
  const std::string text = Unescape(Trim(escaped));
  if (format == TextFormat::Html) {
    // No files come with this format, so a picture in the markup can come only from a data:
    // address; HtmlToLine adds a note for the others.
    EmbeddedFiles none;
    return HtmlToLine(text, none, pictures, notes);
  }
  ImportedLine line;
  line.text = CollapseSpaces(ToCodePoints(text));
  return line;
}

struct Item {
  char marker;  // '=' or '~'
  bool weighted = false;
  double weight = 0;
  // A view into the text of the Block being parsed, so an Item must not outlive it.
  std::string_view text;
};

// The answer items of a brace body; feedback after "#" is dropped.
bool SplitItems(std::string_view body, std::vector<Item>& items) {
  std::size_t i = 0;
  while (i < body.size() && (body[i] == ' ' || body[i] == '\t' || body[i] == '\n' || body[i] == '\r')) ++i;
  while (i < body.size()) {
    const char marker = body[i];
    // Only the first item can fail here: each later round starts at the "=" or "~" where the
    // previous item stopped.
    if (marker != '=' && marker != '~') return false;
    std::size_t start = i + 1;
    std::size_t next = body.size();
    for (std::size_t k = start; k < body.size(); ++k) {
      if (body[k] == '\\') {
        ++k;
        continue;
      }
      if (body[k] == '=' || body[k] == '~') {
        next = k;
        break;
      }
    }
    Item item{marker, false, 0, {}};
    std::string_view text = body.substr(start, next - start);
    std::string_view t = Trim(text);
    // For "%50%weighted" the closing sign is at position 3, the number is "50" and the text starts
    // at position 4. The whole of the number must parse, so "%5x%" and "%%" make the body
    // malformed.
    if (!t.empty() && t.front() == '%') {
      const std::size_t close = t.find('%', 1);
      if (close == std::string_view::npos) return false;
      const std::string number(t.substr(1, close - 1));
      char* end = nullptr;
      item.weight = std::strtod(number.c_str(), &end);
      if (number.empty() || end != number.c_str() + number.size()) return false;
      item.weighted = true;
      t = t.substr(close + 1);
    }
    const std::size_t feedback = FindUnescaped(t, '#');
    item.text = feedback == std::string_view::npos ? t : t.substr(0, feedback);
    items.push_back(item);
    i = next;
  }
  return true;
}

}  // namespace

// Malformed ends the whole import with a line number, while a question of a kind the test cannot
// hold only adds a message and the loop goes on. One picture cache serves all blocks, so a picture
// repeated in several questions is decoded once.
Result<ParsedQuestions> ParseGift(std::string_view utf8) {
  ParsedQuestions out;
  PictureCache pictures;
  for (const Block& block : SplitBlocks(utf8)) {
    std::string_view s = block.text;
    std::string title;
    std::string_view trimmed = Trim(s);
    if (trimmed.substr(0, 2) == "::") {
      const std::size_t close = trimmed.find("::", 2);
      if (close == std::string_view::npos)
        return Malformed(block.firstLine, "название вопроса не закрыто знаками «::»");
      title = Unescape(Trim(trimmed.substr(2, close - 2)));
      trimmed = trimmed.substr(close + 2);
    }
    // Offset of trimmed within the block, after the spaces and title cut from its front. The brace
    // positions below count from trimmed, and LineAt needs them from the start of the block.
    const std::size_t base = static_cast<std::size_t>(trimmed.data() - block.text.data());
    const std::size_t open = FindUnescaped(trimmed, '{');
    std::string_view before = open == std::string_view::npos ? trimmed : trimmed.substr(0, open);
    // Moves only the view before; trimmed stays as it is, so open remains valid for it.
    const TextFormat format = TakeFormatMarker(before);

    ImportedQuestion q;
    q.sourceLine = block.firstLine;
    std::vector<std::string> notes;
    if (open == std::string_view::npos) {
      q.label = LabelOf(title, ToCodePoints(Unescape(before)));
      out.messages.push_back(SkipMessage(q, "пропущен: в нём нет ответов (описание без вопроса)."));
      continue;
    }
    const std::size_t close = FindUnescaped(trimmed, '}', open + 1);
    if (close == std::string_view::npos) return Malformed(LineAt(block, base + open), "нет закрывающей скобки «}»");
    const std::string_view body = Trim(trimmed.substr(open + 1, close - open - 1));
    const std::string_view after = Trim(trimmed.substr(close + 1));
    if (FindUnescaped(after, '{') != std::string_view::npos)
      return Malformed(LineAt(block, base + close), "в вопросе больше одного блока ответов");

    std::string questionText(before);
    // A missing-word question keeps its gap visible in the line.
    if (!after.empty()) {
      // Text after the braces means the gap is inside the sentence. "." after them gives "
      // _____.", without a space before the punctuation, and a word gives " _____ " followed by
      // that word.
      const char c = after.front();
      const bool punctuation = c == '.' || c == ',' || c == '!' || c == '?' || c == ';' || c == ':';
      questionText += std::string(punctuation ? " _____" : " _____ ") + std::string(after);
    }
    q.question = LineOf(questionText, format, pictures, notes);
    q.label = LabelOf(title, q.question.text);

    if (body.empty()) {
      out.messages.push_back(SkipMessage(q, "пропущен: вопрос-эссе не переносится в тест."));
      continue;
    }
    if (body.front() == '#') {
      out.messages.push_back(SkipMessage(q, "пропущен: числовой вопрос не переносится в тест."));
      continue;
    }
    {
      std::string_view word = body;
      const std::size_t hash = FindUnescaped(word, '#');
      // Cuts feedback, so "TRUE#Да" is still read as TRUE. Only these four upper-case spellings
      // count; other words go on to SplitItems.
      if (hash != std::string_view::npos) word = Trim(word.substr(0, hash));
      const bool isTrue = word == "T" || word == "TRUE";
      if (isTrue || word == "F" || word == "FALSE") {
        q.kind = QuestionKind::SingleChoice;
        for (const char* a : {"Верно", "Неверно"}) {
          ImportedLine line;
          line.text = ToCodePoints(a);
          q.answers.push_back(std::move(line));
        }
        // Follows the fixed order of the two answers above: "T" gives {true, false}, "F" gives
        // {false, true}.
        q.right = {isTrue, !isTrue};
        out.questions.push_back(std::move(q));
        continue;
      }
    }
    std::vector<Item> items;
    if (!SplitItems(body, items) || items.empty())
      return Malformed(LineAt(block, base + open), "ответ должен начинаться знаком «=» или «~»");
    bool anyWrong = false, matching = false;
    for (const Item& item : items) {
      anyWrong |= item.marker == '~';
      // One "=" item with "->" is enough to treat the whole question as matching.
      matching |= item.marker == '=' && item.text.find("->") != std::string_view::npos;
    }
    if (matching) {
      out.messages.push_back(SkipMessage(q, "пропущен: вопрос на соответствие не переносится в тест."));
      continue;
    }
    int rightCount = 0;
    for (const Item& item : items) {
      // A weight overrides the marker: "~%50%a" is right, "~%-50%b" and "=%0%c" are wrong.
      const bool right = item.weighted ? item.weight > 0 : item.marker == '=';
      q.answers.push_back(LineOf(item.text, format, pictures, notes));
      q.right.push_back(right);
      rightCount += right;
    }
    // The kind depends on the markers first. With no "~" at all the items are accepted spellings
    // of a typed answer, so "=a =b" is TypedAnswer. Otherwise the number of right ones decides:
    // "=a ~b" is SingleChoice, "~%50%a ~%50%b ~c" is MultipleChoice.
    if (!anyWrong) {
      q.kind = QuestionKind::TypedAnswer;
    } else if (rightCount == 0) {
      out.messages.push_back(SkipMessage(q, "пропущен: ни один ответ не отмечен как верный."));
      continue;
    } else {
      q.kind = rightCount == 1 ? QuestionKind::SingleChoice : QuestionKind::MultipleChoice;
    }
    // These questions are kept; the messages only tell what was lost from their text, such as a
    // picture. They use the label of q, so they come before it is moved.
    for (const std::string& note : notes) out.messages.push_back(SkipMessage(q, "— " + note + "."));
    out.questions.push_back(std::move(q));
  }
  return out;
}

}  // namespace kvizor::interchange
