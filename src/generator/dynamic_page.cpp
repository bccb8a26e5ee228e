/*
 * Writes a test as one HTML page whose script shows the questions one at a time, scores them and
 * runs a clock. DynamicPageWriter emits the page strictly from top to bottom: styles, script
 * variables, question data, page elements, the first call of Next, then the functions. Stored text
 * passes through the page system's conversion and the escaping for the literal it lands in, then
 * through Add or AddLineMarkup into a list of lines or a sink. The names in the emitted script tie
 * the parts together, so an array, element or field renamed in one method must be renamed in the
 * others that use it. The options read at construction decide which variants of the script are
 * written.
 */
#include "generator/dynamic_page.h"

#include <algorithm>
#include <array>

#include "document/cp1251.h"
#include "document/file_names.h"
#include "document/grade_scale.h"
#include "document/summary_text.h"
#include "generator/page_text.h"
#include "generator/script_literal.h"

namespace kvizor {
namespace {

// Follows the script version in the page's credit comment.
constexpr const char* kCredit = "KVIZOR";

// The kind is derived from VoprNomPravOtv alone, the same field that the scoring later reads the
// right answers from.
bool IsTypedAnswer(const Question& q) { return KindOf(q.VoprNomPravOtv) == QuestionKind::TypedAnswer; }
bool IsMultipleChoice(const Question& q) { return KindOf(q.VoprNomPravOtv) == QuestionKind::MultipleChoice; }
bool IsSingleChoice(const Question& q) { return KindOf(q.VoprNomPravOtv) == QuestionKind::SingleChoice; }

// The six values every style declaration and inline style of a line is built from. The two that come from
// stored text (the size and the font name) are already escaped for a style.
struct LineStyle {
  // Held without a closing semicolon, as is `family`; the other four carry their own. Code that
  // builds a style adds the semicolon for these two.
  std::string colour;
  std::string align;
  std::string weight;
  std::string size;
  std::string style;
  std::string family;
};

LineStyle StyleOf(const LineFormat& f, const FontCatalog& fonts) {
  LineStyle s;
  s.colour = ColourNameOf(f.ColorShrift);
  switch (f.Vyravniv) {
    case 0: s.align = "left;"; break;
    case 1: s.align = "center;"; break;
    case 2: s.align = "right;"; break;
    default: break;
  }
  s.weight = IsBold(f.Nachert) ? "bold;" : "normal;";
  s.size = InScriptLiteral(f.Razmer, ScriptLiteral::StyleValue) + "px;";
  s.style = IsItalic(f.Nachert) ? "italic;" : "normal;";
  s.family = InScriptLiteral(fonts.FontNameOf(f.Shrift), ScriptLiteral::StyleValue);
  return s;
}

// The page text of one character. Characters are written one at a time, so a run of spaces stays plain
// spaces, and so each byte always gives the same markup: a table per system, with the length the markup
// takes once it is made safe for a single-quoted literal.
struct CharacterPiece {
  std::string markup;
  std::size_t inLiteral = 0;
};
// The tables are filled on the first call and live until the program ends, so the returned
// reference stays valid. Index 1 serves RBSystem4 and index 0 whatever else is passed.
const CharacterPiece& CharacterMarkup(unsigned char c, PageSystem system) {
  static const auto tables = [] {
    std::array<std::array<CharacterPiece, 256>, 2> t;
    for (int unicode = 0; unicode < 2; ++unicode)
      for (int b = 0; b < 256; ++b) {
        CharacterPiece& piece = t[unicode][b];
        piece.markup = PageTextOf(std::string(1, static_cast<char>(b)),
                                  unicode ? PageSystem::RBSystem4 : PageSystem::RBSystem3);
        piece.inLiteral = InScriptLiteral(piece.markup, ScriptLiteral::SingleQuotedMarkup).size();
      }
    return t;
  }();
  return tables[system == PageSystem::RBSystem4 ? 1 : 0][c];
}

// Appends the line's text with its pictures, as markup made safe for a single-quoted script literal. The
// markup is measured first and built in place, a piece at a time: a line of millions of characters is
// neither grown step by step nor held a second time to be made safe.
//
// With `sink`, what is made goes on to the sink whenever a chunk is ready, and `out` stays small.
void AppendLineContent(std::string& out, const TestLine& line, int lineIndex, int questionIndex,
                       const std::string& variantSuffix, PageSystem system, PageSink* sink = nullptr) {
  const std::string& text = line.Text;
  // The file name comes from PictureStemOf, the shared naming rule for picture files, so the page
  // points at the name the slot's file has in the Images folder. A change of naming belongs in
  // that function, not here.
  auto picture = [&](std::size_t k, const PictureSlot& slot) {
    return "<img src=" +
           Quoted(std::string(kImagesFolderName) + "/" +
                  PictureStemOf(lineIndex, questionIndex, static_cast<int>(k), variantSuffix) + ".jpg") +
           " width=" + Quoted(std::to_string(slot.Width)) + " height=" + Quoted(std::to_string(slot.Height)) + ">";
  };
  // With a sink this pass is skipped, because `out` is emptied after each chunk and needs no large
  // reserve. Without one, the sum only sets the capacity: a wrong figure would cost a
  // reallocation, not a wrong page. The extra 64 leaves room for the tail that LineMarkup adds.
  if (!sink) {
    std::size_t size = 0;
    for (unsigned char c : text) size += CharacterMarkup(c, system).inLiteral;
    for (const SlotList::Entry& e : line.Pictures.Filled())
      if (e.index < text.size() && e.slot.HasPicture())
        size += InScriptLiteral(picture(e.index, e.slot), ScriptLiteral::SingleQuotedMarkup).size();
    out.reserve(out.size() + size + 64);
  }

  // Making markup safe looks a few characters ahead of a "<" (to "</script", say), so the markup is made
  // safe in chunks that never end within that reach of a "<": the result is the same as for the whole.
  constexpr std::size_t kChunk = 1 << 16;
  constexpr std::size_t kLookAhead = 16;  // more than the longest sequence looked for
  std::string pending;
  auto makeSafe = [&](bool last) {
    // Two look-ahead lengths beyond the chunk are collected first: one is held back, the other is
    // searched for a "less than" sign that would stand too near the cut.
    if (!last && pending.size() < kChunk + 2 * kLookAhead) return;
    std::size_t cut = pending.size();
    if (!last) {
      cut -= kLookAhead;
      // With 65568 bytes pending, the cut starts at 65552 and the search at 65536. A sign found at
      // 65540 moves the cut there, so that sign and the 28 bytes from it on wait for the next
      // round. A sign before 65536 has its full look-ahead inside this chunk. The cut never drops
      // below 65536, so each round makes progress.
      const auto lt = pending.find('<', cut - kLookAhead);
      if (lt != std::string::npos && lt < cut) cut = lt;
    }
    out += InScriptLiteral(pending.substr(0, cut), ScriptLiteral::SingleQuotedMarkup);
    pending.erase(0, cut);
    // Whatever `out` held on entry goes to the sink with the first chunk, so a caller that has
    // already sent its own text must clear the string before calling.
    if (sink) {
      sink->Append(out);
      out.clear();
    }
  };
  std::size_t k = 0;
  // Writes the characters from k up to, but not including, `until`. Since k is kept between calls,
  // each character is written once, whatever number of pictures interrupts the line.
  auto characters = [&](std::size_t until) {
    for (; k < until; ++k) {
      pending += CharacterMarkup(static_cast<unsigned char>(text[k]), system).markup;
      makeSafe(false);
    }
  };
  // Filled() has to give its entries in rising index order: k never moves back, and the first
  // index past the text ends the loop.
  for (const SlotList::Entry& e : line.Pictures.Filled()) {
    if (e.index >= text.size()) break;
    if (!e.slot.HasPicture()) continue;
    // A picture goes in front of the character at its index and does not replace it: "abc" with a
    // picture at 1 comes out as a, picture, b, c.
    characters(e.index);
    pending += picture(e.index, e.slot);
    makeSafe(false);
  }
  characters(text.size());
  // Flushes what was held back for the look-ahead; without this call the end of the line would be
  // lost.
  makeSafe(true);
}

// Holds one run of the page writer. It keeps references to the document, fonts, date and progress
// callback, so it must not outlive them; the functions at the end use it as a temporary within one
// expression.
class DynamicPageWriter {
 public:
  DynamicPageWriter(const TestDocument& doc, const FontCatalog& fonts, const std::string& dateText,
                    const ProgressFn& progress, PageSink* sink = nullptr)
      : sink_(sink),
        doc_(doc),
        fonts_(fonts),
        dateText_(dateText),
        progress_(progress),
        system_(doc.Output.System),
        unicode_(doc.Output.System == PageSystem::RBSystem4),
        countErrors_(doc.Output.CBError),
        sequential_(doc.Output.CBNoRnd),
        n_(std::clamp(doc.VoprMax, 0, doc.SlotCount())),
        variantSuffix_(VariantSuffixOf(doc)) {}

