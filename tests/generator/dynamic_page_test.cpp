/*
 * Builds small tests in memory, lets WriteDynamicPage turn them into a page and compares the
 * returned lines with expected text. Expected blocks are written in UTF-8; Lines expands the parts
 * marked with « » and converts the result to Windows-1251, so both sides are compared byte for
 * byte. Section, Function and LineStarting cut one place out of a page, and ExpectSameLines
 * reports the first difference. Two tests pin the whole minimal page, one per page system; the
 * later ones vary options, formats, pictures, question kinds and awkward texts. Literal escaping
 * and the date text are tested on their own at the end.
 */
#include "generator/dynamic_page.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "document/cp1251.h"
#include "generator/page_date.h"
#include "generator/script_literal.h"

namespace kvizor {
namespace {

// A fixed date handed to WriteDynamicPage, so that the date comment at the top of the script is
// the same on each run.
constexpr const char* kDate = "22.12.2026";

// «text» in an expected block stands for the decimal references of every character of text, worked
// out from the UTF-8 of the test source, not through the code page tables under test.
std::string ExpandReferences(const std::string& utf8) {
  // The UTF-8 bytes of « and ». Each mark is two bytes long, so skipping by size() steps over the
  // whole character. Each « needs a » after it, since the position of the closing mark is used
  // without a check.
  static const std::string open = "\xC2\xAB", close = "\xC2\xBB";
  std::string out;
  std::size_t pos = 0;
  // Alternates between plain text, copied unchanged, and marked text, turned into references. The
  // loop ends when no further « is found, after the rest has been copied. For example «Да» нет
  // becomes &#1044;&#1072; нет.
  while (true) {
    const std::size_t start = utf8.find(open, pos);
    if (start == std::string::npos) {
      out += utf8.substr(pos);
      return out;
    }
    out += utf8.substr(pos, start - pos);
    const std::size_t end = utf8.find(close, start);
    std::size_t i = start + open.size();
    while (i < end) {
      // Decodes one character by hand. Its first byte gives the length: below 0x80 one byte, below
      // 0xE0 two, otherwise three, so marked text must stay within three-byte characters. Д is D0
      // 94: 0xD0 & 0x1F is 0x10, shifted left by six it is 0x400, and joined with 0x14 it is
      // 0x414, written as &#1044;.
      const unsigned char b = static_cast<unsigned char>(utf8[i]);
      char32_t cp;
      int extra;
      if (b < 0x80) { cp = b; extra = 0; }
      else if (b < 0xE0) { cp = b & 0x1F; extra = 1; }
      else { cp = b & 0x0F; extra = 2; }
      for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
      i += 1 + extra;
      out += "&#" + std::to_string(static_cast<unsigned>(cp)) + ";";
    }
    // Continues behind the closing mark, so one block can hold several marked parts with plain
    // markup between them.
    pos = end + close.size();
  }
}

// An expected block: UTF-8 lines separated by '\n', turned into the page's Windows-1251 lines.
std::vector<std::string> Lines(const std::string& utf8Block) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  // The comparison is <= so that the piece after a final '\n' counts as a line too. "a\nb" gives
  // two lines, "a\n" gives "a" and an empty line, and an empty block gives one empty line. Callers
  // can therefore take element [0] of the result without a check.
  while (pos <= utf8Block.size()) {
    std::size_t end = utf8Block.find('\n', pos);
    if (end == std::string::npos) end = utf8Block.size();
    // The references are expanded while the text is still UTF-8. After the conversion the marks
    // would be single bytes, and ExpandReferences would no longer find them.
    lines.push_back(Win(ExpandReferences(utf8Block.substr(pos, end - pos))));
    pos = end + 1;
  }
  return lines;
}

// The order of the arguments is the order of the lines on the page, so a block placed wrongly
// shows up as a difference.
std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Compares line by line and stops at the first difference: one extra line shifts the whole rest of
// a page, and reporting the shifted lines would bury the cause. The message counts lines from 1
// and converts both texts to UTF-8 so that they can be read in a terminal.
void ExpectSameLines(const std::vector<std::string>& actual, const std::vector<std::string>& expected) {
  const std::size_t common = std::min(actual.size(), expected.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (actual[i] != expected[i]) {
      ADD_FAILURE() << "line " << i + 1 << " differs\n  actual:   " << Cp1251ToUtf8(actual[i])
                    << "\n  expected: " << Cp1251ToUtf8(expected[i]);
      return;
    }
  }
  // Reached only when the common part agrees, so a failure here means that one side merely goes on
  // longer.
  EXPECT_EQ(actual.size(), expected.size()) << "the pages agree on their first " << common << " lines";
}

// The lines from the first line that starts with `first` through the next line that starts with `last`.
std::vector<std::string> Section(const std::vector<std::string>& page, const std::string& firstUtf8,
                                 const std::string& lastUtf8) {
  // The search for the last line starts at the first line itself, so a single line may satisfy
  // both prefixes. Indentation is part of a prefix: "    };" closes a block indented by four
  // spaces and passes over a deeper "      };". When either prefix is missing, the test fails and
  // the empty result is compared like any other.
  const std::string first = Win(ExpandReferences(firstUtf8)), last = Win(ExpandReferences(lastUtf8));
  auto starts = [](const std::string& line, const std::string& prefix) { return line.rfind(prefix, 0) == 0; };
  for (std::size_t i = 0; i < page.size(); ++i) {
    if (!starts(page[i], first)) continue;
    for (std::size_t j = i; j < page.size(); ++j)
      if (starts(page[j], last)) return {page.begin() + static_cast<long>(i), page.begin() + static_cast<long>(j) + 1};
  }
  ADD_FAILURE() << "no section from " << firstUtf8 << " to " << lastUtf8;
  return {};
}

// Relies on the page closing its top-level script functions with "};" indented by exactly two
// spaces. Blocks inside a function are indented further, so the first such line after the header
// ends that function.
std::vector<std::string> Function(const std::vector<std::string>& page, const std::string& header) {
  return Section(page, header, "  };");
}

// The line starting with prefix; empty when there is none.
std::string LineStarting(const std::vector<std::string>& page, const std::string& prefixUtf8) {
  // Returns the first match, so the prefix must be long enough to tell lines apart. It is
  // converted to Windows-1251, but « » is not expanded here as it is in Section. A miss is
  // recorded as a failure and the test carries on.
  const std::string prefix = Win(prefixUtf8);
  for (const auto& line : page)
    if (line.compare(0, prefix.size(), prefix) == 0) return line;
  ADD_FAILURE() << "no line starting " << prefixUtf8;
  return {};
}

// Picture slots run in parallel with the characters of the text. Their number is taken from the
// converted text, where a Cyrillic letter is one byte; the UTF-8 length would count it twice.
// Setting the text therefore has to come first.
void SetLine(Question& q, int line, const std::string& utf8) {
  TestLine& l = q.Lines[static_cast<std::size_t>(line)];
  l.Text = Win(utf8);
  l.Pictures.assign(l.Text.size());
}

Question& AddQuestion(TestDocument& doc, const std::string& correct, const std::string& questionUtf8,
                      const std::vector<std::string>& answersUtf8) {
  // VoprMax is the number of questions in use and also the index of the next free slot, so a slot
  // is appended only when none is left.
  if (doc.VoprMax == doc.SlotCount()) AppendQuestion(doc);
  Question& q = doc.Questions[static_cast<std::size_t>(doc.VoprMax)];
  ++doc.VoprMax;
  doc.VoprTek = doc.VoprMax;
  q.VoprNomPravOtv = Win(correct);
  q.VoprKolVariant = static_cast<int>(answersUtf8.size());
  SetLine(q, 0, questionUtf8);
  for (std::size_t k = 0; k < answersUtf8.size(); ++k) SetLine(q, static_cast<int>(k) + 1, answersUtf8[k]);
  return q;
}

// One question with two answers, of which the second is right. The question holds a double space,
// so a page that merged or rewrote runs of spaces would not match. The trailing spaces are
// deliberate too, since the page must keep them inside the markup. Other tests start from this
// document and change one thing at a time.
TestDocument MinimalTest(PageSystem system) {
  TestDocument doc;
  doc.NameProject = Win("Проба");
  doc.Output.System = system;
  AddQuestion(doc, "2", "Да  нет? ", {"Да ", "Нет "});
  return doc;
}

// Carries a size and no image data, which is enough here because the page text names the picture
// file and states its width and height.
PictureSlot Picture(int width, int height) {
  PictureSlot slot;
  slot.Width = width;
  slot.Height = height;
  return slot;
}

// An empty font catalog and a fixed date keep the page independent of the fonts and the day of the
// machine that runs the test.
std::vector<std::string> Page(const TestDocument& doc) { return WriteDynamicPage(doc, FontCatalog{}, kDate); }

// ---- Expected pages, written from the page's description ----

const char* const kHeadAndStyle = R"(<html>

<head>
<meta http-equiv="Content-Type" Content="text/html; charset=Windows-1251">
  <title>
    Проба
  </title>
</head>
<body>
<STYLE type=text/css>
    TABLE {
      WIDTH                 : 100%}
    DIV {
      CURSOR                : hand}
    P {
      COLOR                 : Black;
      TEXT-ALIGN            : left;
      FONT-WEIGHT           : normal;
      FONT-SIZE             : 10px;
      FONT-STYLE            : normal;
      FONT-FAMILY           : "Arial";
      TEXT-DECORATION       : none}
    td {
      COLOR                 : Black;
      TEXT-ALIGN            : left;
      FONT-WEIGHT           : normal;
      FONT-SIZE             : 10px;
      FONT-STYLE            : normal;
      FONT-FAMILY           : "Arial";}
    BODY {
      BACKGROUND-ATTACHMENT : scrool;}
</STYLE>
  <script language="JavaScript">
  <!--)";

