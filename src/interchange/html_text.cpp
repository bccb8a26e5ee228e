/*
 * Reduces a piece of HTML to one line of text with pictures at positions in it and a single style
 * for the whole line. HtmlToLine checks the markup, lets libxml2 build a tree and passes it to a
 * Reducer. Walk goes through the tree in document order, and Text and Image append to the same
 * line. Finish must come last and once, since it trims the line, sets its style and moves it out.
 * What cannot be carried over is left out and described in notes.
 */
#include <libxml/HTMLparser.h>
#include <libxml/uri.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "document/text_util.h"
#include "interchange/import_support.h"
#include "interchange/xml_support.h"

namespace kvizor::interchange {
namespace {

bool NameIs(const xmlNode* n, const char* name) {
  // Ignores case, so "IMG" and "img" are the same element.
  return n->name && xmlStrcasecmp(n->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// Elements that separate words. Walk asks for a space on both sides of them, so "<p>a</p><p>b</p>"
// becomes "a b" and not "ab".
bool IsBlock(const xmlNode* n) {
  static const char* const kBlocks[] = {"p",  "div", "br", "li", "ul", "ol", "tr", "td", "th", "table", "blockquote",
                                        "h1", "h2",  "h3", "h4", "h5", "h6", "pre", "hr", "dd", "dt"};
  for (const char* b : kBlocks)
    if (NameIs(n, b)) return true;
  return false;
}

// "120", "120px": the number; 0 for anything else, and for sizes no picture on a page has.
int PixelsOf(std::string_view text) {
  if (text.ends_with("px")) text.remove_suffix(2);
  return static_cast<int>(ParseWholeNumber(text, 0, 10000).value_or(0));
}

std::string UnescapeUri(const std::string& s) {
  char* raw = xmlURIUnescapeString(s.c_str(), static_cast<int>(s.size()), nullptr);
  if (!raw) return s;
  std::string out(raw);
  // The string was allocated by libxml2, so it is copied and released with xmlFree. If unescaping
  // fails, the address is used as written.
  xmlFree(raw);
  return out;
}

class Reducer {
 public:
  Reducer(EmbeddedFiles& files, PictureCache& pictures, std::vector<std::string>& notes)
      : files_(files), pictures_(pictures), notes_(notes) {}

  void Walk(const xmlNode* node, bool bold, bool italic, int depth) {
    // The parser bounds nesting already; this keeps a hostile file from exhausting the stack regardless.
    if (depth > 200) return;
    // Siblings are handled in this loop and only children by recursion, so depth grows with
    // nesting and not with the length of the text.
    for (const xmlNode* n = node; n; n = n->next) {
      if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
        Text(ToCodePoints(reinterpret_cast<const char*>(n->content ? n->content : BAD_CAST "")), bold, italic);
        continue;
      }
      if (n->type != XML_ELEMENT_NODE) continue;
      // The contents of these elements are not text shown in the page's body, so their subtrees
      // are skipped.
      if (NameIs(n, "script") || NameIs(n, "style") || NameIs(n, "head") || NameIs(n, "title")) continue;
      if (NameIs(n, "img")) {
        Image(n);
        continue;
      }
      const bool block = IsBlock(n);
      if (block) pendingSpace_ = true;
      // Passed down to the children, so "<b><i>x</i></b>" counts x as both bold and italic.
      const bool b = bold || NameIs(n, "b") || NameIs(n, "strong");
      const bool i = italic || NameIs(n, "i") || NameIs(n, "em");
      Walk(n->children, b, i, depth + 1);
      if (block) pendingSpace_ = true;
    }
  }

  ImportedLine Finish() {
    while (!line_.text.empty() && line_.text.back() == U' ') line_.text.pop_back();
    // A picture after a trailing space would point past the trimmed text: in "a <img>" it is
    // stored at 2, the line is cut to "a", and the position becomes 1.
    for (auto& [at, picture] : line_.pictures)
      if (at > line_.text.size()) at = line_.text.size();
    if (visible_ > 0) {
      // The line has one style, so it is bold or italic only when every visible character is.
      // "<b>ab</b> c" has 3 visible and 2 bold characters and gets 0. The codes are 1 for italic,
      // 2 for bold and 3 for both.
      const bool b = bold_ == visible_, i = italic_ == visible_;
      line_.style = b && i ? 3 : b ? 2 : i ? 1 : 0;
    }
    return std::move(line_);
  }

 private:
  // A space is written only when something follows it, which collapses runs and keeps spaces off
  // the start of the line.
  void FlushSpace() {
    if (pendingSpace_ && !line_.text.empty() && line_.text.back() != U' ') line_.text.push_back(U' ');
    pendingSpace_ = false;
  }

  void Text(const std::u32string& text, bool bold, bool italic) {
    for (char32_t cp : text) {
      if (cp == U' ' || cp == U'\t' || cp == U'\n' || cp == U'\r' || cp == U'\f') {
        pendingSpace_ = true;
        continue;
      }
      FlushSpace();
      line_.text.push_back(cp);
      ++visible_;
      bold_ += bold ? 1 : 0;
      italic_ += italic ? 1 : 0;
    }
  }

  void Image(const xmlNode* n) {
    const std::string src = XmlAttribute(n, "src");
    PicturePtr picture;
    std::string why;
    static constexpr char kPluginFile[] = "@@PLUGINFILE@@/";
    if (src.rfind("data:", 0) == 0) {
      const std::size_t comma = src.find(',');
      // Without a ";base64" mark before the comma the data is not decoded.
      if (comma == std::string::npos || src.substr(0, comma).find(";base64") == std::string::npos) {
        notes_.push_back("рисунок с неполным адресом data:");
        return;
      }
      auto decoded = DecodeBase64(src.substr(comma + 1));
      if (!decoded) {
        notes_.push_back("рисунок с повреждённым кодом base64");
        return;
      }
      picture = pictures_.Decode(*decoded, why);
    } else if (src.rfind(kPluginFile, 0) == 0) {
      // Addresses in the markup are percent-encoded while the lookup uses the decoded name:
      // "pic%201.png" is looked up as "pic 1.png".
      auto it = files_.find(UnescapeUri(src.substr(std::strlen(kPluginFile))));
      if (it == files_.end()) {
        notes_.push_back("рисунок «" + src + "» отсутствует в файле");
        return;
      }
      EmbeddedFile& file = it->second;
      // The outcome, failure included, is kept with the file, so later references to it skip the
      // cache lookup by content.
      if (!file.looked) {
        file.picture = pictures_.Decode(file.bytes, file.why);
        file.looked = true;
      }
      picture = file.picture;
      why = file.why;
    } else {
      // A picture on the web would be fetched from outside; the import stays within the file.
      notes_.push_back("рисунок по внешнему адресу не перенесён");
      return;
    }
    if (!picture) {
      notes_.push_back(why);
      return;
    }
    int w = PixelsOf(XmlAttribute(n, "width")), h = PixelsOf(XmlAttribute(n, "height"));
    const int pw = picture->pixels.width, ph = picture->pixels.height;
    // Without a usable size the picture's own is taken. With one side given, the other keeps the
    // proportions: a 400 by 300 picture with height 150 gets width 400 * 150 / 300 = 200. The
    // product is taken in 64 bits, and a very thin picture still gets at least 1.
    if (w == 0 && h == 0) {
      w = pw;
      h = ph;
    } else if (w == 0) {
      w = std::max(1, static_cast<int>(static_cast<long long>(pw) * h / ph));
    } else if (h == 0) {
      h = std::max(1, static_cast<int>(static_cast<long long>(ph) * w / pw));
    }
    // Must come before the position is taken, so that a space between a word and the picture stays
    // in front of the picture.
    FlushSpace();
    line_.pictures.push_back({line_.text.size(), ImportedPicture{std::move(picture), w, h}});
  }

  EmbeddedFiles& files_;
  PictureCache& pictures_;
  std::vector<std::string>& notes_;
  ImportedLine line_;
  bool pendingSpace_ = false;
  // Characters other than spaces, and how many of them are bold or italic; Finish compares these
  // counts.
  std::size_t visible_ = 0, bold_ = 0, italic_ = 0;
};

}  // namespace

ImportedLine HtmlToLine(std::string_view html, EmbeddedFiles& files, PictureCache& pictures,
                        std::vector<std::string>& notes) {
  // Checked before the parser sees the text. The whole line is given up, not just the crowded
  // element.
  if (FindCrowdedTag(html) != std::string_view::npos) {
    notes.push_back("текст с разметкой, в которой у элемента больше " + std::to_string(kMaxAttributesPerElement) +
                    " атрибутов, не перенесён");
    return {};
  }
  const std::string wrapped = "<html><body>" + std::string(html) + "</body></html>";
  std::unique_ptr<xmlDoc, XmlDocFree> doc(
      htmlReadMemory(wrapped.data(), static_cast<int>(wrapped.size()), nullptr, "UTF-8",
                     HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET));
  Reducer reducer(files, pictures, notes);
  // If the parser returns no document, Finish gives an empty line.
  if (doc) reducer.Walk(xmlDocGetRootElement(doc.get()), false, false, 0);
  return reducer.Finish();
}

}  // namespace kvizor::interchange
