#pragma once
// Measures the picture editor's glyphs with the fonts the view paints them in, on the screen or, for
// the printed sheet, on a device of a fixed resolution.

#include <QFont>
#include <QFontMetrics>

#include <array>
#include <memory>
#include <optional>

#include "authoring/glyph_format.h"

class QPaintDevice;

namespace kvizor::windows {

QFont FontOf(const authoring::GlyphFormat& format);
// The character of a Windows-1251 byte.
QChar CharOf(unsigned char byte);

class QtGlyphMeasurer : public authoring::GlyphMeasurer {
 public:
  // Without a device the glyphs are measured as the screen shows them.
  explicit QtGlyphMeasurer(const QPaintDevice* device = nullptr) : device_(device) {}
  authoring::GlyphSize Measure(unsigned char ch, const authoring::GlyphFormat& format) override;

 private:
  // A line measures all its glyphs in one format: keep that format's metrics and widths at hand.
  struct Cache {
    authoring::GlyphFormat format;
    std::unique_ptr<QFontMetrics> metrics;
    std::array<int, 256> widths;
  };
  const QPaintDevice* device_;
  std::optional<Cache> cache_;
};

}  // namespace kvizor::windows
