/*
 * Builds the whole test page in memory as a list of lines, one section after another in document
 * order. The sections are not self-contained: the table opened for the questions is closed by the
 * button section, and the body and html tags are closed by the grade label, so their order is
 * fixed. Markup and script meet only through generated names such as R3, C3C2, T3, ProgressBar1
 * and Label1, so a name changed where a control is written must also change where the handler
 * reads or sets it. Question numbers are 1-based throughout and are turned into indexes only at
 * the point of access.
 */
#include "generator/vbscript_page.h"

#include <algorithm>
#include <utility>

#include "document/cp1251.h"
#include "document/file_names.h"
#include "document/grade_scale.h"
#include "document/summary_text.h"
#include "generator/page_text.h"
#include "generator/script_literal.h"

namespace kvizor {
namespace {

// Used where an attribute value cannot be wrapped by one Quoted call, above all the button's
// ONCLICK, whose value opens on one output line and closes many lines later.
constexpr char kDq = '"';

// The kinds the page tells apart; a text of no kind is written as a multiple-choice question.
enum class PageKind { Single, Multiple, Typed };

// The layout and the scoring both ask this function, so a question is always scored through the
// kind of control it was drawn with. QuestionKind::None ends up as Multiple and gets check boxes.
PageKind PageKindOf(const Question& q) {
  switch (KindOf(q.VoprNomPravOtv)) {
    case QuestionKind::TypedAnswer: return PageKind::Typed;
    case QuestionKind::SingleChoice: return PageKind::Single;
    case QuestionKind::MultipleChoice:
    case QuestionKind::None: break;
  }
  return PageKind::Multiple;
}

// " align="center"" and " align="right"" for the header and caption paragraphs; nothing otherwise.
std::string ParagraphAlign(int vyravniv) {
  if (vyravniv == 1) return " align=" + Quoted("center");
  if (vyravniv == 2) return " align=" + Quoted("right");
  return {};
}

// The caller passes the start of the tag up to "face=", which lets each place keep its own
// indentation. The closing tag is also left to the caller.
std::string FontElement(const std::string& opening, const LineFormat& f, const FontCatalog& fonts) {
  std::string line = opening + Quoted(fonts.FontNameOf(f.Shrift));
  const std::string size = HtmlSizeOf(f.Razmer);
  // A size of "0" stands for no size attribute at all, so the surrounding default size applies.
  if (size != "0") line += " size=" + Quoted(size);
  line += " color=" + Quoted(ColourNameOf(f.ColorShrift)) + ">";
  return line;
}

// The ActiveX controls take their font as a parameter rather than from font elements. The text
// boxes and the grade label both use this name, so they switch to the Kazakh face together.
std::string ActiveXFontName(ScriptFontMode mode) {
  return mode == ScriptFontMode::Kazakh ? "TimesKaz" : "Times New Roman";
}

// Each section method appends to out_ and relies on what earlier sections left open. The object is
// meant for a single Write call, and it borrows the document and the font catalog, which must
// outlive it.
class PageWriter {
 public:
  PageWriter(const TestDocument& doc, const FontCatalog& fonts)
      : doc_(doc),
        fonts_(fonts),
        system_(doc.Output.System),
        variantSuffix_(VariantSuffixOf(doc)),
        questionCount_(std::clamp(doc.VoprMax, 0, doc.SlotCount())) {}

  // The handler written by ScoringButton refers to controls placed after it, which works because
  // it runs only when the button is pressed.
  std::vector<std::string> Write() {
    Head();
    BodyStart();
    Header();
    Table();
    ScoringButton();
    // ScoringButton tests the same flag before it assigns ProgressBar1.Value. The two tests must
    // stay in step, or the handler would address a control that is not on the page.
    if (doc_.Output.CBIndicator) ProgressBar();
    GradeLabel();
    // The lines are moved out, so the writer must not be used again after this.
    return std::move(out_);
  }

 private:
  // Takes a question number from 1 and does no range check. The callers loop from 1 to
  // questionCount_, which the constructor has limited to the existing slots.
  const Question& QuestionAt(int q) const { return doc_.Questions[static_cast<std::size_t>(q - 1)]; }
  // Read even when no question is committed, because the page header is always written. The
  // document therefore needs at least one question slot.
  const LineFormat& HeaderFormat() const { return doc_.Questions.front().Lines[0].Format; }

