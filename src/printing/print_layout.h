#pragma once
// The test on paper as plain data: every page with the text runs, pictures, answer boxes and lines to
// write on that stand on it. The layout is made once from the document and the picture editor's glyph
// measurer; the PDF verb and the program's print preview only paint what it says, so a test checks the
// paper without painting anything.
//
// Coordinates are in units of 1/96 inch, the pixel in which a picture's width and height are stored: a
// picture prints at the size the picture editor shows it, and text at the point size the teacher chose.

#include <string>
#include <vector>

#include "authoring/glyph_format.h"
#include "authoring/picture_geometry.h"
#include "document/fonts.h"
#include "document/model.h"
#include "document/result.h"

namespace kvizor::printing {

using authoring::GlyphFormat;
using authoring::Rect;

constexpr int kUnitsPerInch = 96;

// An A4 portrait sheet: 210 by 297 mm at 96 units to the inch, with margins that every office printer can
// print inside.
struct PageGeometry {
  int width = 794;
  int height = 1123;
  int margin = 57;  // 15 mm

  int ContentLeft() const { return margin; }
  int ContentRight() const { return width - margin; }
  int ContentTop() const { return margin; }
  int ContentBottom() const { return height - margin; }
  int ContentWidth() const { return ContentRight() - ContentLeft(); }
  int ContentHeight() const { return ContentBottom() - ContentTop(); }
};

// A piece of one row's text in one format, without a picture inside it. `text` is Windows-1251 with no
// spaces at its ends: the gaps between runs are the spaces.
struct TextRun {
  Rect bounds;     // the glyphs' boxes; the glyphs stand on the bottom line
  int format = 0;  // into PrintLayout::formats: a test has a handful of formats and many thousand runs
  std::string text;
};

// A picture stretched to `bounds`. A slot whose picture could not be read keeps its room, with no picture.
struct PictureBox {
  Rect bounds;
  PicturePtr picture;
};

enum class MarkShape { Square, Circle };

// The empty box before an answer line: a square where several answers may be right, a circle where one is.
struct AnswerMark {
  Rect bounds;
  MarkShape shape = MarkShape::Circle;
};

// A horizontal line to write on.
struct WritingLine {
  int left = 0, right = 0, y = 0;
};

// A sheet's content; when a test takes more than one sheet, its last run is the page number below the
// margin.
struct PrintedPage {
  std::vector<TextRun> runs;
  std::vector<PictureBox> pictures;
  std::vector<AnswerMark> marks;
  std::vector<WritingLine> rules;
};

// Where question i (from 0) landed: its first and last page and the vertical extent on each.
struct QuestionPlace {
  int firstPage = 0, lastPage = 0;
  int top = 0, bottom = 0;  // top on the first page, bottom on the last
};

struct PrintLayout {
  PageGeometry geometry;
  std::vector<GlyphFormat> formats;
  std::vector<PrintedPage> pages;
  std::vector<QuestionPlace> questions;
  int keyPage = -1;  // the first page of the answer key; -1 without one
};

struct PrintOptions {
  bool answerKey = false;
  PageGeometry geometry;
};

// The questions a printed test holds: the committed ones, in file order.
int PrintedQuestionCount(const TestDocument& doc);

// The letters that label answer lines 1..5: "а)".."д)" (Windows-1251).
const std::string& AnswerLabel(int answerLine);

// One line of the answer key without its number: "а, в" for choice questions, the accepted answers joined
// by "; " for a typed answer, "—" when the teacher marked nothing (Windows-1251).
std::string AnswerKeyText(const Question& question);

// The fixed texts of the sheet (Windows-1251).
const std::string& NameFieldCaption();   // "Фамилия, имя"
const std::string& ClassFieldCaption();  // "Класс"
const std::string& DateFieldCaption();   // "Дата"
const std::string& AnswerKeyHeading();   // "Ключ ответов"

// The point size a line prints at: the size the teacher chose; a damaged size prints at the default.
int PrintPointSize(const std::string& razmer);

// The most pages a printed test may take. A real test of 1000 questions takes a few hundred; a file whose
// text would fill more (one line of forty million characters, say) is refused before it fills the memory.
constexpr int kMaxPrintedPages = 3000;

// The layout, or a failure when the test would take more than kMaxPrintedPages pages.
Result<PrintLayout> LayOutForPrint(const TestDocument& doc, const FontCatalog& fonts,
                                   authoring::GlyphMeasurer& measurer, const PrintOptions& options);

}  // namespace kvizor::printing
