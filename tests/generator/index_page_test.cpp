/*
 * Compares the generated list-of-tests page line by line with what is expected: a document
 * supplies the look, title and background, and a list of UTF-8 file names supplies the links.
 * Expected page text is mostly written as UTF-8 and turned into Windows-1251 by Lines. Several
 * checks address the page by fixed index, with the body tag at 6, so adding or removing a header
 * line shifts them. The last test lets the builder read a real temporary folder instead of taking
 * a ready list.
 */
#include "generator/index_page.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "document/cp1251.h"
#include "expected_lines.h"

namespace kvizor {
namespace {

using testing_support::Lines;

const FontCatalog kFonts;

TEST(IndexPage, WholePageInTheLookOfQuestionOne) {
  TestDocument doc;
  doc.CBVariant = true;
  doc.Output.System = PageSystem::RBSystem1;
  doc.Phrases.ZagolovokIndexFile = Win("Тесты по физике");
  doc.Questions[0].Lines[0].Format = {/*Shrift*/ 0, /*Nachert*/ 3, /*Vyravniv*/ 1, /*Razmer*/ "12", /*ColorShrift*/ 12};
  doc.Questions[0].Lines[1].Format.ColorShrift = 9;
  doc.Background = {/*ColourOn*/ true, /*ColourIndex*/ 4, /*PicturePresent*/ true, nullptr, /*Bind*/ true, true};
  const auto page = BuildIndexPage(doc, {"test2.htm", "index.htm", "Test1.htm", "Index.htm"}, kFonts);
  EXPECT_EQ(page, Lines(R"(
<html>

<head>
  <title>Список тестов</title>
</head>

<body background="Images/fon.jpg" bgproperties="fixed"bgcolor="Navy">
  <p align="center">
  <i>
  <b>
    <font face="Arial" size="3" color="Blue">
      Тесты по физике
    </font>
  </b>
  </i>
  </p>

<hr>
  <p align="center">
  <i>
  <b>
  <a href="Index.htm">
    <font face="Arial" size="3" color="Red">
      Index
    </font>
  </a>
  </b>
  </i>
  </p>

  <p align="center">
  <i>
  <b>
  <a href="Test1.htm">
    <font face="Arial" size="3" color="Red">
      Test1
    </font>
  </a>
  </b>
  </i>
  </p>

  <p align="center">
  <i>
  <b>
  <a href="test2.htm">
    <font face="Arial" size="3" color="Red">
      test2
    </font>
  </a>
  </b>
  </i>
  </p>

</body>
</html>)"));
}

// Shrift 5 selects the catalog's installed font, and Razmer "9" yields no size attribute.
// RBSystem4 turns the title into decimal references (Я is 1071) but leaves the link text plain.
// That text stops at the name's first dot, while the href keeps the whole name and escapes its
// quotes.
TEST(IndexPage, PlainLookUnknownSizeAndTitleInTheUnicodeSystem) {
  TestDocument doc;
  doc.Questions[0].Lines[0].Format = {/*Shrift*/ 5, /*Nachert*/ 0, /*Vyravniv*/ 2, /*Razmer*/ "9", /*ColorShrift*/ 0};
  doc.Output.System = PageSystem::RBSystem4;
  doc.Phrases.ZagolovokIndexFile = Win("Я a");
  const auto page = BuildIndexPage(doc, {Cp1251ToUtf8(Win("Тест \"1\".v2.htm"))}, FontCatalog({"TimesKaz"}));
  EXPECT_EQ(std::vector<std::string>(page.begin() + 6, page.end()), Lines(R"(
<body >
  <p align="right">
    <font face="TimesKaz" color="Black">
      &#1071;&#32;&#97;
    </font>
  </p>

<hr>
  <p align="right">
  <a href="Тест &quot;1&quot;.v2.htm">
    <font face="TimesKaz" color="Black">
      Тест "1"
    </font>
  </a>
  </p>

</body>
</html>)"));

  // An empty title still produces its line, holding just the indent. With no style tags it sits at
  // index 9, after body 6, paragraph 7 and font 8.
  doc.Phrases.ZagolovokIndexFile.clear();
  doc.Output.System = PageSystem::RBSystem3;
  EXPECT_EQ(BuildIndexPage(doc, {}, kFonts)[9], "      ");
}

// Italic alone and bold alone each open and close only their own element, around the title and every link.
TEST(IndexPage, ItalicOrBoldAlone) {
  struct Case {
    int nachert;
    int vyravniv;
    std::string_view expected;
  };
  // Vyravniv 0 and the unusual value 7 both give a paragraph without an align attribute.
  const Case cases[] = {
      {1, 0, R"(
  <p>
  <i>
    <font face="Arial" size="2" color="Black">
      T
    </font>
  </i>
  </p>

<hr>
  <p>
  <i>
  <a href="a.htm">
    <font face="Arial" size="2" color="Black">
      a
    </font>
  </a>
  </i>
  </p>

</body>
</html>)"},
      {2, 7, R"(
  <p>
  <b>
    <font face="Arial" size="2" color="Black">
      T
    </font>
  </b>
  </p>

<hr>
  <p>
  <b>
  <a href="a.htm">
    <font face="Arial" size="2" color="Black">
      a
    </font>
  </a>
  </b>
  </p>

</body>
</html>)"},
  };
  for (const Case& c : cases) {
    TestDocument doc;
    doc.Output.System = PageSystem::RBSystem3;
    doc.Phrases.ZagolovokIndexFile = "T";
    doc.Questions[0].Lines[0].Format.Nachert = c.nachert;
    doc.Questions[0].Lines[0].Format.Vyravniv = c.vyravniv;
    const auto page = BuildIndexPage(doc, {"a.htm"}, kFonts);
    EXPECT_EQ(std::vector<std::string>(page.begin() + 7, page.end()), Lines(c.expected)) << c.nachert;
  }
}

TEST(IndexPage, BodyLine) {
  struct Case {
    bool picture, bind, colourOn;
    const char* expected;
  };
  const Case cases[] = {
      {false, false, false, "<body >"},
      {false, true, false, "<body >"},  // binding without a picture binds nothing
      {true, false, false, "<body background=\"Images/fon.jpg\">"},
      {false, false, true, "<body bgcolor=\"Teal\">"},
      {true, false, true, "<body background=\"Images/fon.jpg\"bgcolor=\"Teal\">"},
  };
  for (const Case& c : cases) {
    TestDocument doc;
    doc.Background.PicturePresent = c.picture;
    doc.Background.Bind = c.bind;
    doc.Background.ColourOn = c.colourOn;
    // Index 6 is Teal, and must stay out of the tag while ColourOn is false.
    doc.Background.ColourIndex = 6;
    EXPECT_EQ(BuildIndexPage(doc, {}, kFonts)[6], c.expected);
  }
}

TEST(IndexPage, NamesSortWithoutRegardToCaseInLatinAndCyrillic) {
  std::vector<std::string> names = {"б.htm", "Ә.htm", "ё.htm",     "Я.htm",     "a_b.htm", "B.htm",
                                    "А.htm", "Ё.htm", "test2.htm", "Test10.htm", "a.htm"};
  // The expected order follows lower-case code points: ё (U+0451) comes after я (U+044F), and
  // "Test10" precedes "test2" because digits compare singly. Ё and ё tie, and the capital goes
  // first although the input has them reversed.
  SortPageNamesForIndex(names);
  EXPECT_EQ(names, (std::vector<std::string>{"a.htm", "a_b.htm", "B.htm", "Test10.htm", "test2.htm", "А.htm",
                                             "б.htm", "Я.htm", "Ё.htm", "ё.htm", "Ә.htm"}));
}

TEST(IndexPage, NamesOutsideTheCodePage) {
  struct Case {
    std::string utf8;
    std::string href;
    std::string text;
  };
  // One character outside Windows-1251 switches the whole href to percent-encoded UTF-8, even for
  // letters the code page has. In the text just that character becomes a reference, so ş turns
  // into &#351;. An invalid byte keeps its value in the href but shows as U+FFFD, 65533.
  const Case cases[] = {
      {"Тест 1.htm", Win("Тест 1.htm"), Win("Тест 1")},
      {"Qazaqşa.v2.htm", "Qazaq%C5%9Fa.v2.htm", "Qazaq&#351;a"},
      {"Тәуелсіздік.htm", "%D0%A2%D3%99%D1%83%D0%B5%D0%BB%D1%81%D1%96%D0%B7%D0%B4%D1%96%D0%BA.htm",
       Win("Т") + "&#1241;" + Win("уелсіздік")},
      {"a b\xF0\x9F\x98\x80.htm", "a%20b%F0%9F%98%80.htm", "a b&#128512;"},
      {"\xFF.htm", "%FF.htm", "&#65533;"},
  };
  for (const Case& c : cases) {
    const IndexLink link = IndexLinkOf(c.utf8);
    EXPECT_EQ(link.href, c.href) << c.utf8;
    EXPECT_EQ(link.text, c.text) << c.utf8;
  }
  const auto page = BuildIndexPage(TestDocument(), {"Qazaqşa.htm"}, kFonts);
  EXPECT_EQ(page[15], "  <a href=\"Qazaq%C5%9Fa.htm\">");
  EXPECT_EQ(page[17], "      Qazaq&#351;a");
}

TEST(IndexPage, ListsTheFolder) {
  std::string pattern = (std::filesystem::temp_directory_path() / "kvizor-index-XXXXXX").string();
  // mkdtemp fills in the name inside pattern, so the folder path must be taken afterwards.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path folder = pattern;
  for (const char* name : {"b.htm", "A.HTM", "index.htm", "c.html", "d.txt", "Тест.htm"})
    std::ofstream(folder / name) << "x";
  const auto page = BuildIndexPageForFolder(TestDocument(), folder.string(), kFonts);
  std::vector<std::string> links;
  for (const std::string& line : page)
    if (line.rfind("  <a href=", 0) == 0) links.push_back(line);
  // The extension matches in either case, so "A.HTM" is listed, but "c.html" is not.
  EXPECT_EQ(links, Lines("  <a href=\"A.HTM\">\n  <a href=\"b.htm\">\n  <a href=\"Тест.htm\">"));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace kvizor