  void Line(std::string text) { out_.push_back(std::move(text)); }

  void Head() {
    Line("<html>");
    Line("");
    Line("<head>");
    Line("  <script LANGUAGE=" + Quoted("VBScript") + ">");
    Line("    <!--");
    // Only single-choice questions need a variable: their radio buttons store the outcome at click
    // time, while check boxes and text boxes are read when the button is pressed.
    for (int q = 1; q <= questionCount_; ++q)
      if (PageKindOf(QuestionAt(q)) == PageKind::Single) Line("    dim R" + std::to_string(q));
    Line("    -->");
    Line("  </script>");
    Line("  <script LANGUAGE=" + Quoted("VBScript") + ">");
    Line("    <!--");
    // Declared outside the Sub so that the values set in window_onLoad are still there when the
    // button's handler runs. Inside the Sub they would be local to it.
    for (const char* name : {"Pro", "K", "N", "P12", "P23", "P34", "P45", "A"}) Line(std::string("    dim ") + name);
    Line("    Sub window_onLoad()");
    Line("      Pro = 0");
    Line("      K   = 0");
    // N counts every question of whatever kind and is the divisor of the percentage.
    Line("      N   = " + std::to_string(questionCount_));
    Line("      P12 = " + BoundaryText(doc_.Grades.P12));
    Line("      P23 = " + BoundaryText(doc_.Grades.P23));
    Line("      P34 = " + BoundaryText(doc_.Grades.P34));
    Line("      P45 = " + BoundaryText(doc_.Grades.P45));
    // Starting from 0 makes a question that was never clicked fail the "R = 1" test, so it earns
    // no point.
    for (int q = 1; q <= questionCount_; ++q)
      if (PageKindOf(QuestionAt(q)) == PageKind::Single) Line("      R" + std::to_string(q) + " = 0");
    Line("    end sub");
    Line("    -->");
    Line("  </script>");
    Line("  <title>");
    Line("    " + doc_.NameProject);
    Line("  </title>");
    Line("</head>");
    Line("");
  }

  void BodyStart() {
    Line(BodyTagOf(doc_.Background));
  }

  // A paragraph in the format of question 1's question line; `indent` is the paragraph's own indentation.
  void FormattedParagraph(const std::string& indent, const std::string& text) {
    const LineFormat& f = HeaderFormat();
    Line(indent + "<p" + ParagraphAlign(f.Vyravniv) + ">");
    if (IsItalic(f.Nachert)) Line(indent + "<i>");
    if (IsBold(f.Nachert)) Line(indent + "<b>");
    Line(FontElement(indent + "  <font face=", f, fonts_));
    Line(indent + "    " + text);
    Line(indent + "  </font>");
    // Closed in the reverse of the opening order, so that bold stays nested inside italic.
    if (IsBold(f.Nachert)) Line(indent + "</b>");
    if (IsItalic(f.Nachert)) Line(indent + "</i>");
    Line(indent + "</p>");
  }

  void Header() {
    FormattedParagraph("  ", PageTextOf(doc_.Phrases.Zagolovok, system_));
    Line("");
  }

  void Table() {
    Line("    <table border=" + Quoted("0") + " width=" + Quoted("100%") + " cellspacing=" + Quoted("0") +
         " cellpadding=" + Quoted("0") + ">");
    for (int q = 1; q <= questionCount_; ++q) {
      CaptionRow(q);
      const Question& question = QuestionAt(q);
      const PageKind kind = PageKindOf(question);
      LineRow(q, 0, kind);
      // The lines of a typed question are its accepted answers. They go only into the handler, and
      // the row shows an empty text box instead of them.
      if (kind == PageKind::Typed) {
        TextBoxRow(q);
        continue;
      }
      for (int k = 1; k <= AnswerLineCount(question); ++k) LineRow(q, k, kind);
    }
  }

  // Table and ScoringLine both use this count, so the handler never compares a check box that was
  // not drawn. The clamp also keeps the line index within kMaxAnswerLines when the stored count is
  // larger or negative.
  static int AnswerLineCount(const Question& q) { return std::clamp(q.VoprKolVariant, 0, kMaxAnswerLines); }