  // Good for one call, since the finished lines are moved out at the end. With a sink the returned
  // vector is empty. The order of the calls is the order of the page and, for the statements
  // outside functions, also the order in which the browser runs them.
  std::vector<std::string> Write() {
    Report(5);
    WriteHead();
    WriteStyleSheet();
    WriteScriptStart();
    WriteVariables();
    if (unicode_) WriteAcceptedAnswers();
    WriteQuestionData();
    WriteParagraphs();
    WriteTable();
    WriteDisplayElements();
    // Runs while the page loads, so the arrays, the table and the elements must already have been
    // created above it. The functions may follow later, because a script's function declarations
    // are known before its first statement runs.
    Add("  Next();");
    WriteClick();
    WriteNext();
    WriteReset();
    WriteSwap();
    WriteDraw();
    WriteRadioClick();
    WriteClock();
    // Closes the HTML comment opened at the start of the script; the two slashes hide the closing
    // mark from the script itself.
    Add("//-->");
    Add("</script>");
    Add("</body>");
    Add("</html>");
    Report(100);
    Report(0);
    return std::move(lines_);
  }

 private:
  void Add(std::string line) {
    if (sink_) {
      sink_->Append(line);
      sink_->EndLine();
    } else {
      lines_.push_back(std::move(line));
    }
  }
  void Report(int position) {
    if (progress_) progress_(position, 100);
  }
  // Question numbers run from 1 to n_ throughout the page, as in the script's arrays, while the
  // document counts from 0.
  const Question& QuestionAt(int q) const { return doc_.Questions[static_cast<std::size_t>(q - 1)]; }
  std::string UserText(const std::string& text) const { return PageTextOf(text, system_); }

  void WriteHead() {
    Add("<html>");
    Add("");
    Add("<head>");
    // Texts that are added without conversion, such as the project name, rely on this charset
    // matching their stored encoding.
    Add(R"(<meta http-equiv="Content-Type" Content="text/html; charset=Windows-1251">)");
    Add("  <title>");
    Add("    " + doc_.NameProject);
    Add("  </title>");
    Add("</head>");
    Add("<body>");
  }