// The block stops after str because the Unicode page puts one more variable there. P12 to P45 are
// the borders between the five grades, in percent: with 2 right answers out of 4, Pro is 50, which
// lies between P23 = 45 and P34 = 65 and selects the third grade text. Here n is 1, the number of
// questions in MinimalTest.
const char* const kVariablesUpToStr = R"(    A        = 0;
    Pro      = 0;
    k        = 0;
    n        = 1;
    P12      = 25;
    P23      = 45;
    P34      = 65;
    P45      = 85;
    rnd      = Math.floor(Math.random() * n);
    i        = 0;
    is       = 0;
    irnd     = 0;
    kolotv   = 0;
    tmp      = 0;
    row      = 0;
    str      = "";)";

// Kept apart from its neighbours because the Unicode page adds lines both before this block and
// after it.
const char* const kSwapRowVariables = R"(    swaprow1 = true;
    swaprow2 = true;
    swaprow3 = true;
    swaprow4 = true;
    swaprow5 = true;)";

// Two start values matter to the script functions further down. second begins at -1 because Clock
// raises it before showing it, so the first display reads 0 seconds. rd holds the chosen value for
// each question and starts as "0", the value of a wrong answer, so an untouched question does not
// score.
const char* const kArrayVariables = R"(    rf       = new Array (n+1);
    for (k=1; k<=5; k++) rf[k] = k;
    rndvopr  = new Array (n+1);
    for (k=1; k<=n; k++) rndvopr[k] = k;
    tv       = new Array (n+1);
    to       = new Array (6);
    for (k=1; k<=n+1; k++) to[k] = new Array ();
    o1       = new Array (6);
    for (k=1; k<=n+1; k++) o1[k] = new Array ();
    o2       = new Array (n+1);
    rd       = new Array (n+1);
    for (k=1; k<=n; k++) rd[k]="0";
    temp     = 0;
    hour     = 0;
    minute   = 0;
    second   = -1;
    end      = false;)";

// The raw string uses the delimiter ~ because the text contains )" in onclick="rC()", which would
// end an ordinary raw string. The second input has VALUE "1" because "2" is the right answer; the
// unused rows up to five are empty strings. o2 is empty as no text is typed in this question, and
// Top is empty because MinimalTest sets no heading.
const char* const kInputsOfMinimalTest = R"~(    o1[1][1] = '<input onclick="rC()" TYPE="radio" NAME="R" VALUE="0">';
    o1[1][2] = '<input onclick="rC()" TYPE="radio" NAME="R" VALUE="1">';
    o1[1][3] = "";
    o1[1][4] = "";
    o1[1][5] = "";
    o2[1]    = "";
  var Top        = document.createElement('P'); document.body.appendChild(Top);
  Top.innerHTML  = '';
  var Time       = document.createElement('P'); document.body.appendChild(Time);)~";

// The table has eight rows: 0 for the captions, 1 for the question, 2 to 6 for five answers and 7
// for a typed answer. Next() may be called before its definition because JavaScript hoists
// function declarations. click starts at the clicked element and climbs to the cell, then goes to
// the input in the cell before it; the catch branch climbs one step more, for an element nested
// inside the answer's div. Next scores the question just left before it draws another, which is
// why scoring is skipped while i is 0.
const char* const kTableAndElements = R"~(  document.write('<body><table id="T" border="0" style="WIDTH: 100%"><TBODY id="B">');
  for (j=0; j<=7; j++)
  {
    document.write('<tr id="R'+j+'"><td valign="top" id="C'+j+'1" width=10% ></td><td align="center" valign="top" id="C'+j+'2" width=3% ></td><td valign="top" id="C'+j+'3"></td></tr>');
  };
  document.write('</TBODY></table>');
  for (j=1; j<=n; j++)
  {
    eval('var Dtv_'+j+' = document.createElement("Div")');
    for (k=1; k<=5; k++)
    {
      eval('var Dto_'+j+'_'+k+' = document.createElement("Div")');
      eval('var Do1_'+j+'_'+k+' = document.createElement("Div")');
    };
    eval('var Do2_'+j+' = document.createElement("Div")');
  };
  for (j=1; j<=n; j++)
  {
    eval('Dtv_'+j+'.innerHTML= tv['+j+']');
    for (k=1; k<=5; k++)
    {
      eval('Dto_'+j+'_'+k+'.innerHTML= to['+j+']['+k+']');
      eval('Do1_'+j+'_'+k+'.innerHTML= o1['+j+']['+k+']');
    };
    eval('Do2_'+j+'.innerHTML= o2['+j+']');
  };
  Next();
  function click()
  {
      try
      {
        window.event.srcElement.parentNode.parentNode.previousSibling.firstChild.firstChild.checked=!(window.event.srcElement.parentNode.parentNode.previousSibling.firstChild.firstChild.checked);
        rd[irnd] = window.event.srcElement.parentNode.parentNode.previousSibling.firstChild.firstChild.value;
      }
      catch (exception)
      {
        window.event.srcElement.parentNode.parentNode.parentNode.previousSibling.firstChild.firstChild.checked=!(window.event.srcElement.parentNode.parentNode.parentNode.previousSibling.firstChild.firstChild.checked);
        rd[irnd] = window.event.srcElement.parentNode.parentNode.parentNode.previousSibling.firstChild.firstChild.value;
      };
  };
  function Next()
  {
    if (i>0)
    {
      if ((irnd==1) && (rd[irnd]==1)) A = A + 1;
    };
    i++;
    if (i<=n)
    {
      N();
      if (i>1)
      {)~";

// Begins behind the caption line, which each page system writes differently. The branch for later
// questions takes the elements of question is out of the table and puts in those of irnd. The else
// branch runs for the first question and hides the elements of all questions before one is shown.
const char* const kNextFirstBranchAfterCaption = R"~(        eval('Dtv_'+is+'.removeNode(true)');
        eval('Do2_'+is+'.removeNode(true)');
        eval('Dtv_'+irnd+'.style.visibility="visible"');
        eval('Do2_'+irnd+'.style.visibility="visible"');
        eval('C13.appendChild(Dtv_'+irnd+')');
        eval('C73.appendChild(Do2_'+irnd+')');
        for (j=1; j<=5; j++)
        {
          eval('Dto_'+is+'_'+j+'.removeNode(true)');
          eval('Do1_'+is+'_'+j+'.removeNode(true)');
          eval('Dto_'+irnd+'_'+j+'.style.visibility="visible"');
          eval('Do1_'+irnd+'_'+j+'.style.visibility="visible"');
          eval('C'+(j+1)+'2.appendChild(Do1_'+irnd+'_'+j+')');
          eval('C'+(j+1)+'3.appendChild(Dto_'+irnd+'_'+j+')');
        };
        Reset();
      }
      else
      {
        for (j=1; j<=n; j++)
        {
          eval('Dtv_'+j+'.style.visibility="hidden"');
          for (k=1; k<=5; k++)
          {
            eval('Dto_'+j+'_'+k+'.style.visibility="hidden"');
            eval('Do1_'+j+'_'+k+'.style.visibility="hidden"');
          };
          eval('Do2_'+j+'.style.visibility="hidden"');
        };
        C01.innerHTML = '<input type="button" name="B1" value="Сброс" onClick="Reset()">';)~";

// Both branches end here, and is remembers the question now on display so that the next call can
// remove it. When the questions run out, end becomes true, which stops the clock, and eight
// deletions clear the eight rows made earlier. Pro is the percentage of right answers: 1 of 1
// gives 100. The grade lines that follow depend on the page system and are not part of this block.
const char* const kNextSecondBranchAfterCaption = R"~(        C11.innerHTML = '<input type="button" name="B2" value="Далее" onClick="Next()">';
        eval('Dtv_'+irnd+'.style.visibility="visible"');
        eval('Do2_'+irnd+'.style.visibility="visible"');
        eval('C13.appendChild(Dtv_'+irnd+')');
        eval('C73.appendChild(Do2_'+irnd+')');
        for (j=1; j<=5; j++)
        {
          eval('Dto_'+irnd+'_'+j+'.style.visibility="visible"');
          eval('Do1_'+irnd+'_'+j+'.style.visibility="visible"');
          eval('C'+(j+1)+'2.appendChild(Do1_'+irnd+'_'+j+')');
          eval('C'+(j+1)+'3.appendChild(Dto_'+irnd+'_'+j+')');
        };
        Reset();
        Clock();
      };
      is = irnd;
      for (j=1; j<=5; j++) { eval('Dto_'+irnd+'_'+j+'.onclick=click') };
      Swap();
      Reset();
    }
    else
    {
      end = true;
      for (k=1; k<=8; k++)
      {
        T.deleteRow(0);
      };
      Pro = ( 100 * A ) / n)~";