  void CaptionRow(int q) {
    Line("      <tr>");
    Line("       <td width=" + Quoted("10%") + " align=" + Quoted("center") + ">");
    Line("       </td>");
    Line("       <td width=" + Quoted("90%") + ">");
    FormattedParagraph("         ", PageTextOf(Win("Вопрос №") + std::to_string(q), system_));
    Line("       </td>");
    Line("      </tr>");
    Line("");
  }

  void LineRow(int q, int k, PageKind kind) {
    const Question& question = QuestionAt(q);
    const TestLine& line = question.Lines[static_cast<std::size_t>(k)];
    const LineFormat& f = line.Format;
    const std::string qs = std::to_string(q);

    Line("      <tr>");
    Line("        <td width=" + Quoted("10%") + " align=" + Quoted("center") + ">");
    if (k > 0 && kind == PageKind::Single) {
      // The buttons of one question share a name, so the browser lets only one be chosen, and each
      // click overwrites the variable. If answer 2 of question 3 is right, clicking it sets R3 =
      // 1, and changing to answer 1 sets R3 back to 0.
      Line("            <input LANGUAGE=" + Quoted("VBScript") + " TYPE=" + Quoted("radio") +
           " VALUE=" + Quoted("V" + qs) + " ONCLICK=" + kDq + "R" + qs +
           (IsCorrectLine(k, question.VoprNomPravOtv) ? " = 1" : " = 0") + kDq + " NAME=" + Quoted("R" + qs) + ">");
    } else if (k > 0) {
      // The name is made of question and answer number, C3C2 for answer 2 of question 3.
      // ScoringLine builds the same name to read the box.
      Line("          <input LANGUAGE=" + Quoted("VBScript") + " TYPE=" + Quoted("checkbox") +
           " VALUE=" + Quoted("ON") + " NAME=" + Quoted("C" + qs + "C" + std::to_string(k)) + ">");
    }
    Line("         </td>");
    Line("        <td width=" + Quoted("90%") + ">");
    // Unlike ParagraphAlign, a value other than 0, 1 or 2 still opens a paragraph here, with an
    // empty align. The closing tag below repeats this same test.
    if (f.Vyravniv != 0) {
      const char* align = f.Vyravniv == 1 ? "center" : f.Vyravniv == 2 ? "right" : "";
      Line("          <p align=" + Quoted(align) + ">");
    }
    Line(FontElement("          <font face=", f, fonts_));
    if (IsItalic(f.Nachert)) Line("          <i>");
    if (IsBold(f.Nachert)) Line("          <b>");
    LineContent(line, q, k);
    if (IsBold(f.Nachert)) Line("          </b>");
    if (IsItalic(f.Nachert)) Line("          </i>");
    if (f.Vyravniv != 0) Line("          </p>");
    Line("          </font>");
    Line("         </td>");
    Line("      </tr>");
  }

  // Text between pictures is written as it was typed (markup stays markup); only a quote is made an entity.
  void LineContent(const TestLine& line, int q, int k) {
    std::string run;
    for (std::size_t i = 0; i < line.Text.size(); ++i) {
      // A picture goes before the character with the same index, and that character is still
      // written after it. Text "ab" with a picture at index 1 gives "a", the image, then "b". A
      // picture whose index is not below the text length is not reached.
      if (i < line.Pictures.size() && line.Pictures[i].HasPicture()) {
        const PictureSlot& slot = line.Pictures[i];
        Line("            " + run);
        run.clear();
        // The stem takes the question as a 0-based index but the line as k, unlike the control
        // names, which use the 1-based number. It has to agree with the names of the picture files
        // written elsewhere.
        const std::string stem = PictureStemOf(k, q - 1, static_cast<int>(i), variantSuffix_);
        Line("            <img src=" + Quoted(std::string(kImagesFolderName) + "/" + stem + ".jpg") +
             " width=" + Quoted(std::to_string(slot.Width)) + " height=" + Quoted(std::to_string(slot.Height)) + ">");
      }
      if (line.Text[i] == '"')
        run += "&quot;";
      else
        run += line.Text[i];
    }
    Line("            " + run);
  }

