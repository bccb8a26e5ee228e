#include "printing/print_layout.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "document/cp1251.h"
#include "document/text_util.h"
#include "generator/page_text.h"

namespace kvizor::printing {
namespace {

// Room on the sheet, in units of 1/96 inch.
constexpr int kQuestionGap = 18;      // after each question, so that one question never runs into the next
constexpr int kAnswerGap = 3;         // above each answer line
constexpr int kNumberColumn = 28;     // the least room for "12." before the question text
constexpr int kMarkSize = 12;         // a box a pupil can tick with a pencil (about 3 mm)
constexpr int kMarkGap = 6;           // between the box and its letter
constexpr int kWritingRoom = 34;      // the height of the blank line for a typed answer: one handwritten line
constexpr int kFieldRoom = 28;        // the height of each "Фамилия, имя" line
constexpr int kFieldGap = 10;         // between a field's caption and its line, and between two fields
constexpr int kHeaderGap = 24;        // between the fields to fill in and question 1
constexpr int kKeyLineGap = 4;
// Text sizes that can be printed: anything else in a file is damage and prints at the default size.
constexpr int kLargestPrintedPoints = 72;
constexpr int kDefaultPoints = 10;
constexpr int kCaptionPoints = 12;
constexpr int kHeadingPoints = 16;

// One row of the sheet with everything that stands in it, its coordinates measured from the row's top.
struct Strip {
  int height = 0;
  int spaceAbove = 0;  // dropped at the top of a page
  PrintedPage items;
};

void Shift(PrintedPage& items, int dx, int dy) {
  auto move = [&](Rect& r) {
    r.left += dx, r.right += dx;
    r.top += dy, r.bottom += dy;
  };
  for (TextRun& r : items.runs) move(r.bounds);
  for (PictureBox& p : items.pictures) move(p.bounds);
  for (AnswerMark& m : items.marks) move(m.bounds);
  for (WritingLine& w : items.rules) w.left += dx, w.right += dx, w.y += dy;
}

// Makes the strip `height` high at least; what stands in it keeps standing on its bottom line.
void GrowTo(Strip& strip, int height) {
  if (height <= strip.height) return;
  Shift(strip.items, 0, height - strip.height);
  strip.height = height;
}

GlyphFormat FixedFormat(const FontCatalog& fonts, int points, bool bold) {
  GlyphFormat f;
  f.fontName = fonts.FontNameOf(0);
  f.pointSize = points;
  f.bold = bold;
  return f;
}

GlyphFormat PrintFormatOf(const LineFormat& format, const FontCatalog& fonts) {
  GlyphFormat f = authoring::GlyphFormatOf(format, fonts);
  f.pointSize = PrintPointSize(format.Razmer);
  // White text shows on a coloured page background but vanishes on paper.
  if (f.red == 255 && f.green == 255 && f.blue == 255) f.red = f.green = f.blue = 0;
  return f;
}

// The number of a question and the letter of an answer in the look of their line, except that a font of
// signs has no letters to write them with.
GlyphFormat LabelFormatOf(GlyphFormat lineFormat, const FontCatalog& fonts) {
  constexpr int kSignFont = 4;  // "Symbol"
  if (lineFormat.fontName == fonts.FontNameOf(kSignFont)) lineFormat.fontName = fonts.FontNameOf(0);
  return lineFormat;
}

class Sheet {
 public:
  Sheet(const FontCatalog& fonts, authoring::GlyphMeasurer& measurer, const PageGeometry& geometry,
        std::vector<GlyphFormat>& formats)
      : fonts_(fonts), measurer_(measurer), geometry_(geometry), formats_(formats),
        heightBudget_(static_cast<long long>(kMaxPrintedPages) * geometry.ContentHeight()) {}

  // Whether the rows laid out so far would fill more than the most pages a test may take.
  bool OverBudget() const { return heightBudget_ < 0; }

  int TextWidth(const std::string& text, const GlyphFormat& format) {
    int w = 0;
    for (unsigned char c : text) w += measurer_.Measure(c, format).width;
    return w;
  }
  int TextHeight(const GlyphFormat& format) { return measurer_.Measure(' ', format).height; }

  TextRun Run(const std::string& text, const GlyphFormat& format, int left) {
    return TextRun{{left, 0, left + TextWidth(text, format), TextHeight(format)}, FormatIndex(format), text};
  }

  // Puts a run into the first strip at `left`, on the strip's bottom line; makes a strip when there is none.
  void AddToFirstRow(std::vector<Strip>& strips, TextRun run) {
    if (strips.empty()) strips.emplace_back();
    Strip& first = strips.front();
    GrowTo(first, run.bounds.Height());
    const int h = run.bounds.Height();
    run.bounds.top = first.height - h;
    run.bounds.bottom = first.height;
    first.items.runs.push_back(std::move(run));
  }