// Reset shows the inputs of the current question again and puts its rd back to "0". N draws
// without repetition: with n = 3 and i = 1 it picks a slot from 1 to 3; if that is slot 2,
// question 2 is shown and changes places with the last slot, leaving 1, 3, 2. The next draw, with
// i = 2, looks only at slots 1 and 2. The block breaks off inside Clock, before the line whose
// text differs between the page systems.
const char* const kResetSwapDrawRadio = R"~(      Top.innerHTML = str;
    };
  };
  function Reset()
  {
    for (j=1; j<=n; j++)
    {
      for (k=1; k<=5; k++)
      {
        eval('Do1_'+j+'_'+k+'.style.visibility="hidden"');
      };
      eval('Do2_'+j+'.style.visibility="hidden"');
    };
    eval('Do2_'+irnd+'.style.visibility="visible"');
    for (j=1; j<=5; j++)
    {
      eval('Do1_'+irnd+'_'+j+'.style.visibility="visible"');
      eval('C'+(j+1)+'2.appendChild(Do1_'+irnd+'_'+j+')');
    };
    eval('Do2_'+irnd+'.innerHTML= o2['+irnd+']');
    rd[irnd]         = "0";
  };
  function Swap()
  {
    swaprow1  = true;
    swaprow2  = true;
    swaprow3  = true;
    swaprow4  = true;
    swaprow5  = true;
    if (rf[1]=="1") swaprow1=false;
    if (rf[1]=="2") swaprow2=false;
    if (rf[1]=="3") swaprow3=false;
    if (rf[1]=="4") swaprow4=false;
    if (rf[1]=="5") swaprow5=false;
    kolotv = 5;
    if (C23.innerHTML == "&nbsp;" || C23.innerHTML == "") kolotv = 0;
    if (C33.innerHTML == "&nbsp;" || C33.innerHTML == "") kolotv = 0;
    if (C43.innerHTML == "&nbsp;" || C43.innerHTML == "") kolotv = 2;
    if (C53.innerHTML == "&nbsp;" || C53.innerHTML == "") kolotv = 3;
    if (C63.innerHTML == "&nbsp;" || C63.innerHTML == "") kolotv = 4;
    for (j=1; j<=kolotv; j++)
    {
      row = Math.floor(Math.random() * (kolotv - 1) ) + 2;
      swap = false;
      if (row == 1 && swaprow1 == true) {R2.swapNode(R2.previousSibling); swap = true; };
      if (row == 2 && swaprow2 == true) {R3.swapNode(R3.previousSibling); swap = true; };
      if (row == 3 && swaprow3 == true) {R4.swapNode(R4.previousSibling); swap = true; };
      if (row == 4 && swaprow4 == true) {R5.swapNode(R5.previousSibling); swap = true; };
      if (row == 5 && swaprow5 == true) {R6.swapNode(R6.previousSibling); swap = true; };
      if (swap) for(m=2; m<=5; m++) if (rf[m]==row) {tmp=rf[m]; rf[m]=rf[m-1]; rf[m-1]=tmp; swap = true; };
      if (row == 1) swaprow1 = false;
      if (row == 2) swaprow2 = false;
      if (row == 3) swaprow3 = false;
      if (row == 4) swaprow4 = false;
      if (row == 5) swaprow5 = false;
    };
  };
  function N()
  {
    rnd = Math.floor(Math.random() * ((n + 1) - i)) + 1;
    irnd = rndvopr[rnd];
    rndvopr[rnd] = rndvopr[n - i + 1];
    rndvopr[n - i + 1] = irnd;
  };
  function rC()
  {
    rd[irnd] = this.window.event.srcElement.value;
  };
  function Clock()
  {
    second++;
    if (second>59) {second = 0; minute++};
    if (minute>59) {minute = 0; hour++  };)~";

// Minutes and seconds below ten get a zero in front, so 0 hours, 5 minutes and 7 seconds read
// 0:05:07. Clock starts itself again after 1000 milliseconds as long as end is false.
const char* const kClockEndAndPageEnd = R"~(    temp += ((minute<10) ? ":0":":") + minute;
    temp += ((second<10) ? ":0":":") + second;
    Time.innerHTML  = temp;
    if (end==false) id = setTimeout("Clock()", 1000);
  };
//-->
</script>
</body>
</html>)~";

// The inline style of a line whose format was left at its defaults. The leading space is part of
// the page text.
const char* const kDefaultStyle =
    R"( color: Black; text-align: left; font-weight: normal; font-size: 10px; font-style: normal; font-family: Arial;)";

// Starts at the equals sign, so a caller writes the variable name and its padding in front. The
// content is inserted as it stands; any escaping or « » marks must already be in it.
std::string Div(const std::string& content) { return std::string("= '<div style=\"") + kDefaultStyle + "\">" + content + "</div>';"; }

// Puts the page together from the shared blocks and from the lines that belong to RBSystem3 alone:
// the script version, the captions, the time text and the grade texts. The caption line appears
// twice because both branches of Next write it.
TEST(DynamicPage, MinimalAsciiPageLineByLine) {
  const auto expected = Concat({
      Lines(kHeadAndStyle),
      Lines("// Скрипт v1.2 (24.11.2003) KVIZOR\n// Дата создания:22.12.2026"),
      Lines(kVariablesUpToStr), Lines(kSwapRowVariables), Lines(kArrayVariables),
      Lines("    tv[1]    " + Div("Да  нет? ") + "\n"
            "    to[1][1] " + Div("Да ") + "\n"
            "    to[1][2] " + Div("Нет ") + "\n"
            "    to[1][3] = \"\";\n"
            "    to[1][4] = \"\";\n"
            "    to[1][5] = \"\";"),
      Lines(kInputsOfMinimalTest),
      Lines("  Time.innerHTML = 'Время: 0';"),
      Lines(kTableAndElements),
      Lines("        C03.innerHTML = 'Вопрос №' + i;"),
      Lines(kNextFirstBranchAfterCaption),
      Lines("        C03.innerHTML = 'Вопрос №' + i;"),
      Lines(kNextSecondBranchAfterCaption),
      Lines(R"(      str = " Правильных ответов " + A + ". ";
      if (Pro<P12) str = str + "Попробуйте ещё...";
      if (Pro>=P12 && Pro<P23) str = str + "Неудовлетворительно.";
      if (Pro>=P23 && Pro<P34) str = str + "Удовлетворительно.";
      if (Pro>=P34 && Pro<P45) str = str + "Хорошо.";
      if (Pro>=P45) str = str + "Отлично.";)"),
      Lines(kResetSwapDrawRadio),
      Lines(R"(    temp  = "Время: " + hour;)"),
      Lines(kClockEndAndPageEnd),
  });
  // Compares the complete page, so a change to any line of the minimal RBSystem3 page has to be
  // repeated in the blocks above.
  ExpectSameLines(Page(MinimalTest(PageSystem::RBSystem3)), expected);
}