  void TextBoxRow(int q) {
    Line("      <tr>");
    Line("        <td width=" + Quoted("10%") + " align=" + Quoted("center") + ">");
    Line("        </td>");
    Line("        <td width=" + Quoted("90%") + ">");
    Line("        <object");
    Line("          classid =" + Quoted("clsid:8BD21D10-EC42-11CE-9E0D-00AA006002F3"));
    Line("          width =" + Quoted("453"));
    Line("          height =" + Quoted("24"));
    // This id is what the handler reads as T3.Value for question 3.
    Line("          id=" + Quoted("T" + std::to_string(q)) + ">");
    const std::pair<const char*, std::string> params[] = {
        {"VariousPropertyBits", "746604571"},
        {"Size", "11994;635"},
        {"FontName", ActiveXFontName(doc_.ScriptFont)},
        {"FontHeight", "200"},
        {"FontCharSet", "204"},
        {"FontPitchAndFamily", "2"},
        {"FontWeight", "0"},
    };
    for (const auto& [name, value] : params)
      Line("          <param name=" + Quoted(name) + " value=" + Quoted(value) + ">");
    Line("      </object>");
    Line("        </td>");
    Line("      </tr>");
  }

  // Like the grade texts the accepted answer stands in a VBScript literal inside the button's attribute,
  // where a lone quote would end the literal.
  static std::string AnswerInHandler(const TestLine& line) {
    return InScriptLiteral(AcceptedAnswer(line), ScriptLiteral::VBScriptInAttribute);
  }

  // The scoring line of question q. Where the condition would be empty (no accepted answer, no check box,
  // or no box with a prescribed state) VBScript would refuse the whole handler, and with it the scoring of
  // every question; the condition then says what the empty one means: no typed text is right, and no
  // check box can be wrong. A box whose answer character is neither "0" nor "1" is not compared.
  std::string ScoringLine(int q) const {
    const Question& question = QuestionAt(q);
    const std::string qs = std::to_string(q);
    const int m = AnswerLineCount(question);
    switch (PageKindOf(question)) {
      case PageKind::Single:
        return "               if R" + qs + " = 1 then A = A + 1";
      case PageKind::Typed: {
        // Each alternative begins with its own space, as does the fallback " false", because the
        // "if" in front of them is written without one.
        std::string alternatives;
        for (int v = 1; v <= m; ++v) {
          if (v > 1) alternatives += " OR ";
          alternatives +=
              " T" + qs + ".Value=&quot;" + AnswerInHandler(question.Lines[static_cast<std::size_t>(v)]) + "&quot;";
        }
        if (alternatives.empty()) alternatives = " false";
        return "               if" + alternatives + " then A = A + 1";
      }
      case PageKind::Multiple: {
        const bool ie3 = system_ == PageSystem::RBSystem2;
        std::string conditions;
        for (int v = 1; v <= m; ++v) {
          const std::size_t at = static_cast<std::size_t>(v - 1);
          // The answer key may be shorter than the number of answers. The missing positions become
          // '\0' and are skipped like any other character that is neither '0' nor '1'.
          const char mark = at < question.VoprNomPravOtv.size() ? question.VoprNomPravOtv[at] : '\0';
          if (mark != '0' && mark != '1') continue;
          // Tests the text built so far rather than v, since skipped boxes would otherwise leave a
          // leading AND. For question 2 with key "1x0" the result is C2C1.Checked = true AND
          // C2C3.Checked = false.
          if (!conditions.empty()) conditions += " AND ";
          conditions += "C" + qs + "C" + std::to_string(v) + ".Checked = ";
          // IE3's check boxes report their state as a number, IE5's as a boolean.
          conditions += mark == '1' ? (ie3 ? "1" : "true") : (ie3 ? "0" : "false");
        }
        if (conditions.empty()) conditions = "true";
        return "               if (" + conditions + ") then A = A + 1";
      }
    }
    return {};
  }

