#include "generator/index_page.h"

#include "document/text_util.h"

#include <algorithm>

#include "document/cp1251.h"
#include "document/file_io.h"
#include "document/file_names.h"
#include "document/text_util.h"
#include "generator/page_text.h"

namespace kvizor {
namespace {

// Marks a byte that is not part of valid UTF-8 so that it still sorts in a fixed place, after all text.
constexpr char32_t kStrayByteBase = 0x110000;

// DecodeUtf8 moves pos itself, so the start is kept in at for a byte that does not decode. Such a
// byte, say 0xFF, becomes 0x1100FF, above the last code point 0x10FFFF.
std::u32string SortKeyOf(const std::string& utf8) {
  std::u32string key;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::size_t at = pos;
    auto cp = DecodeUtf8(utf8, pos);
    key.push_back(cp ? LowerCodePoint(*cp) : kStrayByteBase + static_cast<unsigned char>(utf8[at]));
  }
  return key;
}

// Windows-1251 text of UTF-8, a character the code page lacks written as a decimal character reference.
std::string Cp1251WithReferences(const std::string& utf8) {
  std::string out;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    // An undecodable sequence becomes U+FFFD, which the code page lacks, so it comes out as
    // "&#65533;".
    const auto cp = DecodeUtf8(utf8, pos).value_or(0xFFFD);
    if (auto b = CodePointToCp1251(cp))
      out.push_back(static_cast<char>(*b));
    else
      out += "&#" + std::to_string(static_cast<unsigned long>(cp)) + ";";
  }
  return out;
}

// Serves one page: it collects lines in out_ and gives them away at the end of Write. The document
// and the font catalog are held by reference and must outlive it.
class IndexWriter {
 public:
  IndexWriter(const TestDocument& doc, const FontCatalog& fonts)
      : doc_(doc),
        title_(doc.Questions.front().Lines[0].Format),
        linkColour_(doc.Questions.front().Lines[1].Format.ColorShrift),
        fonts_(fonts) {}

  // The names come by value, so sorting them leaves the caller's list as it was.
  std::vector<std::string> Write(std::vector<std::string> names) {
    SortPageNamesForIndex(names);
    Line("<html>");
    Line("");
    Line("<head>");
    Line(Win("  <title>Список тестов</title>"));
    Line("</head>");
    Line("");
    BodyLine();
    OpenParagraph();
    Line(FontLine(title_.ColorShrift));
    Line("      " + PageTextOf(doc_.Phrases.ZagolovokIndexFile, doc_.Output.System));
    Line("    </font>");
    CloseParagraph();
    Line("<hr>");
    for (const std::string& name : names) {
      if (name == kIndexPageName) continue;
      const IndexLink link = IndexLinkOf(name);
      OpenParagraph();
      Line("  <a href=" + Quoted(link.href) + ">");
      Line(FontLine(linkColour_));
      Line("      " + link.text);
      Line("    </font>");
      Line("  </a>");
      CloseParagraph();
    }
    Line("</body>");
    Line("</html>");
    // A member is not moved by a plain return, hence std::move; afterwards the writer's lines are
    // gone, so Write is called once.
    return std::move(out_);
  }

 private:
  void Line(std::string text) { out_.push_back(std::move(text)); }

  void BodyLine() {
    Line(BodyTagOf(doc_.Background));
  }

  void OpenParagraph() {
    // Values other than 1 and 2 write no align attribute and leave the paragraph to the browser's
    // default.
    std::string align;
    if (title_.Vyravniv == 1) align = " align=" + Quoted("center");
    if (title_.Vyravniv == 2) align = " align=" + Quoted("right");
    Line("  <p" + align + ">");
    if (IsItalic(title_.Nachert)) Line("  <i>");
    if (IsBold(title_.Nachert)) Line("  <b>");
  }

  // Undoes OpenParagraph in reverse, bold before italic, testing the same Nachert, so the tags
  // nest properly. The caller closes its font and link elements first.
  void CloseParagraph() {
    if (IsBold(title_.Nachert)) Line("  </b>");
    if (IsItalic(title_.Nachert)) Line("  </i>");
    Line("  </p>");
    Line("");
  }

  std::string FontLine(int colour) const {
    std::string line = "    <font face=" + Quoted(fonts_.FontNameOf(title_.Shrift));
    const std::string size = HtmlSizeOf(title_.Razmer);
    // "0" stands for no usable size; the attribute is then left out.
    if (size != "0") line += " size=" + Quoted(size);
    return line + " color=" + Quoted(ColourNameOf(colour)) + ">";
  }

  const TestDocument& doc_;
  const LineFormat& title_;
  const int linkColour_;
  const FontCatalog& fonts_;
  std::vector<std::string> out_;
};

}  // namespace

void SortPageNamesForIndex(std::vector<std::string>& names) {
  std::vector<std::pair<std::u32string, std::string>> keyed;
  keyed.reserve(names.size());
  // std::move only casts here; the string is taken when the pair is built, after SortKeyOf has
  // returned, so the order of the arguments does not matter.
  for (std::string& n : names) keyed.emplace_back(SortKeyOf(n), std::move(n));
  // Pairs compare by key, then by name: "A.htm" and "a.htm" share a key, and byte 0x41 puts the
  // first ahead of 0x61.
  std::sort(keyed.begin(), keyed.end());
  names.clear();
  for (auto& [key, name] : keyed) names.push_back(std::move(name));
}

IndexLink IndexLinkOf(const std::string& nameUtf8) {
  const std::string stem = nameUtf8.substr(0, nameUtf8.find('.'));
  if (auto cp1251 = Utf8ToCp1251(nameUtf8)) return {*cp1251, *Utf8ToCp1251(stem)};
  // The page is Windows-1251, so such a name cannot stand in it as it is; percent-encoded UTF-8 is what a
  // browser sends for a link to it anyway.
  IndexLink link;
  link.href = PercentEncoded(nameUtf8);
  link.text = Cp1251WithReferences(stem);
  return link;
}

std::vector<std::string> BuildIndexPage(const TestDocument& doc, const std::vector<std::string>& htmFileNamesUtf8,
                                        const FontCatalog& fonts) {
  return IndexWriter(doc, fonts).Write(htmFileNamesUtf8);
}

std::vector<std::string> BuildIndexPage(const TestDocument& doc, const std::vector<std::string>& htmFileNamesUtf8) {
  return BuildIndexPage(doc, htmFileNamesUtf8, SystemFontCatalog());
}

namespace {
// The index links the variant pages, which the program always names ".htm"; a page a teacher made by hand
// and named ".html" is a page of the folder (it is served, and it counts as one) but no variant.
std::vector<std::string> VariantPages(const std::string& folderUtf8) {
  std::vector<std::string> pages = ListHtmFiles(folderUtf8);
  std::erase_if(pages, [](const std::string& name) { return !EndsWithNoCase(name, ".htm"); });
  return pages;
}
}  // namespace

std::vector<std::string> BuildIndexPageForFolder(const TestDocument& doc, const std::string& folderUtf8,
                                                 const FontCatalog& fonts) {
  return BuildIndexPage(doc, VariantPages(folderUtf8), fonts);
}

std::vector<std::string> BuildIndexPageForFolder(const TestDocument& doc, const std::string& folderUtf8) {
  return BuildIndexPage(doc, VariantPages(folderUtf8), SystemFontCatalog());
}

}  // namespace kvizor