// The same frame with the differences of RBSystem4: texts appear as decimal references, and
// editstr, koledit and edit are added for typed answers. koledit[1] is 0 because question 1 is not
// a typed one. The first index of edit is the answer and the second the question, so edit[2][1]
// belongs to answer 2 of question 1.
TEST(DynamicPage, MinimalUnicodePageLineByLine) {
  const auto expected = Concat({
      Lines(kHeadAndStyle),
      Lines("// Скрипт v2.4 (20.07.2004) KVIZOR\n// Дата создания:22.12.2026"),
      Lines(kVariablesUpToStr),
      Lines(R"(    editstr  = "";)"),
      Lines(kSwapRowVariables),
      Lines("    koledit  = new Array (n+1);\n"
            "    edit     = new Array (n+1);\n"
            "    for (k=1; k<=5; k++) edit[k] = new Array ();"),
      Lines(kArrayVariables),
      Lines("    koledit[1] = 0;\n"
            "    edit[1][1] = \"\";\n"
            "    edit[2][1] = \"\";"),
      // Each character by itself: the double space stays two references.
      Lines("    tv[1]    " + Div("«Да  нет? »") + "\n"
            "    to[1][1] " + Div("«Да »") + "\n"
            "    to[1][2] " + Div("«Нет »") + "\n"
            "    to[1][3] = \"\";\n"
            "    to[1][4] = \"\";\n"
            "    to[1][5] = \"\";"),
      Lines(kInputsOfMinimalTest),
      Lines("  Time.innerHTML =  '«Время»&#58;&nbsp;&#48;';"),
      Lines(kTableAndElements),
      Lines("        C03.innerHTML = '&#1042;&#1086;&#1087;&#1088;&#1086;&#1089;&nbsp;№&nbsp;' + i;"),
      Lines(kNextFirstBranchAfterCaption),
      Lines("        C03.innerHTML = '&#1042;&#1086;&#1087;&#1088;&#1086;&#1089;&nbsp;№&nbsp;' + i;"),
      Lines(kNextSecondBranchAfterCaption),
      Lines(R"(      str = "&nbsp;«Правильных ответов»&nbsp;" + A + ". ";
      if (Pro<P12) str = str + "«Попробуйте ещё...»";
      if (Pro>=P12 && Pro<P23) str = str + "«Неудовлетворительно.»";
      if (Pro>=P23 && Pro<P34) str = str + "«Удовлетворительно.»";
      if (Pro>=P34 && Pro<P45) str = str + "«Хорошо.»";
      if (Pro>=P45) str = str + "«Отлично.»";)"),
      Lines(kResetSwapDrawRadio),
      Lines(R"(    temp  = "«Время»&#58;&nbsp;" + hour;)"),
      Lines(kClockEndAndPageEnd),
  });
  const auto page = Page(MinimalTest(PageSystem::RBSystem4));
  ExpectSameLines(page, expected);
}

// Takes the permitted Windows-1251 text out of each line and requires that what remains is plain
// ASCII. A heading is set as well, because the minimal test has none and its conversion to
// references would go unchecked.
TEST(DynamicPage, UnicodePageKeepsCp1251LettersOnlyInTitleCommentsAndNumberSign) {
  TestDocument doc = MinimalTest(PageSystem::RBSystem4);
  doc.Phrases.Zagolovok = Win("Тема");
  const auto page = Page(doc);
  const std::string numberSign = Win("№");
  for (std::size_t i = 0; i < page.size(); ++i) {
    // Works on a copy, so that a failure can still print the line as the page has it.
    std::string line = page[i];
    if (line == Win("    Проба") || line.rfind("//", 0) == 0) continue;
    // The number sign is a single byte in Windows-1251, hence the erase of one; the captions below
    // are erased by their converted length.
    for (std::size_t p; (p = line.find(numberSign)) != std::string::npos;) line.erase(p, 1);
    // The two buttons carry their captions as written.
    for (const char* caption : {"Сброс", "Далее"})
      for (std::size_t p; (p = line.find(Win(caption))) != std::string::npos;) line.erase(p, Win(caption).size());
    // The cast is needed because char may be signed: a byte such as 0xC0 would then be negative
    // and pass the comparison. ASSERT ends the test at the first byte that fails, so one bad line
    // does not flood the report.
    for (char c : line) ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "line " << i + 1 << ": " << Cp1251ToUtf8(page[i]);
  }
}

// ---- Options ----

struct OptionCase {
  PageSystem system;
  // Goes to Output.CBError: the page counts wrong answers and shows the number behind the time.
  bool countErrors;
  // Goes to Output.CBNoRnd: questions come in their own order and are not drawn at random.
  bool sequential;
};

class DynamicPageOptions : public ::testing::TestWithParam<OptionCase> {};

// Every line that the two options add or change, in both systems; the rest is the minimal page.
TEST_P(DynamicPageOptions, ErrorCountAndOrderLines) {
  // Each case first checks the places where the options act, then the length of the page, which
  // would reveal a line added anywhere else.
  const OptionCase c = GetParam();
  TestDocument doc = MinimalTest(c.system);
  doc.Output.CBError = c.countErrors;
  doc.Output.CBNoRnd = c.sequential;
  // Neither of these belongs to this page.
  doc.Output.CBIndicator = true;
  doc.Output.CBWordWrap = true;
  // Set here but left alone in the document called plain, so the length check at the end covers
  // these settings as well.
  doc.ScriptFont = ScriptFontMode::Kazakh;
  const bool unicode = c.system == PageSystem::RBSystem4;
  const auto page = Page(doc);

  ExpectSameLines(Section(page, "    A        = 0;", "    Pro      = 0;"),
                  c.countErrors ? Lines("    A        = 0;\n    error    = 0;\n    err      = 0;\n    Pro      = 0;")
                                : Lines("    A        = 0;\n    Pro      = 0;"));
  // In sequential order rnd stays 1 for the whole run, since N below no longer assigns it.
  EXPECT_EQ(LineStarting(page, "    rnd      = "),
            c.sequential ? "    rnd      = 1;" : "    rnd      = Math.floor(Math.random() * n);");
  // The sequential form reads slot 1 and then refills it from slot i + 1. With three questions, i
  // = 1 shows question 1 and moves 2 into slot 1, i = 2 shows 2 and moves 3 there, and i = 3 shows
  // 3. The random form keeps the extra line that draws rnd.
  ExpectSameLines(Function(page, "  function N()"),
                  c.sequential ? Lines("  function N()\n  {\n"
                                       "    irnd = rndvopr[rnd];\n"
                                       "    rndvopr[rnd] = rndvopr[i + 1];\n"
                                       "    rndvopr[i + 1] = irnd;\n  };")
                               : Lines("  function N()\n  {\n"
                                       "    rnd = Math.floor(Math.random() * ((n + 1) - i)) + 1;\n"
                                       "    irnd = rndvopr[rnd];\n"
                                       "    rndvopr[rnd] = rndvopr[n - i + 1];\n"
                                       "    rndvopr[n - i + 1] = irnd;\n  };"));

  // Expected in both branches of click, since each of them stores a chosen value and err has to
  // follow it.
  const std::string errLines = c.countErrors ? "        err=0;\n        if(rd[irnd]==0) err=1;\n" : "";
  ExpectSameLines(
      Function(page, "  function click()"),
      Lines("  function click()\n  {\n      try\n      {\n"
            "        window.event.srcElement.parentNode.parentNode.previousSibling.firstChild.firstChild.checked=!(window.event.srcElement.parentNode.parentNode.previousSibling.firstChild.firstChild.checked);\n"
            "        rd[irnd] = window.event.srcElement.parentNode.parentNode.previousSibling.firstChild.firstChild.value;\n" +
            errLines + "      }\n      catch (exception)\n      {\n"
            "        window.event.srcElement.parentNode.parentNode.parentNode.previousSibling.firstChild.firstChild.checked=!(window.event.srcElement.parentNode.parentNode.parentNode.previousSibling.firstChild.firstChild.checked);\n"
            "        rd[irnd] = window.event.srcElement.parentNode.parentNode.parentNode.previousSibling.firstChild.firstChild.value;\n" +
            errLines + "      };\n  };"));
  // The error count is raised first and taken back when the answer is right. A right answer moves
  // error from 0 to 1 and back to 0 and adds 1 to A; a wrong one leaves error at 1.
  ExpectSameLines(Section(page, "    if (i>0)", "    };"),
                  c.countErrors ? Lines("    if (i>0)\n    {\n      if (irnd==1) error++;\n"
                                        "      if ((irnd==1) && (rd[irnd]==1)) { A = A + 1; error--;};\n    };")
                                : Lines("    if (i>0)\n    {\n      if ((irnd==1) && (rd[irnd]==1)) A = A + 1;\n    };"));
  // The first piece is made a std::string because two character pointers cannot be joined with +.
  ExpectSameLines(Function(page, "  function rC()"),
                  Lines(std::string("  function rC()\n  {\n    rd[irnd] = this.window.event.srcElement.value;\n") +
                        (c.countErrors ? "    err = 0;\n    if(rd[irnd]==0) err=1;\n" : "") + "  };"));

  std::string clock = "  function Clock()\n  {\n    second++;\n"
                      "    if (second>59) {second = 0; minute++};\n"
                      "    if (minute>59) {minute = 0; hour++  };\n";
  clock += unicode ? "    temp  = \"«Время»&#58;&nbsp;\" + hour;\n" : "    temp  = \"Время: \" + hour;\n";
  clock += "    temp += ((minute<10) ? \":0\":\":\") + minute;\n"
           "    temp += ((second<10) ? \":0\":\":\") + second;\n";
  // The error count is appended to temp after the seconds and before temp is shown, so its
  // position in this text matters.
  if (c.countErrors)
    clock += unicode ? "    temp += \"&#46;&nbsp;«Ошибок»&#58;&nbsp;\" + error;\n" : "    temp += \". Ошибок: \" + error;\n";
  clock += "    Time.innerHTML  = temp;\n    if (end==false) id = setTimeout(\"Clock()\", 1000);\n  };";
  ExpectSameLines(Function(page, "  function Clock()"), Lines(clock));

  // Outside these places the options change nothing.
  TestDocument plain = MinimalTest(c.system);
  const auto base = Page(plain);
  // With errors: two variables, two lines in each branch of click, the raise before the scoring group,
  // two lines in rC and the clock's error line. In order, N needs one line less.
  const long added = (c.countErrors ? 10 : 0) - (c.sequential ? 1 : 0);
  // Sizes are unsigned, so they are cast to long before the possibly negative difference is added.
  EXPECT_EQ(static_cast<long>(page.size()), static_cast<long>(base.size()) + added);
}

INSTANTIATE_TEST_SUITE_P(AllCombinations, DynamicPageOptions,
                         ::testing::Values(OptionCase{PageSystem::RBSystem3, false, false},
                                           OptionCase{PageSystem::RBSystem3, true, false},
                                           OptionCase{PageSystem::RBSystem3, false, true},
                                           OptionCase{PageSystem::RBSystem3, true, true},
                                           OptionCase{PageSystem::RBSystem4, false, false},
                                           OptionCase{PageSystem::RBSystem4, true, false},
                                           OptionCase{PageSystem::RBSystem4, false, true},
                                           OptionCase{PageSystem::RBSystem4, true, true}));

// The callback receives a position and a maximum. The whole list is compared, so an extra, missing
// or reordered report fails, and the run with error counting shows that this option does not alter
// the steps.
TEST(DynamicPage, ReportsProgressAtFiveFifteenHundredThenZero) {
  for (bool countErrors : {false, true}) {
    TestDocument doc = MinimalTest(PageSystem::RBSystem3);
    doc.Output.CBError = countErrors;
    std::vector<std::pair<int, int>> reports;
    WriteDynamicPage(doc, FontCatalog{}, kDate,
                     [&](int position, int maximum) { reports.emplace_back(position, maximum); });
    EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{5, 100}, {15, 100}, {100, 100}, {0, 100}}));
  }
}