  // `lastEnd` ends the last declaration: the paragraph rule passes a semicolon and goes on, the
  // cell rule also closes its brace with it.
  void AddDeclarations(const LineStyle& s, const char* lastEnd) {
    Add("      COLOR                 : " + s.colour + ";");
    Add("      TEXT-ALIGN            : " + s.align);
    Add("      FONT-WEIGHT           : " + s.weight);
    Add("      FONT-SIZE             : " + s.size);
    Add("      FONT-STYLE            : " + s.style);
    Add("      FONT-FAMILY           : \"" + s.family + "\"" + lastEnd);
  }

  void WriteStyleSheet() {
    const LineStyle first = StyleOf(doc_.Questions.front().Lines[0].Format, fonts_);
    Add("<STYLE type=text/css>");
    Add("    TABLE {");
    Add("      WIDTH                 : 100%}");
    Add("    DIV {");
    Add("      CURSOR                : hand}");
    Add("    P {");
    AddDeclarations(first, ";");
    Add("      TEXT-DECORATION       : none}");
    Add("    td {");
    AddDeclarations(first, ";}");
    Add("    BODY {");
    const PageBackground& bg = doc_.Background;
    // Both background lines are optional, which is why the closing brace of the rule sits on the
    // fixed declaration after them.
    if (bg.ColourOn) Add("      BACKGROUND-COLOR      : " + ColourNameOf(bg.ColourIndex) + ";");
    if (bg.PicturePresent)
      Add(std::string("      BACKGROUND-IMAGE      : url(") + kImagesFolderName + "/" + kBackgroundPictureName + ");");
    Add("      BACKGROUND-ATTACHMENT : scrool;}");
    Add("</STYLE>");
  }

  void WriteScriptStart() {
    Add(R"(  <script language="JavaScript">)");
    Add("  <!--");
    Add(Win(unicode_ ? "// Скрипт v2.4 (20.07.2004)" : "// Скрипт v1.2 (24.11.2003)") + " " + kCredit);
    Add(Win("// Дата создания:") + dateText_);
  }

  void WriteVariables() {
    // In the script, A counts right answers and Pro becomes their percentage. The counter i says
    // how many questions have been drawn, irnd is the number of the current one, and `is`
    // remembers the one shown before it so that Next can remove it.
    Add("    A        = 0;");
    if (countErrors_) {
      Add("    error    = 0;");
      Add("    err      = 0;");
    }
    Report(15);
    Add("    Pro      = 0;");
    Add("    k        = 0;");
    Add("    n        = " + std::to_string(n_) + ";");
    Add("    P12      = " + BoundaryText(doc_.Grades.P12) + ";");
    Add("    P23      = " + BoundaryText(doc_.Grades.P23) + ";");
    Add("    P34      = " + BoundaryText(doc_.Grades.P34) + ";");
    Add("    P45      = " + BoundaryText(doc_.Grades.P45) + ";");
    // In sequence rnd stays 1 for the whole run, and N depends on that. Otherwise this first value
    // does not matter, as N draws a new one before using it.
    Add(sequential_ ? "    rnd      = 1;" : "    rnd      = Math.floor(Math.random() * n);");
    Add("    i        = 0;");
    Add("    is       = 0;");
    Add("    irnd     = 0;");
    Add("    kolotv   = 0;");
    Add("    tmp      = 0;");
    Add("    row      = 0;");
    Add(R"(    str      = "";)");
    if (unicode_) Add(R"(    editstr  = "";)");
    for (int r = 1; r <= 5; ++r) Add("    swaprow" + std::to_string(r) + " = true;");
    if (unicode_) {
      Add("    koledit  = new Array (n+1);");
      Add("    edit     = new Array (n+1);");
      // The first index of `edit` is the answer, the second the question: edit[2][7] is the second
      // accepted answer of question 7.
      Add("    for (k=1; k<=5; k++) edit[k] = new Array ();");
    }
    Add("    rf       = new Array (n+1);");
    Add("    for (k=1; k<=5; k++) rf[k] = k;");
    Add("    rndvopr  = new Array (n+1);");
    Add("    for (k=1; k<=n; k++) rndvopr[k] = k;");
    Add("    tv       = new Array (n+1);");
    // The 6 is no limit. Script arrays grow when a higher index is assigned, and the loop below
    // fills entries up to n+1, so tests with more than five questions fit.
    Add("    to       = new Array (6);");
    Add("    for (k=1; k<=n+1; k++) to[k] = new Array ();");
    Add("    o1       = new Array (6);");
    Add("    for (k=1; k<=n+1; k++) o1[k] = new Array ();");
    Add("    o2       = new Array (n+1);");
    Add("    rd       = new Array (n+1);");
    Add(R"(    for (k=1; k<=n; k++) rd[k]="0";)");
    Add("    temp     = 0;");
    Add("    hour     = 0;");
    Add("    minute   = 0;");
    // Clock adds one before it shows anything, so the display starts at zero.
    Add("    second   = -1;");
    Add("    end      = false;");
  }

  // Only the unicode page holds its accepted answers as data: as character references they cannot be
  // compared inline, so the browser decodes them into a field and compares that (see the scoring).
  void WriteAcceptedAnswers() {
    for (int q = 1; q <= n_; ++q) {
      const Question& question = QuestionAt(q);
      // Zero marks a question that is not answered by typing. The shared scoring group tests for
      // more than zero and so passes over it.
      Add("    koledit[" + std::to_string(q) + "] = " +
          (IsTypedAnswer(question) ? std::to_string(question.VoprKolVariant) : std::string("0")) + ";");
    }
    for (int q = 1; q <= n_; ++q) {
      const Question& question = QuestionAt(q);
      for (int v = 1; v <= question.VoprKolVariant && v <= kMaxAnswerLines; ++v) {
        std::string answer;
        if (IsTypedAnswer(question)) {
          std::string quoted;
          for (char c : AcceptedAnswer(question.Lines[static_cast<std::size_t>(v)])) {
            if (c == '"')
              quoted += "&quot;";
            else
              quoted.push_back(c);
          }
          // Converting one character at a time keeps a run of spaces from being treated as a run,
          // as in CharacterMarkup.
          for (char c : quoted) answer += PageTextOf(std::string(1, c), system_);
        }
        Add("    edit[" + std::to_string(v) + "][" + std::to_string(q) + "] = \"" +
            InScriptLiteral(answer, ScriptLiteral::DoubleQuotedMarkup) + "\";");
      }
    }
  }