  // Flows a line between `left` and `left + width` word by word, as the picture editor does: a word ends
  // with a space, a word that does not fit the row starts the next one, and a word wider than the whole
  // row is broken where it reaches the edge, since paper cannot widen as the window does. Every picture
  // stands before its character, shrunk to fit the row and `maxPictureHeight` when it is larger.
  std::vector<Strip> Flow(const std::string& text, const SlotList* slots, const GlyphFormat& format, int align,
                          int left, int width) {
    std::vector<Strip> strips;
    row_.clear();
    word_.clear();
    rowWidth_ = wordWidth_ = 0;
    breaking_ = false;
    format_ = FormatIndex(format);
    const int glyphHeight = TextHeight(format);
    for (std::size_t i = 0; i < text.size() && !OverBudget(); ++i) {
      if (slots && i < slots->size()) {
        const PictureSlot& slot = (*slots)[i];
        if (slot.HasPicture()) {
          const auto [w, h] = FittedSize(slot.Width, slot.Height, width);
          Item item;
          item.width = w;
          item.height = h;
          item.picture = slot.Bitmap && !slot.Bitmap->pixels.empty() ? slot.Bitmap : nullptr;
          item.isPicture = true;
          AddToWord(strips, item, align, left, width);
        }
      }
      const unsigned char ch = static_cast<unsigned char>(text[i]);
      Item glyph;
      glyph.ch = ch;
      glyph.width = measurer_.Measure(ch, format).width;
      glyph.height = glyphHeight;
      AddToWord(strips, glyph, align, left, width);
      if (ch == ' ') CommitWord(strips, align, left, width);
    }
    CommitWord(strips, align, left, width);
    if (!row_.empty()) FinishRow(strips, align, left, width);
    return strips;
  }

  const PageGeometry& Geometry() const { return geometry_; }
  const FontCatalog& Fonts() const { return fonts_; }

 private:
  struct Item {
    int width = 0, height = 0;
    bool isPicture = false;
    unsigned char ch = 0;
    PicturePtr picture;
    int x = 0;  // within the row, from its left end
  };

  // A picture keeps its shape when it is shrunk to the row's width or to a page's height.
  std::pair<int, int> FittedSize(int w, int h, int rowWidth) const {
    w = std::abs(w);
    h = std::abs(h);
    const double scale = std::min({1.0, double(rowWidth) / w, double(geometry_.ContentHeight()) / h});
    if (scale >= 1.0) return {w, h};
    return {std::max(1, int(w * scale)), std::max(1, int(h * scale))};
  }

  // A word wider than the row is broken as it comes, so that a line of millions of characters without
  // a space never stands in memory as one word.
  void AddToWord(std::vector<Strip>& strips, const Item& item, int align, int left, int width) {
    word_.push_back(item);
    wordWidth_ += item.width;
    if (wordWidth_ > width) {
      CommitWord(strips, align, left, width);
      breaking_ = true;
    }
  }

  void Append(const Item& item) {
    row_.push_back(item);
    row_.back().x = rowWidth_;
    rowWidth_ += item.width;
  }

  // Places the word measured so far. The rest of a word that was already broken goes on where its
  // beginning ended.
  void CommitWord(std::vector<Strip>& strips, int align, int left, int width) {
    const bool continued = breaking_;
    breaking_ = false;
    if (word_.empty()) return;
    if (!continued && !row_.empty() && rowWidth_ + wordWidth_ > width) FinishRow(strips, align, left, width);
    if (continued || wordWidth_ > width) {
      for (const Item& item : word_) {
        if (!row_.empty() && rowWidth_ + item.width > width) FinishRow(strips, align, left, width);
        Append(item);
      }
    } else {
      for (const Item& item : word_) Append(item);
    }
    word_.clear();
    wordWidth_ = 0;
  }