// ---- Format, pictures, background ----

TEST(DynamicPage, StyleSheetAndLineMarkupFollowTheFormats) {
  TestDocument doc = MinimalTest(PageSystem::RBSystem3);
  Question& q = doc.Questions[0];
  // The values are font, style, alignment, size and colour, in that order. Style 1 is italic, 2 is
  // bold and 3 is both. The size is a text and goes to the page with px behind it, so even "9"
  // becomes 9px.
  q.Lines[0].Format = LineFormat{2, 3, 1, "14", 12};  // Times New Roman, bold italic, centred, 14, Blue
  q.Lines[1].Format = LineFormat{5, 1, 2, "7", 9};    // first installed font, italic, right, 7, Red
  q.Lines[2].Format = LineFormat{0, 2, 7, "9", 15};   // bold, no such alignment, an unknown size, White
  // The catalog needs one font here, because font number 5 of the second line refers to its first
  // entry.
  const auto page = WriteDynamicPage(doc, FontCatalog({"Verdana"}), kDate);
  ExpectSameLines(Section(page, "    P {", "      TEXT-DECORATION       : none}"),
                  Lines(R"(    P {
      COLOR                 : Blue;
      TEXT-ALIGN            : center;
      FONT-WEIGHT           : bold;
      FONT-SIZE             : 14px;
      FONT-STYLE            : italic;
      FONT-FAMILY           : "Times New Roman";
      TEXT-DECORATION       : none})"));
  // The closing brace in the prefix picks the td rule. In the P rule the font family is followed
  // by TEXT-DECORATION and the same line ends without a brace.
  EXPECT_EQ(LineStarting(page, "      FONT-FAMILY           : \"Times New Roman\";}"),
            "      FONT-FAMILY           : \"Times New Roman\";}");
  EXPECT_EQ(LineStarting(page, "    tv[1]"),
            Win(R"(    tv[1]    = '<div style=" color: Blue; text-align: center; font-weight: bold; font-size: 14px; font-style: italic; font-family: Times New Roman;">Да  нет? </div>';)"));
  EXPECT_EQ(LineStarting(page, "    to[1][1]"),
            Win(R"(    to[1][1] = '<div style=" color: Red; text-align: right; font-weight: normal; font-size: 7px; font-style: italic; font-family: Verdana;">Да </div>';)"));
  EXPECT_EQ(LineStarting(page, "    to[1][2]"),
            Win(R"(    to[1][2] = '<div style=" color: White; text-align:  font-weight: bold; font-size: 9px; font-style: normal; font-family: Arial;">Нет </div>';)"));
}

// Runs with and without variants in both page systems, as the file name depends on the first and
// the surrounding text on the second.
TEST(DynamicPage, PicturesStandBeforeTheirCharacterAndCarryTheVariantSuffix) {
  for (bool variants : {false, true}) {
    for (PageSystem system : {PageSystem::RBSystem3, PageSystem::RBSystem4}) {
      TestDocument doc = MinimalTest(system);
      // The pictures go into a second question so that the question number in their file names is
      // not 0 and can be told apart from the others.
      AddQuestion(doc, "1", "Это ", {"Ок "});
      doc.CBVariant = variants;
      doc.NameProject = Win("Тест1");
      Question& q2 = doc.Questions[1];
      q2.Lines[0].Pictures.Set(0, Picture(40, 30));
      q2.Lines[0].Pictures.Set(2, Picture(0, 30));  // no width: no picture
      q2.Lines[0].Pictures.Set(3, Picture(8, 9));
      q2.Lines[1].Pictures.Set(1, Picture(1, 2));
      const auto page = Page(doc);
      const std::string suffix = variants ? "Тест1" : "";
      const bool unicode = system == PageSystem::RBSystem4;
      const std::string img0 = "<img src=\"Images/I_0_1_0" + suffix + ".jpg\" width=\"40\" height=\"30\">";
      const std::string img3 = "<img src=\"Images/I_0_1_6" + suffix + ".jpg\" width=\"8\" height=\"9\">";
      const std::string img1 = "<img src=\"Images/I_1_1_2" + suffix + ".jpg\" width=\"1\" height=\"2\">";
      // The picture in slot 0 stands before Э and the one in slot 3 before the final space.
      // Nothing stands before о, whose slot has no width. On the Unicode page the tags stay plain
      // and just the characters around them become references.
      const std::string content =
          unicode ? img0 + "«Э»«т»«о»" + img3 + "« »" : img0 + "Это" + img3 + " ";
      EXPECT_EQ(LineStarting(page, "    tv[2]"), Lines("    tv[2]    " + Div(content))[0]);
      EXPECT_EQ(LineStarting(page, "    to[2][1]"),
                Lines("    to[2][1] " + Div(unicode ? "«О»" + img1 + "«к »" : "О" + img1 + "к "))[0]);
    }
  }
}

