#include "authoring/glyph_format.h"

#include "document/text_util.h"

namespace kvizor::authoring {

int GlyphPointSize(const std::string& razmer) {
  // A damaged size must not make a glyph vanish or fill the screen: it draws as the default size.
  int points = ParseWholeNumber(razmer).value_or(0);
  if (points <= 0 || points > 1000) points = 10;
  return points * 10 / 13;
}

const PaletteColour& ColorFromIndex(int index) {
  if (index >= 1 && index < kPaletteSize) return Palette16(index);
  return Palette16(0);
}

GlyphStyle StyleFromIndex(int index) {
  switch (index) {
    case 1: return {false, true};
    case 2: return {true, false};
    case 3: return {true, true};
    default: return {};
  }
}

GlyphFormat GlyphFormatOf(const LineFormat& format, const FontCatalog& fonts) {
  GlyphFormat g;
  g.fontName = fonts.FontNameOf(format.Shrift);
  g.pointSize = GlyphPointSize(format.Razmer);
  const PaletteColour& c = ColorFromIndex(format.ColorShrift);
  g.red = c.red;
  g.green = c.green;
  g.blue = c.blue;
  const GlyphStyle style = StyleFromIndex(format.Nachert);
  g.bold = style.bold;
  g.italic = style.italic;
  return g;
}

}  // namespace kvizor::authoring