  void FinishRow(std::vector<Strip>& strips, int align, int left, int width) {
    // The spaces that end a row take no room in its alignment.
    int shown = rowWidth_;
    for (auto it = row_.rbegin(); it != row_.rend() && !it->isPicture && it->ch == ' '; ++it) shown -= it->width;
    int x0 = left;
    if (align == 1) x0 = left + width / 2 - shown / 2;
    else if (align == 2) x0 = left + width - shown;
    x0 = std::max(left, x0);

    Strip strip;
    for (const Item& item : row_) strip.height = std::max(strip.height, item.height);
    TextRun* run = nullptr;
    for (const Item& item : row_) {
      const int x = x0 + item.x;
      if (item.isPicture) {
        strip.items.pictures.push_back({{x, strip.height - item.height, x + item.width, strip.height}, item.picture});
        run = nullptr;
      } else if (item.ch == ' ') {
        run = nullptr;
      } else {
        if (!run) {
          strip.items.runs.push_back({{x, strip.height - item.height, x, strip.height}, format_, {}});
          run = &strip.items.runs.back();
        }
        run->text.push_back(static_cast<char>(item.ch));
        run->bounds.right = x + item.width;
      }
    }
    heightBudget_ -= strip.height;
    strips.push_back(std::move(strip));
    row_.clear();
    rowWidth_ = 0;
  }

  int FormatIndex(const GlyphFormat& format) {
    for (std::size_t i = formats_.size(); i-- > 0;)
      if (formats_[i] == format) return static_cast<int>(i);
    formats_.push_back(format);
    return static_cast<int>(formats_.size()) - 1;
  }

  const FontCatalog& fonts_;
  authoring::GlyphMeasurer& measurer_;
  PageGeometry geometry_;
  std::vector<GlyphFormat>& formats_;
  long long heightBudget_;
  std::vector<Item> row_, word_;
  int rowWidth_ = 0, wordWidth_ = 0;
  int format_ = 0;
  bool breaking_ = false;  // the word being measured is wider than a row and already broken
};

// Places strips on pages: a block that fits on a page is never split, one that is higher than a page
// breaks between rows.
class Paginator {
 public:
  explicit Paginator(PrintLayout& out) : out_(out) {}

  void NewPage() {
    out_.pages.emplace_back();
    y_ = out_.geometry.ContentTop();
  }

  QuestionPlace Place(std::vector<Strip> block, int gapAfter) {
    if (out_.pages.empty()) NewPage();
    const PageGeometry& g = out_.geometry;
    int total = 0;
    for (std::size_t i = 0; i < block.size(); ++i) total += block[i].height + (i > 0 ? block[i].spaceAbove : 0);
    if (!AtTop() && y_ + total > g.ContentBottom() && total <= g.ContentHeight()) NewPage();
    QuestionPlace place;
    place.firstPage = Page();
    place.top = y_;
    for (std::size_t i = 0; i < block.size(); ++i) {
      Strip& s = block[i];
      if (i > 0 && !AtTop()) y_ += s.spaceAbove;
      if (y_ + s.height > g.ContentBottom() && !AtTop()) NewPage();
      if (i == 0) place.top = y_, place.firstPage = Page();
      PrintedPage& items = s.items;
      Shift(items, 0, y_);
      PrintedPage& page = out_.pages.back();
      std::move(items.runs.begin(), items.runs.end(), std::back_inserter(page.runs));
      std::move(items.pictures.begin(), items.pictures.end(), std::back_inserter(page.pictures));
      std::move(items.marks.begin(), items.marks.end(), std::back_inserter(page.marks));
      std::move(items.rules.begin(), items.rules.end(), std::back_inserter(page.rules));
      y_ += s.height;
    }
    place.lastPage = Page();
    place.bottom = y_;
    y_ += gapAfter;
    return place;
  }

 private:
  bool AtTop() const { return y_ <= out_.geometry.ContentTop(); }
  int Page() const { return static_cast<int>(out_.pages.size()) - 1; }