TEST(DynamicPage, BodyRuleHoldsBackgroundColourAndPicture) {
  // Colour and picture each add a line of their own, in this order. bind takes both values while
  // the attachment line stays the same.
  struct Case {
    bool colourOn;
    bool picture;
    bool bind;
    const char* expected;
  } cases[] = {
      {false, false, true, "    BODY {\n      BACKGROUND-ATTACHMENT : scrool;}"},
      {true, false, false, "    BODY {\n      BACKGROUND-COLOR      : Navy;\n      BACKGROUND-ATTACHMENT : scrool;}"},
      {false, true, true,
       "    BODY {\n      BACKGROUND-IMAGE      : url(Images/fon.jpg);\n      BACKGROUND-ATTACHMENT : scrool;}"},
      {true, true, false,
       "    BODY {\n      BACKGROUND-COLOR      : Navy;\n      BACKGROUND-IMAGE      : url(Images/fon.jpg);\n"
       "      BACKGROUND-ATTACHMENT : scrool;}"},
  };
  for (const Case& c : cases) {
    for (PageSystem system : {PageSystem::RBSystem3, PageSystem::RBSystem4}) {
      TestDocument doc = MinimalTest(system);
      doc.Background.ColourOn = c.colourOn;
      // Set in every case, also where the colour is off, so that the flag and not the index
      // decides whether the line is written.
      doc.Background.ColourIndex = 4;
      doc.Background.PicturePresent = c.picture;
      doc.Background.Bind = c.bind;
      ExpectSameLines(Section(Page(doc), "    BODY {", "      BACKGROUND-ATTACHMENT : scrool;}"), Lines(c.expected));
    }
  }
}

// ---- Question kinds ----

TestDocument ThreeKinds(PageSystem system, bool countErrors) {
  // Holds four questions: check boxes with the first and third answers right, typed text with
  // three accepted answers, check boxes with no right answer, and typed text with one. Having two
  // typed questions matters for RBSystem4, which scores them together. The third accepted answer
  // of the second question contains quotation marks to exercise the escaping.
  TestDocument doc;
  doc.NameProject = "K";
  doc.Output.System = system;
  doc.Output.CBError = countErrors;
  AddQuestion(doc, "10100", "Выбор ", {"а ", "б ", "в "});
  Question& typed = AddQuestion(doc, "строка", "Столица? ", {"Астана ", "Нур-Султан ", "\"Астана\" "});
  typed.Lines[1].Format.ColorShrift = 9;  // the field takes its colour from the first answer line...
  typed.Lines[0].Format.Vyravniv = 1;    // ...and everything else from the question line
  AddQuestion(doc, "00000", "Ничего ", {"x ", "y "});
  AddQuestion(doc, "строка", "Ещё ", {"да "});
  return doc;
}

TEST(DynamicPage, QuestionDataOfEachKind) {
  for (PageSystem system : {PageSystem::RBSystem3, PageSystem::RBSystem4}) {
    const auto page = Page(ThreeKinds(system, false));
    const bool unicode = system == PageSystem::RBSystem4;
    // Check boxes are named by answer, C1 to C3, and carry no right or wrong value; the scoring
    // condition looks at their checked state. Rows without an answer line stay empty.
    ExpectSameLines(Section(page, "    o1[1][1]", "    o2[1]    = \"\";"),
                    Lines(R"(    o1[1][1] = '<input TYPE="checkbox" NAME="C1">';
    o1[1][2] = '<input TYPE="checkbox" NAME="C2">';
    o1[1][3] = '<input TYPE="checkbox" NAME="C3">';
    o1[1][4] = "";
    o1[1][5] = "";
    o2[1]    = "";)"));
    // A typed question has three answer lines, yet its rows are empty: the lines are accepted
    // answers and must not be shown to the pupil.
    ExpectSameLines(Section(page, "    to[2][1]", "    o1[2][5] = \"\";"),
                    Lines("    to[2][1] = \"\";\n    to[2][2] = \"\";\n    to[2][3] = \"\";\n    to[2][4] = \"\";\n"
                          "    to[2][5] = \"\";\n    o1[2][1] = \"\";\n    o1[2][2] = \"\";\n    o1[2][3] = \"\";\n"
                          "    o1[2][4] = \"\";\n    o1[2][5] = \"\";"));
    // The field is named by question number, T2, which is the name the scoring code reads.
    EXPECT_EQ(LineStarting(page, "    o2[2]"),
              R"(    o2[2]    = '<input style=" color: Red; text-align: center; font-weight: normal; font-size: 10px; font-style: normal; font-family: Arial;" size="25" type="text" name="T2">';)");
    EXPECT_EQ(LineStarting(page, "    tv[2]"), Lines(std::string("    tv[2]    = '<div style=\" color: Black; text-align: center; font-weight: normal; font-size: 10px; font-style: normal; font-family: Arial;\">") +
                                                    (unicode ? "«Столица? »" : "Столица? ") + "</div>';")[0]);
    if (unicode) {
      // koledit gives the number of accepted answers, 3 for question 2 and 1 for question 4, and 0
      // for the other kinds. The trailing space of each answer line is gone: "Астана " is stored
      // without it.
      ExpectSameLines(Section(page, "    koledit[1] = 0;", "    edit[1][4] = \"«да»\";"),
                      Lines("    koledit[1] = 0;\n    koledit[2] = 3;\n    koledit[3] = 0;\n    koledit[4] = 1;\n"
                            "    edit[1][1] = \"\";\n    edit[2][1] = \"\";\n    edit[3][1] = \"\";\n"
                            "    edit[1][2] = \"«Астана»\";\n    edit[2][2] = \"«Нур-Султан»\";\n"
                            "    edit[3][2] = \"«&quot;Астана&quot;»\";\n"
                            "    edit[1][3] = \"\";\n    edit[2][3] = \"\";\n"
                            "    edit[1][4] = \"«да»\";"));
    } else {
      // RBSystem3 writes accepted answers straight into its conditions and has no use for these
      // arrays.
      for (const auto& line : page) EXPECT_EQ(line.find("koledit"), std::string::npos);
    }
  }
}

TEST(DynamicPage, ScoringGroupsOfEachKind) {
  // Each case holds the complete scoring group. In RBSystem3 each question has a condition of its
  // own, and the accepted answers are joined with ||. In RBSystem4 a single block, placed where
  // the first typed question falls, looks up koledit[irnd] and so serves questions 2 and 4 alike.
  // After a match m is set past the end, which stops the loop before a second point can be added.
  // With error counting, err starts at 1 and a match clears it.
  struct Case {
    PageSystem system;
    bool countErrors;
    const char* expected;
  } cases[] = {
      {PageSystem::RBSystem3, false, R"(    if (i>0)
    {
      if ((irnd==1) && (C1.checked == true && C2.checked == false && C3.checked == true)) A = A + 1;
      if ((irnd==2) && ( T2.value=="Астана" ||  T2.value=="Нур-Султан" ||  T2.value=="&quot;Астана&quot;")) A = A + 1;
      if ((irnd==3) && (C1.checked == false && C2.checked == false)) A = A + 1;
      if ((irnd==4) && ( T4.value=="да")) A = A + 1;
    };)"},
      {PageSystem::RBSystem3, true, R"(    if (i>0)
    {
      if (irnd==1) error++;
      if ((irnd==1) && (C1.checked == true && C2.checked == false && C3.checked == true)) { A = A + 1; error--;};
      if (irnd==2) error++;
      if ((irnd==2) && ( T2.value=="Астана" ||  T2.value=="Нур-Султан" ||  T2.value=="&quot;Астана&quot;")) { A = A + 1; error--;};
      if (irnd==3) error++;
      if ((irnd==3) && (C1.checked == false && C2.checked == false)) { A = A + 1; error--;};
      if (irnd==4) error++;
      if ((irnd==4) && ( T4.value=="да")) { A = A + 1; error--;};
    };)"},
      {PageSystem::RBSystem4, false, R"~(    if (i>0)
    {
      if ((irnd==1) && (C1.checked == true && C2.checked == false && C3.checked == true)) A = A + 1;
      if (koledit[irnd]>0)
      {
        eval('editstr = T'+irnd+'.value');
        for (m=1; m<=koledit[irnd]; m++)
        {
          str = '<input type="text" name="TT" value="' + edit[m][irnd] + '">;';
          eval('Do2_'+irnd+'.innerHTML=  str');
          eval('if (TT.value == editstr) A = A + 1');
          eval('if (TT.value == editstr) m=koledit[irnd]+1');
        };
      };
      if ((irnd==3) && (C1.checked == false && C2.checked == false)) A = A + 1;
    };)~"},
      {PageSystem::RBSystem4, true, R"~(    if (i>0)
    {
      if (irnd==1) error++;
      if ((irnd==1) && (C1.checked == true && C2.checked == false && C3.checked == true)) { A = A + 1; error--;};
      if (koledit[irnd]>0)
      {
        err = 1;
        eval('editstr = T'+irnd+'.value');
        for (m=1; m<=koledit[irnd]; m++)
        {
          str = '<input type="text" name="TT" value="' + edit[m][irnd] + '">;';
          eval('Do2_'+irnd+'.innerHTML=  str');
          eval('if (TT.value == editstr) A = A + 1');
          eval('if (TT.value == editstr) m=koledit[irnd]+1');
          eval('if (TT.value == editstr) err = 0');
        };
        if (err > 0) error++;
        err = 0;
      };
      if (irnd==3) error++;
      if ((irnd==3) && (C1.checked == false && C2.checked == false)) { A = A + 1; error--;};
    };)~"},
  };
  // The cases share one comparison, so the trace prints the expected block to show which of them
  // failed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    const auto page = Page(ThreeKinds(c.system, c.countErrors));
    ExpectSameLines(Section(page, "    if (i>0)", "    };"), Lines(c.expected));
  }
}

