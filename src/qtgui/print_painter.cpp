#include "qtgui/print_painter.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <unordered_map>
#include <utility>
#include <vector>

#include "document/file_io.h"
#include "qtgui/qt_glyph_measurer.h"
#include "windows/qt_text.h"

namespace kvizor::printing {
namespace {

using windows::FontOf;
using windows::Q;

// The PDF is written at the layout's own resolution, so that its coordinates are the layout's.
constexpr int kPdfResolution = kUnitsPerInch;

class PagePainter {
 public:
  PagePainter(QPainter& painter, double scale) : painter_(painter), scale_(scale) {}

  void Paint(const PrintedPage& page) {
    for (const TextRun& run : page.runs) {
      const FontInfo& font = FontFor(run.format);
      painter_.setFont(font.font);
      painter_.setPen(QColor(run.format.red, run.format.green, run.format.blue));
      painter_.drawText(QPointF(run.bounds.left * scale_, (run.bounds.bottom - font.descent) * scale_), Q(run.text));
    }
    painter_.setPen(QPen(Qt::black, scale_));
    painter_.setBrush(Qt::NoBrush);
    for (const PictureBox& box : page.pictures) {
      const QRectF target = ToDevice(box.bounds);
      if (box.picture) {
        painter_.drawImage(target, ImageOf(*box.picture));
      } else {
        // A picture whose file was lost keeps its room; the frame shows the teacher where it belongs.
        painter_.setPen(QPen(Qt::gray, scale_));
        painter_.drawRect(target);
        painter_.setPen(QPen(Qt::black, scale_));
      }
    }
    for (const AnswerMark& mark : page.marks) {
      const QRectF r = ToDevice(mark.bounds);
      if (mark.shape == MarkShape::Square) painter_.drawRect(r);
      else painter_.drawEllipse(r);
    }
    for (const WritingLine& rule : page.rules)
      painter_.drawLine(QPointF(rule.left * scale_, rule.y * scale_), QPointF(rule.right * scale_, rule.y * scale_));
  }

 private:
  struct FontInfo {
    QFont font;
    double descent = 0;  // in layout units
  };

  QRectF ToDevice(const Rect& r) const {
    return QRectF(r.left * scale_, r.top * scale_, r.Width() * scale_, r.Height() * scale_);
  }

  // A test uses a handful of formats; the last one is asked for again and again.
  const FontInfo& FontFor(const GlyphFormat& format) {
    if (last_ < fonts_.size() && fonts_[last_].first == format) return fonts_[last_].second;
    for (last_ = 0; last_ < fonts_.size(); ++last_)
      if (fonts_[last_].first == format) return fonts_[last_].second;
    FontInfo info;
    info.font = FontOf(format);
    info.descent = QFontMetricsF(info.font, &MeasuringDevice()).descent();
    fonts_.emplace_back(format, std::move(info));
    return fonts_.back().second;
  }

  // One image per picture, so that a picture that stands in several places is embedded once.
  const QImage& ImageOf(const Picture& picture) {
    auto it = images_.find(&picture);
    if (it != images_.end()) return it->second;
    const RasterImage& px = picture.pixels;
    // The image reads the decoded pixels where they are; they live as long as the layout.
    QImage image(px.rgb.data(), px.width, px.height, px.width * 3, QImage::Format_RGB888);
    return images_.emplace(&picture, std::move(image)).first->second;
  }

  QPainter& painter_;
  double scale_;
  std::vector<std::pair<GlyphFormat, FontInfo>> fonts_;
  std::size_t last_ = 0;
  std::unordered_map<const Picture*, QImage> images_;
};

}  // namespace

const QPaintDevice& MeasuringDevice() {
  static const QImage device = [] {
    QImage image(1, 1, QImage::Format_RGB32);
    const int dotsPerMeter = qRound(kUnitsPerInch / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    return image;
  }();
  return device;
}

PrintLayout LayOutWithQtFonts(const TestDocument& doc, const FontCatalog& fonts, bool answerKey) {
  windows::QtGlyphMeasurer measurer(&MeasuringDevice());
  PrintOptions options;
  options.answerKey = answerKey;
  return LayOutForPrint(doc, fonts, measurer, options);
}

void PaintLayout(const PrintLayout& layout, QPagedPaintDevice& device) {
  QPainter painter(&device);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  PagePainter pages(painter, device.logicalDpiX() / double(kUnitsPerInch));
  for (std::size_t i = 0; i < layout.pages.size(); ++i) {
    if (i > 0) device.newPage();
    pages.Paint(layout.pages[i]);
  }
}

QByteArray PdfBytes(const PrintLayout& layout, const std::string& titleCp1251) {
  QByteArray bytes;
  {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(kPdfResolution);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(QPageLayout::Portrait);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setTitle(Q(titleCp1251));
    writer.setCreator(QStringLiteral("KVIZOR"));
    PaintLayout(layout, writer);
  }
  return bytes;
}

Status WriteTestPdf(const TestDocument& doc, const FontCatalog& fonts, bool answerKey, const std::string& pathUtf8) {
  const PrintLayout layout = LayOutWithQtFonts(doc, fonts, answerKey);
  const QByteArray pdf = PdfBytes(layout, doc.Phrases.Zagolovok);
  return WriteFileAtomically(pathUtf8, std::string_view(pdf.constData(), static_cast<std::size_t>(pdf.size())));
}

}  // namespace kvizor::printing