  // `head` followed by the line's markup, in one string that is built once; or, into a sink, as it is made.
  void AddLineMarkup(std::string head, const Question& question, int q, int lineIndex) {
    if (!sink_) {
      Add(LineMarkup(std::move(head), question, q, lineIndex));
      return;
    }
    const TestLine& line = question.Lines[static_cast<std::size_t>(lineIndex)];
    head = LineMarkupHead(std::move(head), line);
    sink_->Append(head);
    // The head is already in the sink. Left in place, it would be sent a second time with the
    // first chunk.
    head.clear();
    AppendLineContent(head, line, lineIndex, q - 1, variantSuffix_, system_, sink_);
    sink_->Append(kLineMarkupTail);
    sink_->EndLine();
  }

  static constexpr const char* kLineMarkupTail = "</div>';";

  std::string LineMarkupHead(std::string head, const TestLine& line) const {
    const LineStyle s = StyleOf(line.Format, fonts_);
    // The size and font name were escaped for a style in StyleOf; the finished style is then
    // escaped once more for the script literal around it. The order follows the nesting: the
    // browser undoes the literal first and reads the style afterwards.
    const std::string style = " color: " + s.colour + ";" + " text-align: " + s.align + " font-weight: " + s.weight +
                              " font-size: " + s.size + " font-style: " + s.style + " font-family: " + s.family + ";";
    head += "= '<div style=\"" + InScriptLiteral(style, ScriptLiteral::SingleQuotedMarkup) + "\">";
    return head;
  }

  std::string LineMarkup(std::string head, const Question& question, int q, int lineIndex) const {
    const TestLine& line = question.Lines[static_cast<std::size_t>(lineIndex)];
    head = LineMarkupHead(std::move(head), line);
    AppendLineContent(head, line, lineIndex, q - 1, variantSuffix_, system_);
    head += kLineMarkupTail;
    return head;
  }

  std::string TextFieldValue(const Question& question, int q) const {
    const LineStyle head = StyleOf(question.Lines[0].Format, fonts_);
    const std::string colour = ColourNameOf(question.Lines[1].Format.ColorShrift);
    const std::string style = " color: " + colour + ";" + " text-align: " + head.align + " font-weight: " +
                              head.weight + " font-size: " + head.size + " font-style: " + head.style +
                              " font-family: " + head.family + ";";
    return "= '<input style=\"" + InScriptLiteral(style, ScriptLiteral::SingleQuotedMarkup) +
           "\" size=\"25\" type=\"text\" name=\"T" + std::to_string(q) + "\">';";
  }

  void WriteQuestionData() {
    static const std::string kEmpty = "= \"\";";
    // Each question fills tv with its text, `to` with its answer texts, o1 with its boxes and o2
    // with its text field. Unused places get an empty string, because the page copies all of them
    // into elements and an unassigned entry would show as the word "undefined".
    for (int q = 1; q <= n_; ++q) {
      const Question& question = QuestionAt(q);
      const std::string qs = std::to_string(q);
      const bool typed = IsTypedAnswer(question);
      const int m = question.VoprKolVariant;
      AddLineMarkup("    tv[" + qs + "]    ", question, q, 0);
      for (int k = 1; k <= kMaxAnswerLines; ++k) {
        // For a typed answer the lines hold the accepted answers, so they must not be shown as
        // choices.
        const bool shown = k <= m && !typed;
        std::string head = "    to[" + qs + "][" + std::to_string(k) + "] ";
        if (shown) {
          AddLineMarkup(std::move(head), question, q, k);
        } else {
          Add(head + kEmpty);
        }
      }
      for (int k = 1; k <= kMaxAnswerLines; ++k) {
        std::string value = kEmpty;
        if (k <= m && !typed) {
          // A radio button carries its own verdict: "1" on a right line, "0" on the others.
          // Clicking it stores that value in rd, and the scoring only asks whether rd equals 1. A
          // checkbox carries no verdict; it is named C1 to C5 after its line, and the scoring
          // checks its state by that name.
          if (IsSingleChoice(question))
            value = std::string(R"~(= '<input onclick="rC()" TYPE="radio" NAME="R" VALUE=")~") +
                    (IsCorrectLine(k, question.VoprNomPravOtv) ? "1" : "0") + "\">';";
          else
            value = R"(= '<input TYPE="checkbox" NAME="C)" + std::to_string(k) + "\">';";
        }
        Add("    o1[" + qs + "][" + std::to_string(k) + "] " + value);
      }
      Add("    o2[" + qs + "]    " + (typed ? TextFieldValue(question, q) : kEmpty));
    }
  }

  void WriteParagraphs() {
    const KeyPhrases& p = doc_.Phrases;
    // Top and Time are created by script so that later code can rewrite them: Clock replaces the
    // content of Time on each tick, and Next puts the result into Top at the end.
    Add("  var Top        = document.createElement('P'); document.body.appendChild(Top);");
    Add("  Top.innerHTML  = '" + InScriptLiteral(UserText(p.Zagolovok), ScriptLiteral::SingleQuotedMarkup) + "';");
    Add("  var Time       = document.createElement('P'); document.body.appendChild(Time);");
    if (unicode_)
      Add("  Time.innerHTML =  '" + InScriptLiteral(UserText(p.ZagolovokTime), ScriptLiteral::SingleQuotedMarkup) +
          "&#58;&nbsp;&#48;';");
    else
      Add("  Time.innerHTML = '" + InScriptLiteral(p.ZagolovokTime, ScriptLiteral::SingleQuotedMarkup) + ": 0';");
  }