  // The whole handler is the value of one ONCLICK attribute. Quotes and comparison signs in it are
  // therefore written as entities, which the browser turns back before the script engine sees
  // them.
  void ScoringButton() {
    Line("      </table>");
    Line("<p align=" + Quoted("center") + ">");
    Line("  <input");
    Line("    LANGUAGE=" + Quoted("VBScript"));
    Line("    TYPE=" + Quoted("button"));
    Line("    VALUE=" + Quoted(Win("Принять")));
    // K was set to 0 on load, so only the first press finds K = 1. Later presses change neither
    // the score nor the grade.
    Line("    ONCLICK=" + std::string(1, kDq) + "K = K + 1");
    Line("             if K = 1 then");
    Line("               A = 0");
    for (int q = 1; q <= questionCount_; ++q) Line(ScoringLine(q));
    // With 3 right answers out of 4, Pro is 75.
    Line("               Pro = ( 100 * A ) / N");
    if (doc_.Output.CBIndicator) Line("               ProgressBar1.Value = Pro");
    // The ranges include their lower bound and exclude the upper one, so with ascending boundaries
    // exactly one condition holds. For boundaries 40, 60, 75 and 90, a Pro of 75 meets only the
    // fourth.
    static const char* const kGradeConditions[5] = {
        "if Pro &lt; P12",
        "if Pro &gt;= P12 AND Pro &lt; P23",
        "if Pro &gt;= P23 AND Pro &lt; P34",
        "if Pro &gt;= P34 AND Pro &lt; P45",
        "if Pro &gt;= P45",
    };
    // Condition and grade text are paired by index, so the texts must stand from the lowest grade
    // to the highest.
    for (std::size_t g = 0; g < 5; ++g)
      Line(std::string("               ") + kGradeConditions[g] + " then Label1.Caption = &quot;" +
           InScriptLiteral(doc_.Grades.Texts[g], ScriptLiteral::VBScriptInAttribute) + "&quot;");
    // The quote here ends the attribute opened before "K = K + 1".
    Line("             end if" + std::string(1, kDq));
    Line("     NAME=" + Quoted("B1") + ">");
    Line("</p>");
  }

  void ObjectParams(const std::vector<std::pair<const char*, std::string>>& params) {
    for (const auto& [name, value] : params) Line("    <param name=" + Quoted(name) + " value=" + Quoted(value) + ">");
  }

  void ProgressBar() {
    Line("<p align=" + Quoted("center") + ">");
    Line("    <object");
    Line("       id      =" + Quoted("ProgressBar1"));
    Line("       classid =" + Quoted("clsid:35053A22-8589-11D1-B16A-00C0F0283628"));
    Line("       width   =" + Quoted("423"));
    Line("       height  =" + Quoted("16") + ">");
    ObjectParams(
        {{"_ExtentX", "11192"}, {"_ExtentY", "423"}, {"_Version", "393216"}, {"Appearance", "1"}, {"Scrolling", "1"}});
    Line("  </object>");
    Line("</p>");
  }

  // Also ends the document, so nothing may be written after it.
  void GradeLabel() {
    const bool wrap = doc_.Output.CBWordWrap;
    Line("<p align=" + Quoted("center") + ">");
    Line("    <object");
    Line("       id      =" + Quoted("Label1"));
    Line("       classid =" + Quoted("clsid:978C9E23-D4B0-11CE-BF2D-00AA003F40D0"));
    Line("       width   =" + Quoted("135"));
    Line("       height  =" + Quoted("21") + ">");
    // The caption is what the label shows until the handler replaces it with a grade text. Word
    // wrap changes the property bits and the size together.
    ObjectParams({
        {"BackColor", "16777215"},
        {"VariousPropertyBits", wrap ? "276824083" : "19"},
        {"Caption", Win("Можно отвечать")},
        {"Size", wrap ? "15000;564" : "8000;556"},
        {"BorderColor", "0"},
        {"FontName", ActiveXFontName(doc_.ScriptFont)},
        {"FontHeight", "280"},
        {"FontCharSet", "204"},
        {"FontPitchAndFamily", "2"},
        {"ParagraphAlign", "3"},
        {"FontWeight", "0"},
    });
    Line("  </object>");
    Line("</p>");
    Line("  </body>");
    Line("</html>");
  }

  const TestDocument& doc_;
  const FontCatalog& fonts_;
  const PageSystem system_;
  const std::string variantSuffix_;
  const int questionCount_;
  // One entry per output line, without a line terminator.
  std::vector<std::string> out_;
};

}  // namespace

std::vector<std::string> WriteVbScriptPage(const TestDocument& doc, const FontCatalog& fonts) {
  return PageWriter(doc, fonts).Write();
}

}  // namespace kvizor