  PrintLayout& out_;
  int y_ = 0;
};

void Append(std::vector<Strip>& to, std::vector<Strip> strips) {
  std::move(strips.begin(), strips.end(), std::back_inserter(to));
}

std::string TrimSpaces(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

std::vector<Strip> HeaderBlock(const TestDocument& doc, Sheet& sheet) {
  const PageGeometry& g = sheet.Geometry();
  std::vector<Strip> block;
  const std::string theme = TrimSpaces(doc.Phrases.Zagolovok);
  if (!theme.empty()) {
    block = sheet.Flow(theme + " ", nullptr, FixedFormat(sheet.Fonts(), kHeadingPoints, true), 1, g.ContentLeft(),
                       g.ContentWidth());
  }
  const GlyphFormat caption = FixedFormat(sheet.Fonts(), kCaptionPoints, false);
  // A caption with a line to write on that runs from it to `right`.
  auto field = [&](Strip& strip, const std::string& text, int left, int right) {
    TextRun run = sheet.Run(text, caption, left);
    run.bounds.top = kFieldRoom - run.bounds.Height();
    run.bounds.bottom = kFieldRoom;
    strip.items.rules.push_back({run.bounds.right + kFieldGap, right, kFieldRoom - 1});
    strip.items.runs.push_back(std::move(run));
  };
  Strip name;
  name.height = kFieldRoom;
  name.spaceAbove = block.empty() ? 0 : kFieldGap;
  field(name, NameFieldCaption(), g.ContentLeft(), g.ContentRight());
  block.push_back(std::move(name));
  Strip classAndDate;
  classAndDate.height = kFieldRoom;
  classAndDate.spaceAbove = kFieldGap;
  const int middle = g.ContentLeft() + g.ContentWidth() / 2;
  field(classAndDate, ClassFieldCaption(), g.ContentLeft(), middle - 2 * kFieldGap);
  field(classAndDate, DateFieldCaption(), middle, g.ContentRight());
  block.push_back(std::move(classAndDate));
  return block;
}

std::vector<Strip> QuestionBlock(const Question& q, int number, Sheet& sheet) {
  const PageGeometry& g = sheet.Geometry();
  const FontCatalog& fonts = sheet.Fonts();
  const TestLine& questionLine = q.Lines[0];
  const GlyphFormat qFormat = PrintFormatOf(questionLine.Format, fonts);
  const GlyphFormat numberFormat = LabelFormatOf(qFormat, fonts);
  const std::string numberText = std::to_string(number) + ".";
  const int indent = std::max(kNumberColumn, sheet.TextWidth(numberText + " ", numberFormat));
  const int textLeft = g.ContentLeft() + indent;

  std::vector<Strip> block = sheet.Flow(questionLine.Text, &questionLine.Pictures, qFormat,
                                        questionLine.Format.Vyravniv, textLeft, g.ContentRight() - textLeft);
  sheet.AddToFirstRow(block, sheet.Run(numberText, numberFormat, g.ContentLeft()));

  const QuestionKind kind = KindOf(q.VoprNomPravOtv);
  if (kind == QuestionKind::TypedAnswer) {
    Strip blank;
    blank.height = kWritingRoom;
    blank.spaceAbove = kAnswerGap;
    blank.items.rules.push_back({textLeft, g.ContentRight(), kWritingRoom - 1});
    block.push_back(std::move(blank));
    return block;
  }
  const int answers = std::clamp(q.VoprKolVariant, 0, kMaxAnswerLines);
  for (int k = 1; k <= answers; ++k) {
    const TestLine& line = q.Lines[static_cast<std::size_t>(k)];
    const GlyphFormat aFormat = PrintFormatOf(line.Format, fonts);
    const GlyphFormat labelFormat = LabelFormatOf(aFormat, fonts);
    const int labelLeft = textLeft + (kind == QuestionKind::None ? 0 : kMarkSize + kMarkGap);
    int labelColumn = 0;
    for (int j = 1; j <= kMaxAnswerLines; ++j)
      labelColumn = std::max(labelColumn, sheet.TextWidth(AnswerLabel(j) + " ", labelFormat));
    const int answerLeft = labelLeft + labelColumn;
    std::vector<Strip> strips =
        sheet.Flow(line.Text, &line.Pictures, aFormat, line.Format.Vyravniv, answerLeft, g.ContentRight() - answerLeft);
    sheet.AddToFirstRow(strips, sheet.Run(AnswerLabel(k), labelFormat, labelLeft));
    Strip& first = strips.front();
    if (kind != QuestionKind::None) {
      // The box stands level with the middle of its letter.
      GrowTo(first, kMarkSize);
      const Rect& label = first.items.runs.back().bounds;
      int top = label.top + (label.Height() - kMarkSize) / 2;
      if (top < 0) {
        GrowTo(first, first.height - top);
        top = 0;
      }
      const MarkShape shape = kind == QuestionKind::MultipleChoice ? MarkShape::Square : MarkShape::Circle;
      first.items.marks.push_back({{textLeft, top, textLeft + kMarkSize, top + kMarkSize}, shape});
    }
    first.spaceAbove = kAnswerGap;
    Append(block, std::move(strips));
  }
  return block;
}

}  // namespace

int PrintedQuestionCount(const TestDocument& doc) { return std::clamp(doc.VoprMax, 0, doc.SlotCount()); }

const std::string& AnswerLabel(int answerLine) {
  static const std::array<std::string, kMaxAnswerLines> labels = {Win("а)"), Win("б)"), Win("в)"), Win("г)"),
                                                                 Win("д)")};
  return labels[static_cast<std::size_t>(std::clamp(answerLine, 1, kMaxAnswerLines) - 1)];
}

std::string AnswerKeyText(const Question& question) {
  const int answers = std::clamp(question.VoprKolVariant, 0, kMaxAnswerLines);
  std::string text;
  auto add = [&](const std::string& piece, const char* separator) {
    if (!text.empty()) text += separator;
    text += piece;
  };
  const std::string& value = question.VoprNomPravOtv;
  switch (KindOf(value)) {
    case QuestionKind::SingleChoice:
      for (int k = 1; k <= answers; ++k)
        if (IsCorrectLine(k, value)) add(AnswerLabel(k).substr(0, 1), ", ");
      break;
    case QuestionKind::MultipleChoice:
      // Only the lines the pupil sees count: a mark left on a line that was removed names no answer.
      for (int k = 1; k <= answers; ++k)
        if (value[static_cast<std::size_t>(k - 1)] == '1') add(AnswerLabel(k).substr(0, 1), ", ");
      break;
    case QuestionKind::TypedAnswer:
      for (int k = 1; k <= answers; ++k) {
        const std::string accepted = TrimSpaces(question.Lines[static_cast<std::size_t>(k)].Text);
        if (!accepted.empty()) add(accepted, "; ");
      }
      break;
    case QuestionKind::None: break;
  }
  return text.empty() ? Win("—") : text;
}

const std::string& NameFieldCaption() {
  static const std::string s = Win("Фамилия, имя");
  return s;
}
const std::string& ClassFieldCaption() {
  static const std::string s = Win("Класс");
  return s;
}
const std::string& DateFieldCaption() {
  static const std::string s = Win("Дата");
  return s;
}
const std::string& AnswerKeyHeading() {
  static const std::string s = Win("Ключ ответов");
  return s;
}

int PrintPointSize(const std::string& razmer) {
  const int points = ParseWholeNumber(razmer).value_or(0);
  return points >= 1 && points <= kLargestPrintedPoints ? points : kDefaultPoints;
}

Result<PrintLayout> LayOutForPrint(const TestDocument& doc, const FontCatalog& fonts,
                                   authoring::GlyphMeasurer& measurer, const PrintOptions& options) {
  PrintLayout out;
  out.geometry = options.geometry;
  Sheet sheet(fonts, measurer, out.geometry, out.formats);
  const auto tooLong = [] {
    return Failure{{}, "the test would take more than " + std::to_string(kMaxPrintedPages) + " pages", 0};
  };
  Paginator pages(out);
  pages.NewPage();
  pages.Place(HeaderBlock(doc, sheet), kHeaderGap);

  const int count = PrintedQuestionCount(doc);
  out.questions.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    auto block = QuestionBlock(doc.Questions[static_cast<std::size_t>(i)], i + 1, sheet);
    if (sheet.OverBudget()) return tooLong();
    out.questions.push_back(pages.Place(std::move(block), kQuestionGap));
  }

