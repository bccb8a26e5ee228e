/*
 * Checks the VBScript page writer against expected pages written out as text. The helpers fill a
 * TestDocument with committed questions of three kinds, told apart by the answer specification,
 * and WriteVbScriptPage turns it into a vector of lines. Lines splits the expected text in the
 * same way, and Slice cuts a stretch out of a page so that a test can compare one row, object or
 * handler. The page of the one-question document is the base: several tests edit a few of its
 * lines or use fixed line numbers in it, so a change to its layout moves those too.
 */
#include "generator/vbscript_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/cp1251.h"
#include "generator/page_text.h"
#include "expected_lines.h"

namespace kvizor {
namespace {

using testing_support::Lines;

// Stores a line as the document holds it, in Windows-1251. NormalizeLine comes after the
// assignment because it brings the line into step with its new text; later tests count on the
// result, where "4" has become "4 " with a picture slot for the closing space.
void SetText(TestLine& line, std::string_view utf8) {
  line.Text = Win(utf8);
  NormalizeLine(line);
}

// Adds a committed question, so that the writer puts it on the page. The kind follows from
// answerSpec: "2" names the right answer of a single choice, a string such as "10100" gives the
// wanted state of the check boxes, and the word "строка" makes the answers accepted typed texts.
// The answers must fit the lines the question has behind its question line.
Question& AddQuestion(TestDocument& doc, const std::string& answerSpec, std::string_view text,
                      std::vector<std::string_view> answers) {
  // A fresh document already has one uncommitted slot, which the first call fills; a slot is added
  // once the committed questions have used up those present. VoprMax is taken as the index before
  // it is raised, so it points at the first uncommitted slot.
  if (doc.VoprMax == doc.SlotCount()) doc.Questions.push_back(NewQuestion(doc.ScriptFont));
  Question& q = doc.Questions[static_cast<std::size_t>(doc.VoprMax)];
  ++doc.VoprMax;
  // With the current question equal to the last committed one, nothing is left pending.
  doc.VoprTek = doc.VoprMax;
  q.VoprNomPravOtv = answerSpec;
  q.VoprKolVariant = static_cast<int>(answers.size());
  SetText(q.Lines[0], text);
  // Lines[0] is the question, so answer k goes to line k + 1: "3" lands in Lines[1] and "4" in
  // Lines[2].
  for (std::size_t k = 0; k < answers.size(); ++k) SetText(q.Lines[k + 1], answers[k]);
  return q;
}

// The smallest document that gives a full page: one question whose right answer is the second of
// two. Tests change single settings on it and expect the rest of the page to stay as it is.
TestDocument MinimalTest(PageSystem system) {
  TestDocument doc;
  doc.NameProject = "Test1";
  doc.Phrases.Zagolovok = Win("Тема");
  doc.Output.System = system;
  AddQuestion(doc, "2", "Сколько будет 2+2?", {"3", "4"});
  return doc;
}

// Lines from the first one equal to `first` up to and including the first later one equal to `last`.
std::vector<std::string> Slice(const std::vector<std::string>& page, const std::string& first,
                               const std::string& last, std::size_t occurrence = 0) {
  // A first or last line that is absent gives an empty vector, so the comparison in the test fails
  // instead of the iterator running past the end. The search for the last line starts one line
  // later, which lets both arguments be the same text.
  auto from = page.begin();
  // occurrence counts from zero: with 2 the loop steps past two matches and stops on the third.
  // The step past a match is needed because std::find would otherwise return the same line again.
  for (std::size_t i = 0;; ++i) {
    from = std::find(from, page.end(), first);
    if (from == page.end() || i == occurrence) break;
    ++from;
  }
  if (from == page.end()) return {};
  auto to = std::find(from + 1, page.end(), last);
  if (to == page.end()) return {};
  return {from, to + 1};
}

// The scoring handler, from its first line to its last.
std::vector<std::string> Handler(const std::vector<std::string>& page) {
  // The result has ten fixed lines plus one for each question: three before the scoring lines,
  // then the percentage, five grades and the closing line. Index 3 is therefore the scoring of
  // question 1 and index 4 that of question 2. The indicator adds one more line after the
  // percentage.
  return Slice(page, "    ONCLICK=\"K = K + 1", "             end if\"");
}

// The default catalog serves the tests that leave the line fonts alone; LineFormatMarkup builds
// its own because it needs one more name.
const FontCatalog kFonts;

const std::string_view kMinimalPage = R"(
<html>

<head>
  <script LANGUAGE="VBScript">
    <!--
    dim R1
    -->
  </script>
  <script LANGUAGE="VBScript">
    <!--
    dim Pro
    dim K
    dim N
    dim P12
    dim P23
    dim P34
    dim P45
    dim A
    Sub window_onLoad()
      Pro = 0
      K   = 0
      N   = 1
      P12 = 25
      P23 = 45
      P34 = 65
      P45 = 85
      R1 = 0
    end sub
    -->
  </script>
  <title>
    Test1
  </title>
</head>

<body >
  <p>
    <font face="Arial" size="2" color="Black">
      Тема
    </font>
  </p>