  // Builds eight rows, R0 to R7, of three cells each; a cell is named by row and column, so C23 is
  // the third cell of row 2. Row 0 takes the caption, row 1 the question, rows 2 to 6 the five
  // answers and row 7 the text field. Next, Reset and Swap rely on this layout.
  void WriteTable() {
    Add(R"(  document.write('<body><table id="T" border="0" style="WIDTH: 100%"><TBODY id="B">');)");
    Add("  for (j=0; j<=7; j++)");
    Add("  {");
    Add(R"(    document.write('<tr id="R'+j+'"><td valign="top" id="C'+j+'1" width=10% ></td><td align="center" valign="top" id="C'+j+'2" width=3% ></td><td valign="top" id="C'+j+'3"></td></tr>');)");
    Add("  };");
    Add("  document.write('</TBODY></table>');");
  }

  // Creates the elements of all questions in advance and fills them from the arrays. Their names
  // carry the question and line number, as in Dto_3_2, so later code reaches them through eval.
  // Showing a question then means moving its ready elements into the table.
  void WriteDisplayElements() {
    Add("  for (j=1; j<=n; j++)");
    Add("  {");
    Add(R"(    eval('var Dtv_'+j+' = document.createElement("Div")');)");
    Add("    for (k=1; k<=5; k++)");
    Add("    {");
    Add(R"(      eval('var Dto_'+j+'_'+k+' = document.createElement("Div")');)");
    Add(R"(      eval('var Do1_'+j+'_'+k+' = document.createElement("Div")');)");
    Add("    };");
    Add(R"(    eval('var Do2_'+j+' = document.createElement("Div")');)");
    Add("  };");
    Add("  for (j=1; j<=n; j++)");
    Add("  {");
    Add("    eval('Dtv_'+j+'.innerHTML= tv['+j+']');");
    Add("    for (k=1; k<=5; k++)");
    Add("    {");
    Add("      eval('Dto_'+j+'_'+k+'.innerHTML= to['+j+']['+k+']');");
    Add("      eval('Do1_'+j+'_'+k+'.innerHTML= o1['+j+']['+k+']');");
    Add("    };");
    Add("    eval('Do2_'+j+'.innerHTML= o2['+j+']');");
    Add("  };");
  }

  void AddErrorFlagLines() {
    if (!countErrors_) return;
    Add("        err=0;");
    Add("        if(rd[irnd]==0) err=1;");
  }

  void WriteClick() {
    Add("  function click()");
    Add("  {");
    Add("      try");
    Add("      {");
    // Clicking an answer's text works its box. From the clicked element two steps up lead to the
    // table cell; the cell before it holds the wrapper whose first child is the box. From a deeper
    // element the same two steps end below the cell, where there is no previous sibling, so the
    // line throws and the catch block tries again with one step more.
    Add("        window.event.srcElement.parentNode.parentNode.previousSibling.firstChild.firstChild.checked=!(window.event.srcElement.parentNode.parentNode.previousSibling.firstChild.firstChild.checked);");
    // Stores the box's value as a click on the box itself would; for a radio button this is the
    // "1" or "0" that the scoring reads.
    Add("        rd[irnd] = window.event.srcElement.parentNode.parentNode.previousSibling.firstChild.firstChild.value;");
    AddErrorFlagLines();
    Add("      }");
    Add("      catch (exception)");
    Add("      {");
    // A click on a picture or a nested element of the line lands one level deeper.
    Add("        window.event.srcElement.parentNode.parentNode.parentNode.previousSibling.firstChild.firstChild.checked=!(window.event.srcElement.parentNode.parentNode.parentNode.previousSibling.firstChild.firstChild.checked);");
    Add("        rd[irnd] = window.event.srcElement.parentNode.parentNode.parentNode.previousSibling.firstChild.firstChild.value;");
    AddErrorFlagLines();
    Add("      };");
    Add("  };");
  }

  // Closes the two brackets the caller left open. With error counting, AddErrorRaise has already
  // counted the question as wrong and a right answer takes that back: the net change is 0 when
  // right and 1 when wrong. The two must therefore be written as a pair.
  std::string ScoreTail() const { return countErrors_ ? ")) { A = A + 1; error--;};" : ")) A = A + 1;"; }

  void AddErrorRaise(int q) {
    if (countErrors_) Add("      if (irnd==" + std::to_string(q) + ") error++;");
  }

  // The boxes must match the marks exactly, with no credit for a part. Marks "101" on three lines
  // give: C1 checked, C2 not checked, C3 checked, all joined by "and". Mark v - 1 belongs to
  // answer line v.
  void WriteMultipleChoiceGroup(const Question& question, int q) {
    AddErrorRaise(q);
    std::string conditions;
    for (int v = 1; v <= question.VoprKolVariant && v <= kMaxAnswerLines; ++v) {
      const char digit = question.VoprNomPravOtv[static_cast<std::size_t>(v - 1)];
      // A mark that is neither "0" nor "1" (a hand-edited file) prescribes nothing; a comparison with
      // nothing after it would be a syntax error that stops the whole script.
      if (digit != '0' && digit != '1') continue;
      if (!conditions.empty()) conditions += " && ";
      conditions += "C" + std::to_string(v) + ".checked == " + (digit == '1' ? "true" : "false");
    }
    // Without answer lines (or marks) there is no box to get wrong; an empty condition would be a syntax
    // error too.
    if (conditions.empty()) conditions = "true";
    Add("      if ((irnd==" + std::to_string(q) + ") && (" + conditions + ScoreTail());
  }