// A pupil types plain spaces: an accepted answer with a run of spaces must keep every one of them plain,
// or a right answer could never match.
TEST(DynamicPage, AcceptedAnswerKeepsEverySpaceOfARun) {
  for (PageSystem system : {PageSystem::RBSystem3, PageSystem::RBSystem4}) {
    TestDocument doc;
    doc.NameProject = "S";
    doc.Output.System = system;
    // The first answer has a run of spaces inside it, the second at its start. Both runs must
    // survive, while the space at the very end is cut off.
    AddQuestion(doc, "строка", "Q ", {"А  Б ", "  В "});
    const auto page = Page(doc);
    if (system == PageSystem::RBSystem4) {
      EXPECT_EQ(LineStarting(page, "    edit[1][1]"), Lines("    edit[1][1] = \"«А  Б»\";")[0]);
      EXPECT_EQ(LineStarting(page, "    edit[2][1]"), Lines("    edit[2][1] = \"«  В»\";")[0]);
    } else {
      EXPECT_EQ(LineStarting(page, "      if ((irnd==1)"),
                Win(R"(      if ((irnd==1) && ( T1.value=="А  Б" ||  T1.value=="  В")) A = A + 1;)"));
    }
  }
}

// With "5" as the right answer the fifth input alone gets VALUE "1". The loop covers the other
// four as well, to show that they get "0".
TEST(DynamicPage, SingleChoiceMarksOnlyTheNamedLineAndOddTextsScoreAsSingleChoice) {
  TestDocument doc = MinimalTest(PageSystem::RBSystem3);
  AddQuestion(doc, "5", "Q ", {"1 ", "2 ", "3 ", "4 ", "5 "});
  AddQuestion(doc, "abc", "Q ", {"1 "});  // no kind: check box inputs, single-choice scoring
  const auto page = Page(doc);
  for (int k = 1; k <= 5; ++k)
    EXPECT_EQ(LineStarting(page, "    o1[2][" + std::to_string(k) + "]"),
              "    o1[2][" + std::to_string(k) + R"~(] = '<input onclick="rC()" TYPE="radio" NAME="R" VALUE=")~" +
                  (k == 5 ? "1" : "0") + "\">';");
  EXPECT_EQ(LineStarting(page, "    o1[3][1]"), R"(    o1[3][1] = '<input TYPE="checkbox" NAME="C1">';)");
  EXPECT_EQ(LineStarting(page, "      if ((irnd==3)"), "      if ((irnd==3) && (rd[irnd]==1)) A = A + 1;");
}

// An empty condition list would be a syntax error that stops the whole page script.
TEST(DynamicPage, QuestionWithoutAnswerLinesStillGivesARunnableCondition) {
  // The answer lists are empty, so the page must supply a constant. Conditions joined with &&
  // start from true, so check boxes with nothing to check count as right; alternatives joined with
  // || start from false, so a typed answer with nothing to match does not score.
  TestDocument doc = MinimalTest(PageSystem::RBSystem3);
  AddQuestion(doc, "00000", "Q ", {});
  AddQuestion(doc, "строка", "Q ", {});
  const auto page = Page(doc);
  EXPECT_EQ(LineStarting(page, "      if ((irnd==2)"), "      if ((irnd==2) && (true)) A = A + 1;");
  EXPECT_EQ(LineStarting(page, "      if ((irnd==3)"), "      if ((irnd==3) && (false)) A = A + 1;");
}

// With no questions the variable block must be followed directly by the heading code, with no
// array assignment between them, and the scoring group must keep its braces around nothing.
TEST(DynamicPage, TestWithoutQuestions) {
  for (PageSystem system : {PageSystem::RBSystem3, PageSystem::RBSystem4}) {
    TestDocument doc;
    doc.NameProject = "E";
    doc.Output.System = system;
    const auto page = Page(doc);
    EXPECT_EQ(LineStarting(page, "    n        = "), "    n        = 0;");
    // The section runs from the last variable to the creation of Top, so a leftover line for a
    // question would appear between the two.
    ExpectSameLines(Section(page, "    end      = false;", "  var Top        = document.createElement('P'); document.body.appendChild(Top);"),
                    Lines("    end      = false;\n  var Top        = document.createElement('P'); document.body.appendChild(Top);"));
    ExpectSameLines(Section(page, "    if (i>0)", "    };"), Lines("    if (i>0)\n    {\n    };"));
  }
}

// ---- Texts that would end a script literal ----