  if (options.answerKey) {
    pages.NewPage();
    out.keyPage = static_cast<int>(out.pages.size()) - 1;
    const PageGeometry& g = out.geometry;
    pages.Place(sheet.Flow(AnswerKeyHeading() + " ", nullptr, FixedFormat(fonts, kHeadingPoints, true), 1,
                           g.ContentLeft(), g.ContentWidth()),
                kHeaderGap);
    const GlyphFormat keyFormat = FixedFormat(fonts, kCaptionPoints, false);
    for (int i = 0; i < count; ++i) {
      const std::string line =
          std::to_string(i + 1) + ". " + AnswerKeyText(doc.Questions[static_cast<std::size_t>(i)]) + " ";
      pages.Place(sheet.Flow(line, nullptr, keyFormat, 0, g.ContentLeft(), g.ContentWidth()), kKeyLineGap);
      if (sheet.OverBudget()) return tooLong();
    }
  }
  if (out.pages.size() > static_cast<std::size_t>(kMaxPrintedPages)) return tooLong();
  // Sheets that come apart must go back together in order: each carries its number in the bottom margin.
  if (out.pages.size() > 1) {
    const GlyphFormat numberFormat = FixedFormat(fonts, kDefaultPoints, false);
    const PageGeometry& g = out.geometry;
    for (std::size_t i = 0; i < out.pages.size(); ++i) {
      const std::string number = std::to_string(i + 1);
      TextRun run = sheet.Run(number, numberFormat, 0);
      const int w = run.bounds.Width(), h = run.bounds.Height();
      run.bounds.left = g.ContentLeft() + g.ContentWidth() / 2 - w / 2;
      run.bounds.right = run.bounds.left + w;
      run.bounds.top = g.ContentBottom() + (g.margin - h) / 2;
      run.bounds.bottom = run.bounds.top + h;
      out.pages[i].runs.push_back(std::move(run));
    }
  }
  return out;
}

}  // namespace kvizor::printing