  void WriteTypedAnswerGroupAscii(const Question& question, int q) {
    AddErrorRaise(q);
    const std::string qs = std::to_string(q);
    std::string conditions;
    for (int v = 1; v <= question.VoprKolVariant && v <= kMaxAnswerLines; ++v) {
      if (v > 1) conditions += " || ";
      // The comparison is exact, so case and spaces count. One match among the accepted answers is
      // enough, and the question number in the field name keeps it to this question's field.
      conditions += " T" + qs + ".value==\"" +
                    InScriptLiteral(AcceptedAnswer(question.Lines[static_cast<std::size_t>(v)]),
                                    ScriptLiteral::DoubleQuotedComparison) +
                    "\"";
    }
    // No accepted answer means no typed text can be right; an empty condition would stop the script.
    if (conditions.empty()) conditions = "false";
    Add("      if ((irnd==" + qs + ") && (" + conditions + ScoreTail());
  }

  // One group serves every typed-answer question: it walks the question's accepted answers in `edit`,
  // lets the browser decode each into a field and compares the field's value with what was typed.
  void WriteTypedAnswerGroupUnicode() {
    Add("      if (koledit[irnd]>0)");
    Add("      {");
    if (countErrors_) Add("        err = 1;");
    // The typed text must be saved first, because the loop below replaces the content of the
    // element that holds the field.
    Add("        eval('editstr = T'+irnd+'.value');");
    Add("        for (m=1; m<=koledit[irnd]; m++)");
    Add("        {");
    Add(R"(          str = '<input type="text" name="TT" value="' + edit[m][irnd] + '">;';)");
    Add("          eval('Do2_'+irnd+'.innerHTML=  str');");
    Add("          eval('if (TT.value == editstr) A = A + 1');");
    // Moves the counter past the end so that the loop stops at the first match; otherwise an
    // answer listed twice would count twice.
    Add("          eval('if (TT.value == editstr) m=koledit[irnd]+1');");
    if (countErrors_) Add("          eval('if (TT.value == editstr) err = 0');");
    Add("        };");
    if (countErrors_) {
      Add("        if (err > 0) error++;");
      Add("        err = 0;");
    }
    Add("      };");
  }

  // Each group tests irnd itself, so of all the groups written only those for the question on
  // screen take effect.
  void WriteScoringGroups() {
    bool sharedTypedGroupWritten = false;
    for (int q = 1; q <= n_; ++q) {
      const Question& question = QuestionAt(q);
      if (IsTypedAnswer(question)) {
        if (!unicode_) {
          WriteTypedAnswerGroupAscii(question, q);
        } else if (!sharedTypedGroupWritten) {
          WriteTypedAnswerGroupUnicode();
          sharedTypedGroupWritten = true;
        }
      } else if (IsMultipleChoice(question)) {
        WriteMultipleChoiceGroup(question, q);
      } else {
        AddErrorRaise(q);
        // Reset puts "0" into rd whenever a question comes up, so one left unanswered fails this
        // test.
        Add("      if ((irnd==" + std::to_string(q) + ") && (rd[irnd]==1" + ScoreTail());
      }
    }
  }

  // Shows i, the position in this run, not irnd, the question's number in the test.
  std::string CaptionLine() const {
    if (unicode_)
      return Win("        C03.innerHTML = '&#1042;&#1086;&#1087;&#1088;&#1086;&#1089;&nbsp;№&nbsp;' + i;");
    return Win("        C03.innerHTML = 'Вопрос №' + i;");
  }

  // Leaves a loop over the five answer lines open. AddPlaceAnswerLines closes it, so the two must
  // be called in this order; Next writes the removal of the old answers between them.
  void AddShowCurrentLines() {
    Add(R"(        eval('Dtv_'+irnd+'.style.visibility="visible"');)");
    Add(R"(        eval('Do2_'+irnd+'.style.visibility="visible"');)");
    Add("        eval('C13.appendChild(Dtv_'+irnd+')');");
    Add("        eval('C73.appendChild(Do2_'+irnd+')');");
    Add("        for (j=1; j<=5; j++)");
    Add("        {");
  }

  void AddPlaceAnswerLines() {
    Add(R"(          eval('Dto_'+irnd+'_'+j+'.style.visibility="visible"');)");
    Add(R"(          eval('Do1_'+irnd+'_'+j+'.style.visibility="visible"');)");
    // Answer j goes into row j+1, since row 1 holds the question: the box in the second cell, the
    // text in the third.
    Add("          eval('C'+(j+1)+'2.appendChild(Do1_'+irnd+'_'+j+')');");
    Add("          eval('C'+(j+1)+'3.appendChild(Dto_'+irnd+'_'+j+')');");
    Add("        };");
  }