TEST(DynamicPage, AsciiPageKeepsEveryLiteralWholeAroundApostrophesQuotesAndBackslashes) {
  // Puts an apostrophe, a quotation mark and a backslash into the texts that end up in script
  // strings. What must be replaced depends on the quotes around the string and on whether the
  // browser reads the result as markup. Intentional tags such as <b> have to come through
  // unchanged.
  TestDocument doc;
  doc.NameProject = "Q";
  doc.Output.System = PageSystem::RBSystem3;
  doc.Output.CBError = true;
  doc.Phrases.Zagolovok = R"(Teacher's "test" \ <b>bold</b>)";
  doc.Phrases.ZagolovokTime = R"(Time's "now" \)";
  doc.Phrases.ZagolovokError = R"(Err's "n" \)";
  doc.Phrases.ZagolovokTrue = R"(O'k "x" \)";
  doc.Grades.Texts = {R"(g'1)", R"(g"2")", R"(g\3)", "<i>g4</i>", "g5"};
  AddQuestion(doc, "1", R"(Don't "say" C:\new <b>x</b> )", {R"(it's )", R"(a\b )"});
  AddQuestion(doc, "строка", "Q ", {R"(O'Neil )", R"(C:\dir "x" )"});
  const auto page = Page(doc);

  // This string is in apostrophes and becomes markup, so a reference can stand for the apostrophe
  // and the browser turns it back into the character.
  EXPECT_EQ(LineStarting(page, "    tv[1]"),
            std::string("    tv[1]    = '<div style=\"") + kDefaultStyle +
                R"(">Don&#39;t &quot;say&quot; C:&#92;new <b>x</b> </div>';)");
  EXPECT_EQ(LineStarting(page, "    to[1][1]"),
            std::string("    to[1][1] = '<div style=\"") + kDefaultStyle + R"(">it&#39;s </div>';)");
  EXPECT_EQ(LineStarting(page, "    to[1][2]"),
            std::string("    to[1][2] = '<div style=\"") + kDefaultStyle + R"(">a&#92;b </div>';)");
  EXPECT_EQ(LineStarting(page, "  Top.innerHTML"),
            R"(  Top.innerHTML  = 'Teacher&#39;s &quot;test&quot; &#92; <b>bold</b>';)");
  // The time heading is used twice. Here it stands between apostrophes, so its apostrophe is
  // replaced and its quotation marks stay; in Clock it stands between quotation marks and the
  // roles are reversed.
  EXPECT_EQ(LineStarting(page, "  Time.innerHTML"), R"(  Time.innerHTML = 'Time&#39;s "now" &#92;: 0';)");
  // A comparison string is never markup: the backslash doubles, the apostrophe stays.
  EXPECT_EQ(LineStarting(page, "      if ((irnd==2)"),
            R"(      if ((irnd==2) && ( T2.value=="O'Neil" ||  T2.value=="C:\\dir &quot;x&quot;")) { A = A + 1; error--;};)");
  // These strings are in quotation marks, so the apostrophes in O'k and g'1 stay, while quotation
  // marks and backslashes become references.
  ExpectSameLines(Section(page, "      str = ", "      if (Pro>=P45) str = str + \"g5\";"),
                  Lines(R"(      str = " O'k &quot;x&quot; &#92; " + A + ". ";
      if (Pro<P12) str = str + "g'1";
      if (Pro>=P12 && Pro<P23) str = str + "g&quot;2&quot;";
      if (Pro>=P23 && Pro<P34) str = str + "g&#92;3";
      if (Pro>=P34 && Pro<P45) str = str + "<i>g4</i>";
      if (Pro>=P45) str = str + "g5";)"));
  EXPECT_EQ(LineStarting(page, "    temp  = "), R"(    temp  = "Time's &quot;now&quot; &#92;: " + hour;)");
  EXPECT_EQ(LineStarting(page, "    temp += \". "), R"(    temp += ". Err's &quot;n&quot; &#92;: " + error;)");
}

// A file name may hold an apostrophe; the reference in the src attribute still names the same file.
TEST(DynamicPage, ApostropheInTheVariantSuffixOfAPictureKeepsTheLiteralWhole) {
  for (PageSystem system : {PageSystem::RBSystem3, PageSystem::RBSystem4}) {
    TestDocument doc = MinimalTest(system);
    doc.NameProject = "O'Brien";
    doc.CBVariant = true;
    // The first answer line of the first question at position 0 gives I_1_0_0, followed by the
    // project name as suffix.
    doc.Questions[0].Lines[1].Pictures.Set(0, Picture(3, 4));
    const std::string text = system == PageSystem::RBSystem4 ? "«Да »" : "Да ";
    EXPECT_EQ(LineStarting(Page(doc), "    to[1][1]"),
              Lines("    to[1][1] " + Div("<img src=\"Images/I_1_0_0O&#39;Brien.jpg\" width=\"3\" height=\"4\">" + text))[0]);
  }
}

// On this page the apostrophe, the quotation mark and the backslash are written as &#39;, &quot;
// and &#92; along with the other characters, so none of them can appear bare inside a literal.
TEST(DynamicPage, UnicodePageAlreadyWritesTheseCharactersAsReferences) {
  TestDocument doc;
  doc.NameProject = "Q";
  doc.Output.System = PageSystem::RBSystem4;
  doc.Phrases.Zagolovok = R"(a'"\)";
  doc.Grades.Texts[0] = R"(g'"\)";
  AddQuestion(doc, "строка", R"(it's )", {R"(a'"\ )"});
  const auto page = Page(doc);
  EXPECT_EQ(LineStarting(page, "  Top.innerHTML"), "  Top.innerHTML  = '&#97;&#39;&quot;&#92;';");
  EXPECT_EQ(LineStarting(page, "    tv[1]"),
            std::string("    tv[1]    = '<div style=\"") + kDefaultStyle + "\">&#105;&#116;&#39;&#115;&#32;</div>';");
  // An accepted answer goes through two steps: the quotation mark first becomes &quot;, and then
  // each character of that text is written as a reference, from &#38; for the ampersand to &#59;
  // for the semicolon.
  EXPECT_EQ(LineStarting(page, "    edit[1][1]"),
            "    edit[1][1] = \"&#97;&#39;&#38;&#113;&#117;&#111;&#116;&#59;&#92;\";");
  EXPECT_EQ(LineStarting(page, "      if (Pro<P12)"), "      if (Pro<P12) str = str + \"&#103;&#39;&quot;&#92;\";");
}

// Checks InScriptLiteral directly, one kind of literal at a time. Markup kinds use references,
// which the browser decodes. The comparison kind uses JavaScript escapes for backslashes and line
// breaks, as its text is not parsed as markup. VBScript doubles a quotation mark and leaves the
// backslash alone. A style value uses CSS escapes, where the space after the hex digits ends the
// escape: without it, \27 followed by B would be read as the single escape \27B.
TEST(ScriptLiteral, EscapesOnlyWhatEndsOrBendsTheLiteral) {
  struct Case {
    ScriptLiteral literal;
    const char* in;
    const char* out;
  } cases[] = {
      {ScriptLiteral::SingleQuotedMarkup, R"(it's "q" \ <b>)", R"(it&#39;s "q" &#92; <b>)"},
      {ScriptLiteral::DoubleQuotedMarkup, R"(it's "q" \ <b>)", R"(it's &quot;q&quot; &#92; <b>)"},
      {ScriptLiteral::DoubleQuotedComparison, R"(it's "q" \ <b>)", R"(it's &quot;q&quot; \\ <b>)"},
      {ScriptLiteral::VBScriptInAttribute, R"(it's "q" \ <b>)", R"(it's &quot;&quot;q&quot;&quot; \ <b>)"},
      {ScriptLiteral::SingleQuotedMarkup, "", ""},
      {ScriptLiteral::DoubleQuotedComparison, "\xD0\xE0\xE7 &nbsp;", "\xD0\xE0\xE7 &nbsp;"},
      // Line breaks and what would move the end of the script element.
      {ScriptLiteral::SingleQuotedMarkup, "a\rb\nc", "a&#13;b&#10;c"},
      {ScriptLiteral::DoubleQuotedComparison, "a\rb", "a\\rb"},
      {ScriptLiteral::VBScriptInAttribute, "a\rb", "a b"},
      {ScriptLiteral::DoubleQuotedMarkup, "</SCRIPT> <script <!-- </b>", "<\\/SCRIPT> <\\script <\\!-- </b>"},
      {ScriptLiteral::VBScriptInAttribute, "&quot; </script>", "&amp;quot; </script>"},
      {ScriptLiteral::StyleValue, "Times New Roman", "Times New Roman"},
      {ScriptLiteral::StyleValue, "A'B\";}\x01", "A\\27 B\\22 \\3b \\7d \\1 "},
  };
  // The input is printed with a failure because several rows share the same kind of literal.
  for (const Case& c : cases) EXPECT_EQ(InScriptLiteral(c.in, c.literal), c.out) << c.in;
}

// ---- Date ----

class PageDate : public ::testing::Test {
 protected:
  // Keeps a copy of the variable as a string, since the pointer from getenv may no longer be valid
  // after the tests call setenv.
  void SetUp() override {
    if (const char* old = std::getenv("SOURCE_DATE_EPOCH")) saved_ = old;
  }
  // Restores the environment for whatever runs next in the same process. A variable that was unset
  // before is removed again and not left as an empty string.
  void TearDown() override {
    if (saved_)
      setenv("SOURCE_DATE_EPOCH", saved_->c_str(), 1);
    else
      unsetenv("SOURCE_DATE_EPOCH");
  }
  // Empty means that the variable was not set, which differs from being set to an empty text.
  std::optional<std::string> saved_;
};

TEST_F(PageDate, SourceDateEpochGivesThatDayInUtc) {
  // These are 19675 full days after the start of 1970 and part of another. At 22:13 UTC it is
  // already the next day in zones two or more hours ahead, so use of local time would show there.
  setenv("SOURCE_DATE_EPOCH", "1700000000", 1);  // 2023-11-14 22:13:20 UTC
  EXPECT_EQ(PageDateText(), "14.11.2023");
  setenv("SOURCE_DATE_EPOCH", "0", 1);
  EXPECT_EQ(PageDateText(), "01.01.1970");
  // The last second before a leap day; one second more would give 29.02.2000.
  setenv("SOURCE_DATE_EPOCH", "951782399", 1);  // 2000-02-28 23:59:59 UTC
  EXPECT_EQ(PageDateText(), "28.02.2000");
}

TEST_F(PageDate, WithoutAValidEpochItIsToday) {
  // Checks just the form, two digits, two digits and four digits separated by dots, because the
  // day itself changes and could even turn during the test. The length is tested first so that the
  // indexes below stay inside the text.
  auto hasDateForm = [](const std::string& t) {
    if (t.size() != 10 || t[2] != '.' || t[5] != '.') return false;
    for (std::size_t i : {0, 1, 3, 4, 6, 7, 8, 9})
      if (t[i] < '0' || t[i] > '9') return false;
    return true;
  };
  // Covers an empty value, a number with letters behind it, a negative number and, as nullptr, an
  // unset variable. The list type is spelled out because it cannot be deduced from string literals
  // mixed with nullptr.
  for (const char* value : std::initializer_list<const char*>{"", "12abc", "-5", nullptr}) {
    if (value)
      setenv("SOURCE_DATE_EPOCH", value, 1);
    else
      unsetenv("SOURCE_DATE_EPOCH");
    EXPECT_TRUE(hasDateForm(PageDateText())) << (value ? value : "unset");
  }
}

}  // namespace
}  // namespace kvizor
