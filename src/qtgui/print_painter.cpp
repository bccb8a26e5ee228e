/*
 * Draws a finished page layout on a paged Qt device and builds PDF files from it. WriteTestPdf
 * lays the test out, PdfBytes renders it into memory through PaintLayout, and only then is the
 * file written. Measuring and painting share FontOf and MeasuringDevice, so text is placed with
 * the metrics that sized its boxes.
 */
#include "qtgui/print_painter.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <map>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "document/file_io.h"
#include "printing/picture_resolution.h"
#include "qtgui/qt_glyph_measurer.h"
#include "windows/qt_text.h"

namespace kvizor::printing {
namespace {

using windows::FontOf;
using windows::Q;

// The PDF is written at the layout's own resolution, so that its coordinates are the layout's.
constexpr int kPdfResolution = kUnitsPerInch;

// One instance serves all pages of a layout, so its font and picture caches carry over between
// pages. It keeps references to the painter and the formats, which must outlive it.
class PagePainter {
 public:
  PagePainter(QPainter& painter, double scale, const std::vector<GlyphFormat>& formats)
      : painter_(painter), scale_(scale), formats_(formats), fonts_(formats.size()) {}

  void Paint(const PrintedPage& page) {
    for (const TextRun& run : page.runs) {
      // This check must come before FontFor, which indexes without one.
      if (run.format < 0 || static_cast<std::size_t>(run.format) >= formats_.size()) continue;
      const GlyphFormat& format = formats_[static_cast<std::size_t>(run.format)];
      const FontInfo& font = FontFor(run.format);
      painter_.setFont(font.font);
      painter_.setPen(QColor(format.red, format.green, format.blue));
      // drawText wants the baseline, but bounds.bottom is the bottom of the glyph box, so the
      // descent comes off before scaling: bottom 100, descent 4 and scale 12.5 give y = 1200.
      painter_.drawText(QPointF(run.bounds.left * scale_, (run.bounds.bottom - font.descent) * scale_), Q(run.text));
    }
    // Replaces the last run's colour; the pen is one layout unit wide at any resolution.
    painter_.setPen(QPen(Qt::black, scale_));
    painter_.setBrush(Qt::NoBrush);
    for (const PictureBox& box : page.pictures) {
      const QRectF target = ToDevice(box.bounds);
      if (box.picture) {
        painter_.drawImage(target, ImageOf(*box.picture, box.bounds.Width(), box.bounds.Height()));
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

  // Fonts are built on first use. The descent is measured at 96 dpi, not on the target device,
  // which keeps it in layout units.
  const FontInfo& FontFor(int index) {
    std::optional<FontInfo>& info = fonts_[static_cast<std::size_t>(index)];
    if (!info) {
      info.emplace();
      info->font = FontOf(formats_[static_cast<std::size_t>(index)]);
      info->descent = QFontMetricsF(info->font, &MeasuringDevice()).descent();
    }
    return *info;
  }

  // One image per picture and size, so that a picture that stands in several places is embedded once.
  const QImage& ImageOf(const Picture& picture, int boxWidth, int boxHeight) {
    const auto [w, h] = EmbeddedPictureSize(picture.pixels, boxWidth, boxHeight);
    // The key holds the embedded size, so boxes of different sizes that reduce to the same one
    // share an image.
    const ImageKey key{&picture, w, h};
    auto it = images_.find(key);
    if (it != images_.end()) return it->second.image;
    // The entry goes into the map first because the image may point into its shrunk copy; map
    // nodes never move, so that pointer survives later insertions.
    Embedded& e = images_[key];
    const RasterImage* pixels = &picture.pixels;
    if (w != picture.pixels.width || h != picture.pixels.height) {
      e.shrunk = ShrinkPicture(picture.pixels, w, h);
      pixels = &e.shrunk;
    }
    // The image reads the pixels where they are: the document's decoded picture, which lives as long as
    // the layout, or the shrunk copy beside it.
    e.image = QImage(pixels->rgb.data(), pixels->width, pixels->height, pixels->width * 3, QImage::Format_RGB888);
    return e.image;
  }

  QPainter& painter_;
  // Device dots per layout unit: 1 for the PDF, 12.5 on a 1200 dpi printer.
  double scale_;
  const std::vector<GlyphFormat>& formats_;
  std::vector<std::optional<FontInfo>> fonts_;
  using ImageKey = std::tuple<const Picture*, int, int>;
  struct Embedded {
    RasterImage shrunk;
    QImage image;
  };
  std::map<ImageKey, Embedded> images_;
};

}  // namespace

const QPaintDevice& MeasuringDevice() {
  static const QImage device = [] {
    QImage image(1, 1, QImage::Format_RGB32);
    // 96 / 0.0254 rounds to 3780 dots per metre, which Qt reads back as 96 dpi.
    const int dotsPerMeter = qRound(kUnitsPerInch / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    return image;
  }();
  return device;
}

Result<PrintLayout> LayOutWithQtFonts(const TestDocument& doc, const FontCatalog& fonts, bool answerKey) {
  windows::QtGlyphMeasurer measurer(&MeasuringDevice());
  PrintOptions options;
  options.answerKey = answerKey;
  return LayOutForPrint(doc, fonts, measurer, options);
}

void PaintLayout(const PrintLayout& layout, QPagedPaintDevice& device) {
  QPainter painter(&device);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // The horizontal resolution scales both axes, so the device needs equal ones.
  PagePainter pages(painter, device.logicalDpiX() / double(kUnitsPerInch), layout.formats);
  for (std::size_t i = 0; i < layout.pages.size(); ++i) {
    // The painter already starts on an open page, so a break goes only between pages.
    if (i > 0) device.newPage();
    pages.Paint(layout.pages[i]);
  }
}

QByteArray PdfBytes(const PrintLayout& layout, const std::string& titleCp1251) {
  QByteArray bytes;
  {
    // The inner scope destroys the writer before its buffer, and both before the bytes are
    // returned.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // Must precede painting, since PaintLayout derives its scale from the resolution.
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
  const auto layout = LayOutWithQtFonts(doc, fonts, answerKey);
  // A refused layout leaves the target file untouched; the failure carries the output path with
  // the layout's reason.
  if (!layout.ok()) return Failure{pathUtf8, layout.error().reason, 0};
  const QByteArray pdf = PdfBytes(layout.value(), doc.Phrases.Zagolovok);
  return WriteFileAtomically(pathUtf8, std::string_view(pdf.constData(), static_cast<std::size_t>(pdf.size())));
}

}  // namespace kvizor::printing