  void WriteNext() {
    Add("  function Next()");
    Add("  {");
    Add("    if (i>0)");
    Add("    {");
    // Scoring comes before the counter and irnd change, because it judges the question still on
    // screen. The test on i skips it on the first call, when nothing has been shown yet.
    WriteScoringGroups();
    Add("    };");
    Add("    i++;");
    Add("    if (i<=n)");
    Add("    {");
    // N uses the value of i just raised, and it sets the irnd that the lines below show.
    Add("      N();");
    Add("      if (i>1)");
    Add("      {");
    Add(CaptionLine());
    Add("        eval('Dtv_'+is+'.removeNode(true)');");
    Add("        eval('Do2_'+is+'.removeNode(true)');");
    AddShowCurrentLines();
    Add("          eval('Dto_'+is+'_'+j+'.removeNode(true)');");
    Add("          eval('Do1_'+is+'_'+j+'.removeNode(true)');");
    AddPlaceAnswerLines();
    Add("        Reset();");
    Add("      }");
    Add("      else");
    Add("      {");
    // Taken on the first call only: it hides the elements of all questions, adds the two buttons
    // and starts the clock. Clock then keeps itself going, so starting it again for each question
    // would make the time run faster.
    Add("        for (j=1; j<=n; j++)");
    Add("        {");
    Add(R"(          eval('Dtv_'+j+'.style.visibility="hidden"');)");
    Add("          for (k=1; k<=5; k++)");
    Add("          {");
    Add(R"(            eval('Dto_'+j+'_'+k+'.style.visibility="hidden"');)");
    Add(R"(            eval('Do1_'+j+'_'+k+'.style.visibility="hidden"');)");
    Add("          };");
    Add(R"(          eval('Do2_'+j+'.style.visibility="hidden"');)");
    Add("        };");
    Add(Win(R"~(        C01.innerHTML = '<input type="button" name="B1" value="Сброс" onClick="Reset()">';)~"));
    Add(CaptionLine());
    Add(Win(R"~(        C11.innerHTML = '<input type="button" name="B2" value="Далее" onClick="Next()">';)~"));
    AddShowCurrentLines();
    AddPlaceAnswerLines();
    Add("        Reset();");
    Add("        Clock();");
    Add("      };");
    // Set only after the new question is in place, since the removal above still needs the
    // previous number.
    Add("      is = irnd;");
    Add("      for (j=1; j<=5; j++) { eval('Dto_'+irnd+'_'+j+'.onclick=click') };");
    // Follows the placing of the lines, because Swap looks into the answer cells and exchanges
    // whole rows.
    Add("      Swap();");
    Add("      Reset();");
    Add("    }");
    Add("    else");
    Add("    {");
    Add("      end = true;");
    Add("      for (k=1; k<=8; k++)");
    Add("      {");
    // Row 0 is deleted eight times: after each deletion the next row moves up, until all of R0 to
    // R7 are gone.
    Add("        T.deleteRow(0);");
    Add("      };");
    // With 7 right answers out of 10 this gives 70, the figure the grade boundaries are compared
    // with.
    Add("      Pro = ( 100 * A ) / n");
    WriteResult();
    Add("      Top.innerHTML = str;");
    Add("    };");
    Add("  };");
  }

  // The result and grade texts land in double-quoted literals that end up as Top's markup.
  std::string ResultText(const std::string& text) const {
    return InScriptLiteral(unicode_ ? UserText(text) : text, ScriptLiteral::DoubleQuotedMarkup);
  }

  void WriteResult() {
    const std::string caption = ResultText(doc_.Phrases.ZagolovokTrue);
    if (unicode_)
      Add("      str = \"&nbsp;" + caption + "&nbsp;\" + A + \". \";");
    else
      Add("      str = \" " + caption + " \" + A + \". \";");
    // A result equal to a boundary gets the higher grade: with P23 at 50, exactly 50 takes the
    // third text. As long as the boundaries rise, exactly one of the five conditions holds.
    static const char* const kGradeConditions[5] = {
        "      if (Pro<P12) str = str + ",
        "      if (Pro>=P12 && Pro<P23) str = str + ",
        "      if (Pro>=P23 && Pro<P34) str = str + ",
        "      if (Pro>=P34 && Pro<P45) str = str + ",
        "      if (Pro>=P45) str = str + ",
    };
    for (int g = 0; g < 5; ++g)
      Add(std::string(kGradeConditions[g]) + "\"" + ResultText(doc_.Grades.Texts[static_cast<std::size_t>(g)]) +
          "\";");
  }

  void WriteReset() {
    Add("  function Reset()");
    Add("  {");
    Add("    for (j=1; j<=n; j++)");
    Add("    {");
    Add("      for (k=1; k<=5; k++)");
    Add("      {");
    Add(R"(        eval('Do1_'+j+'_'+k+'.style.visibility="hidden"');)");
    Add("      };");
    Add(R"(      eval('Do2_'+j+'.style.visibility="hidden"');)");
    Add("    };");
    // After everything has been hidden, only the field and boxes of the current question are shown
    // again.
    Add(R"(    eval('Do2_'+irnd+'.style.visibility="visible"');)");
    Add("    for (j=1; j<=5; j++)");
    Add("    {");
    Add(R"(      eval('Do1_'+irnd+'_'+j+'.style.visibility="visible"');)");
    Add("      eval('C'+(j+1)+'2.appendChild(Do1_'+irnd+'_'+j+')');");
    Add("    };");
    // Writing the stored markup again empties the text field. On the unicode page it also brings
    // back the named field after the scoring has put its own field there.
    Add("    eval('Do2_'+irnd+'.innerHTML= o2['+irnd+']');");
    // Forgets the stored choice, so Reset also withdraws an answer already clicked.
    Add(R"(    rd[irnd]         = "0";)");
    Add("  };");
  }

