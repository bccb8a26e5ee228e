#pragma once
// How a line's characters look in the picture editor, and the one question the layout asks of a font
// engine: how wide and how high one character is in that look.

#include <string>

#include "document/fonts.h"
#include "document/model.h"

namespace kvizor::authoring {

// The look of every glyph of one line. The editor draws at 10/13 of the stored point size so that a
// question fits the window at roughly the size a browser shows it.
struct GlyphFormat {
  std::string fontName;  // Windows-1251
  int pointSize = 7;
  unsigned char red = 0, green = 0, blue = 0;
  bool bold = false;
  bool italic = false;

  friend bool operator==(const GlyphFormat&, const GlyphFormat&) = default;
};

// The stored size times 10/13, truncated: "7" 5, "10" 7, "12" 9, "14" 10, "18" 13, "24" 18, "36" 27.
// A size that is no number draws at the default size's glyph size.
int GlyphPointSize(const std::string& razmer);

// The Palette16 colour for 1..15, black for any other index.
const PaletteColour& ColorFromIndex(int index);

struct GlyphStyle {
  bool bold = false;
  bool italic = false;
};
// 0 regular, 1 italic, 2 bold, 3 bold italic; anything else regular.
GlyphStyle StyleFromIndex(int index);

GlyphFormat GlyphFormatOf(const LineFormat& format, const FontCatalog& fonts);

struct GlyphSize {
  int width = 0;
  int height = 0;
};

class GlyphMeasurer {
 public:
  virtual ~GlyphMeasurer() = default;
  // `ch` is one Windows-1251 byte.
  virtual GlyphSize Measure(unsigned char ch, const GlyphFormat& format) = 0;
};

}  // namespace kvizor::authoring
