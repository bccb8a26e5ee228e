/*
 * Turns stored test values into the pieces of HTML a page is made of, in functions that share no
 * state, where only BodyTagOf builds on others here, ColourNameOf and Quoted.
 */
#include "generator/page_text.h"

#include "document/cp1251.h"
#include "document/file_names.h"
#include "document/text_util.h"

namespace kvizor {

std::string ColourNameOf(int index) {
  if (index < 0 || index >= kPaletteSize) return {};
  return Palette16(index).name;
}

std::string PageTextOf(const std::string& text, PageSystem system) {
  const bool unicode = system == PageSystem::RBSystem4;
  std::string out;
  // The longest replacement is a reference with a four-digit code point, such as "&#1040;": seven
  // characters for one byte, so the unicode buffer need not grow.
  out.reserve(unicode ? text.size() * 7 : text.size() + 8);
  bool afterSpace = false;
  for (char c : text) {
    if (c == '"') {
      out += "&quot;";
      continue;
    }
    if (c == ' ') {
      if (afterSpace) {
        out += "&nbsp;";
        continue;
      }
      afterSpace = true;
    } else {
      afterSpace = false;
    }
    if (unicode) {
      out += "&#";
      out += std::to_string(static_cast<unsigned>(Cp1251ToCodePoint(static_cast<unsigned char>(c))));
      out += ';';
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string HtmlSizeOf(const std::string& razmer) {
  // The size as the format controls read it: "08" is the 8 points the teacher sees there.
  const auto points = ParseWholeNumber(razmer);
  const int step = SizeStep(points ? std::to_string(*points) : razmer);
  return step == 0 ? "0" : std::to_string(step);
}

bool IsCorrectLine(int k, const std::string& voprNomPravOtv) {
  auto n = ParseWholeNumber(voprNomPravOtv);
  // Text that does not parse as a whole number matches no line.
  return n && *n == k;
}

std::string Quoted(const std::string& value) {
  std::string out = "\"";
  for (char c : value) {
    if (c == '"')
      out += "&quot;";
    else
      out.push_back(c);
  }
  return out + "\"";
}

std::string AcceptedAnswer(const TestLine& line) {
  // Without this check size() - 1 would wrap around for an empty line. The last character is cut
  // without looking at it: "да " gives "да" because the line ends with a space.
  if (line.Text.empty()) return {};
  return line.Text.substr(0, line.Text.size() - 1);
}

std::string BodyTagOf(const PageBackground& bg) {
  std::string line = "<body ";
  if (bg.PicturePresent) {
    line += "background=" + Quoted(std::string(kImagesFolderName) + "/" + kBackgroundPictureName);
    if (bg.Bind) line += " bgproperties=\"fixed\"";
  }
  if (bg.ColourOn) line += "bgcolor=" + Quoted(ColourNameOf(bg.ColourIndex));
  return line + ">";
}

}  // namespace kvizor