  void WriteSwap() {
    Add("  function Swap()");
    Add("  {");
    // A row may be exchanged only while its flag is true. The flags are raised at each call, and
    // the one for the answer recorded first in rf is lowered at once.
    for (int r = 1; r <= 5; ++r) Add("    swaprow" + std::to_string(r) + "  = true;");
    for (int r = 1; r <= 5; ++r) {
      const std::string rs = std::to_string(r);
      Add("    if (rf[1]==\"" + rs + "\") swaprow" + rs + "=false;");
    }
    Add("    kolotv = 5;");
    static const char* const kCells[5] = {"C23", "C33", "C43", "C53", "C63"};
    static const char* const kCounts[5] = {"0", "0", "2", "3", "4"};
    for (int c = 0; c < 5; ++c)
      Add(std::string("    if (") + kCells[c] + ".innerHTML == \"&nbsp;\" || " + kCells[c] +
          ".innerHTML == \"\") kolotv = " + kCounts[c] + ";");
    Add("    for (j=1; j<=kolotv; j++)");
    Add("    {");
    // With kolotv at 5 this gives 2 to 5. It never gives 1, whose exchange would swap the first
    // answer with the question's own row.
    Add("      row = Math.floor(Math.random() * (kolotv - 1) ) + 2;");
    Add("      swap = false;");
    for (int v = 1; v <= 5; ++v) {
      const std::string vs = std::to_string(v);
      const std::string rowId = "R" + std::to_string(v + 1);
      // Answer row v has the id R(v+1). The whole row changes place with the one above it, so each
      // box stays beside its own text, and later code still finds the cells by their ids.
      Add("      if (row == " + vs + " && swaprow" + vs + " == true) {" + rowId + ".swapNode(" + rowId +
          ".previousSibling); swap = true; };");
    }
    Add("      if (swap) for(m=2; m<=5; m++) if (rf[m]==row) {tmp=rf[m]; rf[m]=rf[m-1]; rf[m-1]=tmp; swap = true; };");
    for (int v = 1; v <= 5; ++v) {
      const std::string vs = std::to_string(v);
      // Lowers the flag of the row just drawn, so a row drawn twice in one call is moved only
      // once.
      Add("      if (row == " + vs + ") swaprow" + vs + " = false;");
    }
    Add("    };");
    Add("  };");
  }

  void WriteDraw() {
    Add("  function N()");
    Add("  {");
    if (sequential_) {
      // With rnd fixed at 1, entry 1 holds the next question. At i = 1 it gives 1 and takes over 2
      // from entry 2; at i = 2 it gives 2 and takes over 3. The questions so come in their stored
      // order.
      Add("    irnd = rndvopr[rnd];");
      Add("    rndvopr[rnd] = rndvopr[i + 1];");
      Add("    rndvopr[i + 1] = irnd;");
    } else {
      // Draws among the entries not yet used and moves the drawn one behind them, so no question
      // comes twice. With n = 10 the first draw is from 1 to 10 and swaps with entry 10, the
      // second from 1 to 9 and swaps with entry 9.
      Add("    rnd = Math.floor(Math.random() * ((n + 1) - i)) + 1;");
      Add("    irnd = rndvopr[rnd];");
      Add("    rndvopr[rnd] = rndvopr[n - i + 1];");
      Add("    rndvopr[n - i + 1] = irnd;");
    }
    Add("  };");
  }

  void WriteRadioClick() {
    Add("  function rC()");
    Add("  {");
    // The value of the clicked button is the verdict that WriteQuestionData gave it, so nothing
    // needs to be looked up here.
    Add("    rd[irnd] = this.window.event.srcElement.value;");
    if (countErrors_) {
      Add("    err = 0;");
      Add("    if(rd[irnd]==0) err=1;");
    }
    Add("  };");
  }

  void WriteClock() {
    const KeyPhrases& p = doc_.Phrases;
    Add("  function Clock()");
    Add("  {");
    Add("    second++;");
    // The seconds carry first, so that a full minute can carry into the hour within the same tick.
    Add("    if (second>59) {second = 0; minute++};");
    Add("    if (minute>59) {minute = 0; hour++  };");
    if (unicode_)
      Add("    temp  = \"" + ResultText(p.ZagolovokTime) + "&#58;&nbsp;\" + hour;");
    else
      Add("    temp  = \"" + ResultText(p.ZagolovokTime) + ": \" + hour;");
    // Minutes and seconds below ten get a leading zero, the hour does not: 5 minutes 9 seconds
    // shows as 0:05:09.
    Add(R"(    temp += ((minute<10) ? ":0":":") + minute;)");
    Add(R"(    temp += ((second<10) ? ":0":":") + second;)");
    if (countErrors_) {
      if (unicode_)
        Add("    temp += \"&#46;&nbsp;" + ResultText(p.ZagolovokError) + "&#58;&nbsp;\" + error;");
      else
        Add("    temp += \". " + ResultText(p.ZagolovokError) + ": \" + error;");
    }
    Add("    Time.innerHTML  = temp;");
    // Each tick orders the next one, until Next sets `end` after the last question.
    Add(R"~(    if (end==false) id = setTimeout("Clock()", 1000);)~");
    Add("  };");
  }

  PageSink* sink_;  // null: the page is kept as lines
  const TestDocument& doc_;
  const FontCatalog& fonts_;
  const std::string& dateText_;
  const ProgressFn& progress_;
  const PageSystem system_;
  const bool unicode_;
  const bool countErrors_;
  const bool sequential_;
  // Limited to the questions the document really holds, so QuestionAt stays in range for 1 to n_
  // even when VoprMax is larger or negative.
  const int n_;
  const std::string variantSuffix_;
  std::vector<std::string> lines_;
};

}  // namespace

std::vector<std::string> WriteDynamicPage(const TestDocument& doc, const FontCatalog& fonts,
                                          const std::string& dateText, const ProgressFn& progress) {
  return DynamicPageWriter(doc, fonts, dateText, progress).Write();
}

// The page leaves through the sink line by line, and long question lines in chunks. The vector
// that Write returns is empty here and is dropped.
void WriteDynamicPage(const TestDocument& doc, const FontCatalog& fonts, const std::string& dateText,
                      const ProgressFn& progress, PageSink& sink) {
  DynamicPageWriter(doc, fonts, dateText, progress, &sink).Write();
}

}  // namespace kvizor
