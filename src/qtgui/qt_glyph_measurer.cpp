/*
 * Measures Windows-1251 characters with Qt's font metrics, remembering one format at a time:
 * widths fill in on demand and are dropped when the format changes.
 */
#include "qtgui/qt_glyph_measurer.h"

#include "document/cp1251.h"
#include "windows/qt_text.h"

namespace kvizor::windows {

QFont FontOf(const authoring::GlyphFormat& format) {
  QFont font(Q(format.fontName));
  // Qt rejects point sizes of zero or less, so 0 becomes 1.
  font.setPointSize(std::max(1, format.pointSize));
  font.setBold(format.bold);
  font.setItalic(format.italic);
  return font;
}

QChar CharOf(unsigned char byte) { return QChar(static_cast<char16_t>(Cp1251ToCodePoint(byte))); }

authoring::GlyphSize QtGlyphMeasurer::Measure(unsigned char ch, const authoring::GlyphFormat& format) {
  if (!cache_ || !(cache_->format == format)) {
    cache_.emplace();
    cache_->format = format;
    cache_->metrics = device_ ? std::make_unique<QFontMetrics>(FontOf(format), device_)
                              : std::make_unique<QFontMetrics>(FontOf(format));
    // -1 marks a width not measured yet, since 0 is a possible advance.
    cache_->widths.fill(-1);
  }
  int& width = cache_->widths[ch];
  if (width < 0) width = cache_->metrics->horizontalAdvance(CharOf(ch));
  return {width, cache_->metrics->height()};
}

}  // namespace kvizor::windows