    <table border="0" width="100%" cellspacing="0" cellpadding="0">
      <tr>
       <td width="10%" align="center">
       </td>
       <td width="90%">
         <p>
           <font face="Arial" size="2" color="Black">
             Вопрос №1
           </font>
         </p>
       </td>
      </tr>

      <tr>
        <td width="10%" align="center">
         </td>
        <td width="90%">
          <font face="Arial" size="2" color="Black">
            Сколько будет 2+2? $
          </font>
         </td>
      </tr>
      <tr>
        <td width="10%" align="center">
            <input LANGUAGE="VBScript" TYPE="radio" VALUE="V1" ONCLICK="R1 = 0" NAME="R1">
         </td>
        <td width="90%">
          <font face="Arial" size="2" color="Black">
            3 $
          </font>
         </td>
      </tr>
      <tr>
        <td width="10%" align="center">
            <input LANGUAGE="VBScript" TYPE="radio" VALUE="V1" ONCLICK="R1 = 1" NAME="R1">
         </td>
        <td width="90%">
          <font face="Arial" size="2" color="Black">
            4 $
          </font>
         </td>
      </tr>
      </table>
<p align="center">
  <input
    LANGUAGE="VBScript"
    TYPE="button"
    VALUE="Принять"
    ONCLICK="K = K + 1
             if K = 1 then
               A = 0
               if R1 = 1 then A = A + 1
               Pro = ( 100 * A ) / N
               if Pro &lt; P12 then Label1.Caption = &quot;Попробуйте ещё...&quot;
               if Pro &gt;= P12 AND Pro &lt; P23 then Label1.Caption = &quot;Неудовлетворительно.&quot;
               if Pro &gt;= P23 AND Pro &lt; P34 then Label1.Caption = &quot;Удовлетворительно.&quot;
               if Pro &gt;= P34 AND Pro &lt; P45 then Label1.Caption = &quot;Хорошо.&quot;
               if Pro &gt;= P45 then Label1.Caption = &quot;Отлично.&quot;
             end if"
     NAME="B1">
</p>
<p align="center">
    <object
       id      ="Label1"
       classid ="clsid:978C9E23-D4B0-11CE-BF2D-00AA003F40D0"
       width   ="135"
       height  ="21">
    <param name="BackColor" value="16777215">
    <param name="VariousPropertyBits" value="19">
    <param name="Caption" value="Можно отвечать">
    <param name="Size" value="8000;556">
    <param name="BorderColor" value="0">
    <param name="FontName" value="Times New Roman">
    <param name="FontHeight" value="280">
    <param name="FontCharSet" value="204">
    <param name="FontPitchAndFamily" value="2">
    <param name="ParagraphAlign" value="3">
    <param name="FontWeight" value="0">
  </object>
</p>
  </body>
</html>)";

// The page's size is the one the format controls show: "07" is 7 points there, so it is on the page too.
TEST(VbScriptPage, ASizeWithALeadingZeroIsTheSizeItMeans) {
  // A leading zero does not make the number octal: "010" is ten and gives size 2.
  EXPECT_EQ(HtmlSizeOf("7"), "1");
  EXPECT_EQ(HtmlSizeOf("07"), "1");
  EXPECT_EQ(HtmlSizeOf("010"), "2");
  // A sign makes the text no size at all, even where the number behind it has one: "+7" gives "0"
  // although "7" gives "1".
  EXPECT_EQ(HtmlSizeOf("-3"), "0");
  EXPECT_EQ(HtmlSizeOf("+7"), "0");
}

// A single-choice question holds nothing that depends on the system, so one expected page serves
// both. Comparing it whole also pins the order of the blocks, which the slices in later tests take
// for granted.
TEST(VbScriptPage, MinimalTestIsTheSameWholePageInBothSystems) {
  const auto expected = Lines(kMinimalPage);
  EXPECT_EQ(WriteVbScriptPage(MinimalTest(PageSystem::RBSystem1), kFonts), expected);
  EXPECT_EQ(WriteVbScriptPage(MinimalTest(PageSystem::RBSystem2), kFonts), expected);
}

// The pending question has a slot and is the current one, yet VoprMax is still 1. The writer has
// to count by VoprMax: going by slots or by VoprTek would add a second caption, a second radio
// variable and N = 2.
TEST(VbScriptPage, OnlyCommittedQuestionsAreWritten) {
  TestDocument doc = MinimalTest(PageSystem::RBSystem1);
  AppendQuestion(doc);  // a pending second question
  doc.VoprTek = 2;
  SetText(doc.Questions[1].Lines[0], "Черновик");
  EXPECT_EQ(WriteVbScriptPage(doc, kFonts), Lines(kMinimalPage));
}

// The indicator adds 14 lines: one in the handler, and 13 for the paragraph with its object, five
// parameters and closing tags. The handler line has to follow the one that computes Pro, since it
// copies that value into the bar.
TEST(VbScriptPage, IndicatorAddsTheBarAndItsHandlerLine) {
  TestDocument doc = MinimalTest(PageSystem::RBSystem1);
  doc.Output.CBIndicator = true;
  const auto page = WriteVbScriptPage(doc, kFonts);
  EXPECT_EQ(Slice(page, "               Pro = ( 100 * A ) / N", "     NAME=\"B1\">"), Lines(R"(
               Pro = ( 100 * A ) / N
               ProgressBar1.Value = Pro
               if Pro &lt; P12 then Label1.Caption = &quot;Попробуйте ещё...&quot;
               if Pro &gt;= P12 AND Pro &lt; P23 then Label1.Caption = &quot;Неудовлетворительно.&quot;
               if Pro &gt;= P23 AND Pro &lt; P34 then Label1.Caption = &quot;Удовлетворительно.&quot;
               if Pro &gt;= P34 AND Pro &lt; P45 then Label1.Caption = &quot;Хорошо.&quot;
               if Pro &gt;= P45 then Label1.Caption = &quot;Отлично.&quot;
             end if"
     NAME="B1">)"));
  // Starting at the button's name and ending at the label's id fixes the order on the page:
  // button, bar, label.
  EXPECT_EQ(Slice(page, "     NAME=\"B1\">", "       id      =\"Label1\""), Lines(R"(
     NAME="B1">
</p>
<p align="center">
    <object
       id      ="ProgressBar1"
       classid ="clsid:35053A22-8589-11D1-B16A-00C0F0283628"
       width   ="423"
       height  ="16">
    <param name="_ExtentX" value="11192">
    <param name="_ExtentY" value="423">
    <param name="_Version" value="393216">
    <param name="Appearance" value="1">
    <param name="Scrolling" value="1">
  </object>
</p>
<p align="center">
    <object
       id      ="Label1")"));
  // Apart from these lines the page is the plain one.
  EXPECT_EQ(page.size(), Lines(kMinimalPage).size() + 14);
}

TEST(VbScriptPage, WordWrapAndScriptFontChangeOnlyTheirParameters) {
  // The two settings on the left and the three parameter values they must produce in the label.
  struct Case {
    bool wordWrap;
    ScriptFontMode font;
    const char* bits;
    const char* size;
    const char* fontName;
  };
  // All four combinations are listed to show that the settings act independently: word wrap
  // decides the property bits and the size, the script font decides the font name alone.
  const Case cases[] = {
      {false, ScriptFontMode::Russian, "19", "8000;556", "Times New Roman"},
      {true, ScriptFontMode::Russian, "276824083", "15000;564", "Times New Roman"},
      {false, ScriptFontMode::Kazakh, "19", "8000;556", "TimesKaz"},
      {true, ScriptFontMode::Kazakh, "276824083", "15000;564", "TimesKaz"},
  };
  for (const Case& c : cases) {
    TestDocument doc = MinimalTest(PageSystem::RBSystem2);
    doc.Output.CBWordWrap = c.wordWrap;
    doc.ScriptFont = c.font;
    auto expected = Lines(kMinimalPage);
    // The expected page is the plain one with three lines replaced, so a change anywhere else
    // fails the comparison. The other two lines are reached by their distance from this one: the
    // caption lies between it and the size (+2), the border colour between the size and the font
    // name (+4).
    auto at = std::find(expected.begin(), expected.end(), "    <param name=\"VariousPropertyBits\" value=\"19\">");
    ASSERT_NE(at, expected.end());
    *at = std::string("    <param name=\"VariousPropertyBits\" value=\"") + c.bits + "\">";
    *(at + 2) = std::string("    <param name=\"Size\" value=\"") + c.size + "\">";
    *(at + 4) = std::string("    <param name=\"FontName\" value=\"") + c.fontName + "\">";
    EXPECT_EQ(WriteVbScriptPage(doc, kFonts), expected) << c.wordWrap << " " << c.fontName;
  }
}

// One question of each kind after a single-choice one; the systems differ only in the check box states.
TestDocument ThreeKinds(PageSystem system) {
  // The control names carry the question number, so the order of these calls matters: the check
  // boxes become C2C1 to C2C3 and the text box T3. In "10100" the first three digits belong to
  // "a", "b" and "c", which makes "a" and "c" right.
  TestDocument doc = MinimalTest(system);
  AddQuestion(doc, "10100", "Выберите", {"a", "b", "c"});
  AddQuestion(doc, Win("строка"), "Столица?", {"Москва", "москва"});
  return doc;
}

TEST(VbScriptPage, CheckBoxRowsAndTheirScoringLineInEachSystem) {
  for (PageSystem system : {PageSystem::RBSystem1, PageSystem::RBSystem2}) {
    // The row is found by counting table rows from zero. Question 1 takes rows 0 to 3 (caption,
    // question, two answers), question 2 has its caption at 4 and its question at 5, so "a" is row
    // 6 and "b" row 7.
    const auto page = WriteVbScriptPage(ThreeKinds(system), kFonts);
    // The second check box row, whole.
    EXPECT_EQ(Slice(page, "      <tr>", "      </tr>", 7), Lines(R"(
      <tr>
        <td width="10%" align="center">
          <input LANGUAGE="VBScript" TYPE="checkbox" VALUE="ON" NAME="C2C2">
         </td>
        <td width="90%">
          <font face="Arial" size="2" color="Black">
            b $
          </font>
         </td>
      </tr>)"));
    // Each box is compared with the state its digit asks for, the unwanted ones with "not
    // checked". Ticking everything therefore scores nothing. The first system compares with true
    // and false, the second with 1 and 0.
    const std::string scoring =
        system == PageSystem::RBSystem1
            ? "               if (C2C1.Checked = true AND C2C2.Checked = false AND C2C3.Checked = true) then A = A + 1"
            : "               if (C2C1.Checked = 1 AND C2C2.Checked = 0 AND C2C3.Checked = 1) then A = A + 1";
    EXPECT_EQ(Handler(page)[4], scoring);
  }
}

// Runs with both script fonts, because the text box takes its font name from the same setting as
// the result label while the handler must stay the same.
TEST(VbScriptPage, TypedAnswerHasItsQuestionRowThenTheTextBox) {
  for (ScriptFontMode font : {ScriptFontMode::Russian, ScriptFontMode::Kazakh}) {
    TestDocument doc = ThreeKinds(PageSystem::RBSystem1);
    doc.ScriptFont = font;
    const auto page = WriteVbScriptPage(doc, kFonts);
    EXPECT_EQ(Slice(page, Win("             Вопрос №3"), "      </tr>", 0), Lines(R"(
             Вопрос №3
           </font>
         </p>
       </td>
      </tr>)"));
    const std::string fontName = font == ScriptFontMode::Kazakh ? "TimesKaz" : "Times New Roman";
    // The text box row follows straight after the question row, and its id T3 is the name through
    // which the handler reads the typed text.
    EXPECT_EQ(Slice(page, Win("            Столица? "), "      </table>"), Lines(R"(
            Столица? $
          </font>
         </td>
      </tr>
      <tr>
        <td width="10%" align="center">
        </td>
        <td width="90%">
        <object
          classid ="clsid:8BD21D10-EC42-11CE-9E0D-00AA006002F3"
          width ="453"
          height ="24"
          id="T3">
          <param name="VariousPropertyBits" value="746604571">
          <param name="Size" value="11994;635">
          <param name="FontName" value=")" + fontName + R"(">
          <param name="FontHeight" value="200">
          <param name="FontCharSet" value="204">
          <param name="FontPitchAndFamily" value="2">
          <param name="FontWeight" value="0">
      </object>
        </td>
      </tr>
      </table>)"));
    // The answer lines are accepted answers, not rows.
    EXPECT_EQ(std::count(page.begin(), page.end(), Win("            Москва ")), 0);
    // The stored answer lines end with a closing space, but the compared strings do not: a reader
    // who types "Москва" has to match without it. The two accepted spellings are joined with OR,
    // so either of them scores the question once.
    EXPECT_EQ(Handler(page), Lines(R"(
    ONCLICK="K = K + 1
             if K = 1 then
               A = 0
               if R1 = 1 then A = A + 1
               if (C2C1.Checked = true AND C2C2.Checked = false AND C2C3.Checked = true) then A = A + 1
               if T3.Value=&quot;Москва&quot; OR  T3.Value=&quot;москва&quot; then A = A + 1
               Pro = ( 100 * A ) / N
               if Pro &lt; P12 then Label1.Caption = &quot;Попробуйте ещё...&quot;
               if Pro &gt;= P12 AND Pro &lt; P23 then Label1.Caption = &quot;Неудовлетворительно.&quot;
               if Pro &gt;= P23 AND Pro &lt; P34 then Label1.Caption = &quot;Удовлетворительно.&quot;
               if Pro &gt;= P34 AND Pro &lt; P45 then Label1.Caption = &quot;Хорошо.&quot;
               if Pro &gt;= P45 then Label1.Caption = &quot;Отлично.&quot;
             end if")"));
    // Only the single-choice question has a radio variable.
    EXPECT_EQ(Slice(page, "  <script LANGUAGE=\"VBScript\">", "  </script>"),
              Lines("  <script LANGUAGE=\"VBScript\">\n    <!--\n    dim R1\n    -->\n  </script>"));
    // std::count compares whole lines, so the radio buttons' own "R1 = 0" inside ONCLICK is not
    // counted. N is 3 because typed and check box questions weigh in the percentage like
    // single-choice ones.
    EXPECT_EQ(std::count(page.begin(), page.end(), "      R1 = 0"), 1);
    EXPECT_EQ(std::count(page.begin(), page.end(), "      N   = 3"), 1);
  }
}

// Without a single-choice question the first script block stays, but empty. Its four lines start
// at index 3, right after the html, blank and head lines.
TEST(VbScriptPage, AllMultipleChoiceDeclaresNoRadioVariables) {
  TestDocument doc;
  doc.Output.System = PageSystem::RBSystem1;
  AddQuestion(doc, "01000", "?", {"x", "y"});
  const auto page = WriteVbScriptPage(doc, kFonts);
  EXPECT_EQ(std::vector<std::string>(page.begin() + 3, page.begin() + 7),
            Lines("  <script LANGUAGE=\"VBScript\">\n    <!--\n    -->\n  </script>"));
  // The nine lines are the Sub line, Pro, K, N, the four bounds and the end line. A radio variable
  // would add a tenth to reset it.
  EXPECT_EQ(Slice(page, "    Sub window_onLoad()", "    end sub").size(), 9u);
}

TEST(VbScriptPage, LineFormatMarkup) {
  TestDocument doc = MinimalTest(PageSystem::RBSystem1);
  // Nachert acts as two flags: 1 is italic, 2 is bold and 3 is both. Here Shrift 2 comes out as
  // Times New Roman, Vyravniv 1 as "center" and ColorShrift 4 as Navy, while the size "9" leaves
  // the size attribute out altogether.
  LineFormat& head = doc.Questions[0].Lines[0].Format;
  head = {/*Shrift*/ 2, /*Nachert*/ 3, /*Vyravniv*/ 1, /*Razmer*/ "9", /*ColorShrift*/ 4};
  LineFormat& answer = doc.Questions[0].Lines[1].Format;
  // Shrift 5 is resolved through the catalog built below and gives TimesKaz. The size "36" becomes
  // 7, Vyravniv 2 becomes "right", and ColorShrift 16 still writes the colour attribute, with an
  // empty value.
  answer = {/*Shrift*/ 5, /*Nachert*/ 1, /*Vyravniv*/ 2, /*Razmer*/ "36", /*ColorShrift*/ 16};
  doc.Questions[0].Lines[2].Format.Nachert = 2;
  doc.Questions[0].Lines[2].Format.Vyravniv = 7;
  const FontCatalog fonts({"TimesKaz"});
  const auto page = WriteVbScriptPage(doc, fonts);

  // The page heading has no format set in this test, yet it comes out centred, italic, bold and
  // Navy: it too takes the format of question 1's question line.
  EXPECT_EQ(Slice(page, "<body >", "    <table border=\"0\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\">"),
            Lines(R"(
<body >
  <p align="center">
  <i>
  <b>
    <font face="Times New Roman" color="Navy">
      Тема
    </font>
  </b>
  </i>
  </p>

    <table border="0" width="100%" cellspacing="0" cellpadding="0">)"));
  // The caption takes question 1's question line format, whatever the line's own question.
  EXPECT_EQ(Slice(page, "       <td width=\"90%\">", "       </td>"), Lines(R"(
       <td width="90%">
         <p align="center">
         <i>
         <b>
           <font face="Times New Roman" color="Navy">
             Вопрос №1
           </font>
         </b>
         </i>
         </p>
       </td>)"));
  // In a table row the font element opens before the italic and bold ones, in the heading after
  // them, so the two expected texts cannot be shared. The caption cell is indented by one space
  // less and does not match here, which makes occurrence 0 the question row and 1 and 2 the
  // answers.
  EXPECT_EQ(Slice(page, "        <td width=\"90%\">", "      </tr>", 0), Lines(R"(
        <td width="90%">
          <p align="center">
          <font face="Times New Roman" color="Navy">
          <i>
          <b>
            Сколько будет 2+2? $
          </b>
          </i>
          </p>
          </font>
         </td>
      </tr>)"));
  EXPECT_EQ(Slice(page, "        <td width=\"90%\">", "      </tr>", 1), Lines(R"(
        <td width="90%">
          <p align="right">
          <font face="TimesKaz" size="7" color="">
          <i>
            3 $
          </i>
          </p>
          </font>
         </td>
      </tr>)"));
  // An alignment of no known value still opens a paragraph, with an empty alignment.
  EXPECT_EQ(Slice(page, "        <td width=\"90%\">", "      </tr>", 2), Lines(R"(
        <td width="90%">
          <p align="">
          <font face="Arial" size="2" color="Black">
          <b>
            4 $
          </b>
          </p>
          </font>
         </td>
      </tr>)"));
}

// Bind shows on the page only together with a picture, so the second case equals the first. The
// background colour does not depend on either of them, and index 4 is Navy as it is for a line's
// font.
TEST(VbScriptPage, BodyLineAttributes) {
  struct Case {
    bool picture, bind, colourOn;
    const char* expected;
  };
  const Case cases[] = {
      {false, false, false, "<body >"},
      {false, true, false, "<body >"},
      {true, false, false, "<body background=\"Images/fon.jpg\">"},
      {true, true, false, "<body background=\"Images/fon.jpg\" bgproperties=\"fixed\">"},
      {false, false, true, "<body bgcolor=\"Navy\">"},
      {true, true, true, "<body background=\"Images/fon.jpg\" bgproperties=\"fixed\"bgcolor=\"Navy\">"},
  };
  for (const Case& c : cases) {
    TestDocument doc = MinimalTest(PageSystem::RBSystem1);
    doc.Background.PicturePresent = c.picture;
    doc.Background.Bind = c.bind;
    doc.Background.ColourOn = c.colourOn;
    doc.Background.ColourIndex = 4;
    const auto page = WriteVbScriptPage(doc, kFonts);
    EXPECT_EQ(page[35], c.expected);
  }
}

// A picture belongs to the character it stands before, so the writer ends the text line there,
// writes the image and goes on with the rest. With CBVariant on, the project name is added to the
// file name of the picture.
TEST(VbScriptPage, PicturesSplitTheLineAndAreNamedByPlace) {
  for (bool variants : {false, true}) {
    TestDocument doc = MinimalTest(PageSystem::RBSystem1);
    doc.CBVariant = variants;
    doc.NameProject = Win("Тест1");
    TestLine& question = doc.Questions[0].Lines[0];
    // The bitmap may be null because the page needs the size and the name of the picture, not its
    // pixels.
    question.Pictures.Set(0, {nullptr, 10, 20});
    // "Сколько будет " is 14 characters long, so slot 14 is the "2" after it. The last number in
    // the file name is twice the slot: slot 14 gives 28, and slot 1 of the answer below gives 2.
    question.Pictures.Set(14, {nullptr, 30, 40});  // before "2+2?"
    question.Pictures.Set(5, {nullptr, 30, 0});   // no height: no picture
    TestLine& answer = doc.Questions[0].Lines[2];
    answer.Pictures.Set(1, {nullptr, 5, 6});  // before the trailing space
    const auto page = WriteVbScriptPage(doc, kFonts);
    const std::string suffix = variants ? "Тест1" : "";  // UTF-8, as Lines() reads it
    // A picture at slot 0 has no text before it, but the empty piece is still written as a line of
    // twelve spaces of indentation. That is what the first "$" stands after.
    const auto expectedQuestion = Lines(R"(
          <font face="Arial" size="2" color="Black">
            $
            <img src="Images/I_0_0_0)" + suffix + R"(.jpg" width="10" height="20">
            Сколько будет $
            <img src="Images/I_0_0_28)" + suffix + R"(.jpg" width="30" height="40">
            2+2? $
          </font>)");
    EXPECT_EQ(Slice(page, expectedQuestion.front(), "          </font>", 0), expectedQuestion);
    // The text "4 " is cut after its first character. The closing space becomes a line of its own,
    // one space longer than the indentation, and "4" has no space left behind it.
    const auto expectedAnswer = Lines(R"(
          <font face="Arial" size="2" color="Black">
            4
            <img src="Images/I_2_0_2)" + suffix + R"(.jpg" width="5" height="6">
             $
          </font>)");
    // The question and both answers have the same opening font line, so occurrence 2 selects the
    // second answer.
    EXPECT_EQ(Slice(page, expectedAnswer.front(), "          </font>", 2), expectedAnswer);
  }
}

// With no answers the table keeps two rows, the caption and the question. The scoring line is
// written all the same; as there is no button to set R1 to 1, the question counts in N and cannot
// be scored.
TEST(VbScriptPage, QuestionWithoutAnswerLinesHasCaptionAndQuestionRowOnly) {
  TestDocument doc;
  doc.Output.System = PageSystem::RBSystem1;
  AddQuestion(doc, "0", "Пусто", {});
  const auto page = WriteVbScriptPage(doc, kFonts);
  const auto table = Slice(page, "    <table border=\"0\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\">",
                           "      </table>");
  EXPECT_EQ(std::count(table.begin(), table.end(), "      <tr>"), 2);
  EXPECT_EQ(Handler(page)[3], "               if R1 = 1 then A = A + 1");
}

// A condition with nothing to test would make VBScript reject the whole handler, and with it the scoring
// of every question. An empty condition says what it means instead: no typed text is right, and no check
// box can be wrong; a box without a prescribed state is not compared.
TEST(VbScriptPage, EmptyScoringConditionsStillCompile) {
  struct Case {
    PageSystem system;
    std::string answerSpec;
    std::vector<std::string_view> answers;
    const char* scoring;
  };
  // A box is compared if its place in the specification holds 0 or 1. In "10x00" the third box is
  // left out; in "x1" the first has no state and the third has no digit, yet the remaining one
  // keeps its own number, C2C2. An empty specification is treated as a check box question with
  // nothing prescribed.
  const Case cases[] = {
      {PageSystem::RBSystem1, Win("строка"), {}, "               if false then A = A + 1"},
      {PageSystem::RBSystem1, "00000", {}, "               if (true) then A = A + 1"},
      {PageSystem::RBSystem2, "00000", {}, "               if (true) then A = A + 1"},
      {PageSystem::RBSystem1, "10x00", {"a", "b", "c"},
       "               if (C2C1.Checked = true AND C2C2.Checked = false) then A = A + 1"},
      {PageSystem::RBSystem2, "x1", {"a", "b", "c"}, "               if (C2C2.Checked = 1) then A = A + 1"},
      {PageSystem::RBSystem2, "01", {"a", "b"}, "               if (C2C1.Checked = 0 AND C2C2.Checked = 1) then A = A + 1"},
      {PageSystem::RBSystem1, "", {"a"}, "               if (true) then A = A + 1"},
  };
  for (const Case& c : cases) {
    // The single-choice question stays in front so that the test can also show its scoring line
    // unharmed beside the odd one.
    TestDocument doc = MinimalTest(c.system);
    AddQuestion(doc, c.answerSpec, "?", c.answers);
    const auto handler = Handler(WriteVbScriptPage(doc, kFonts));
    // Ten fixed lines and two questions make 12. The assertion has to stop the test on another
    // size, since the next lines index into the vector.
    ASSERT_EQ(handler.size(), 12u) << c.answerSpec;
    EXPECT_EQ(handler[3], "               if R1 = 1 then A = A + 1");
    EXPECT_EQ(handler[4], c.scoring) << c.answerSpec;
  }
}

// Two layers of quoting meet in the handler. VBScript doubles a quote inside a string, and the
// HTML attribute then needs each quote as an entity. The text "hi" with its own quotes thus gets
// three entities on either side: one for the string's delimiter and two for the doubled quote.
TEST(VbScriptPage, QuotesInGradesAndAnswersKeepTheHandlerWhole) {
  TestDocument doc;
  doc.Output.System = PageSystem::RBSystem1;
  AddQuestion(doc, Win("строка"), "Say \"hi\" isn't it", {"\"hi\"", "it's", "a\\b", "<b>x</b>"});
  // The five grades run from the lowest to the highest. An apostrophe and a backslash have no
  // special meaning inside a VBScript string, so those texts must arrive unchanged, as must the
  // tags.
  doc.Grades.Texts = {Win("Ещё \"раз\""), "Don't", "C:\\", "<b>Good</b>", Win("Отлично.")};
  const auto page = WriteVbScriptPage(doc, kFonts);
  EXPECT_EQ(Handler(page), Lines(R"(
    ONCLICK="K = K + 1
             if K = 1 then
               A = 0
               if T1.Value=&quot;&quot;&quot;hi&quot;&quot;&quot; OR  T1.Value=&quot;it's&quot; OR  T1.Value=&quot;a\b&quot; OR  T1.Value=&quot;<b>x</b>&quot; then A = A + 1
               Pro = ( 100 * A ) / N
               if Pro &lt; P12 then Label1.Caption = &quot;Ещё &quot;&quot;раз&quot;&quot;&quot;
               if Pro &gt;= P12 AND Pro &lt; P23 then Label1.Caption = &quot;Don't&quot;
               if Pro &gt;= P23 AND Pro &lt; P34 then Label1.Caption = &quot;C:\&quot;
               if Pro &gt;= P34 AND Pro &lt; P45 then Label1.Caption = &quot;<b>Good</b>&quot;
               if Pro &gt;= P45 then Label1.Caption = &quot;Отлично.&quot;
             end if")"));
  // Outside the handler a quote of a line is markup text as before.
  EXPECT_EQ(std::count(page.begin(), page.end(), "            Say &quot;hi&quot; isn't it "), 1);
}

// The heading, the title and a line treat spaces differently: in the heading the second of two
// neighbouring spaces becomes a non-breaking one, while a line keeps both. Tags in the heading
// pass through as markup, and its quotes become entities.
TEST(VbScriptPage, UserTextsAsTheyGoIntoThePage) {
  TestDocument doc = MinimalTest(PageSystem::RBSystem1);
  doc.Phrases.Zagolovok = "a  \"b\" <i>c</i>";
  doc.NameProject = Win("Мой тест");
  SetText(doc.Questions[0].Lines[1], "x  y");
  const auto page = WriteVbScriptPage(doc, kFonts);
  EXPECT_EQ(page[31], Win("    Мой тест"));
  EXPECT_EQ(page[38], "      a &nbsp;&quot;b&quot; <i>c</i>");
  // A line keeps its spaces as typed.
  EXPECT_EQ(std::count(page.begin(), page.end(), "            x  y "), 1);
}

}  // namespace
}  // namespace kvizor
