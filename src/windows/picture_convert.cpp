/*
 * Converts between Qt images and tightly packed RGB rasters, and loads picture files by one of two
 * routes. JPEG bytes go to the core's own decoder and are kept beside the pixels; other files, and
 * a JPEG which that decoder rejects, go through QImageReader and RasterOf.
 */
#include "windows/picture_convert.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>

#include <cstring>
#include <variant>

#include "document/jpeg.h"

namespace kvizor::windows {
namespace {
// A picture file bigger than this is refused before it is read: no test page needs it, and a damaged or
// hostile file must not eat the memory of the teacher's session.
constexpr qint64 kMaxPictureFileBytes = 64 * 1024 * 1024;
constexpr int kMaxPictureSide = 8000;

RasterImage RasterOf(const QImage& image) {
  RasterImage raster;
  if (image.isNull()) return raster;
  QImage rgb;
  if (image.hasAlphaChannel()) {
    // Transparent parts become white, as on the page's default background.
    rgb = QImage(image.size(), QImage::Format_RGB888);
    rgb.fill(Qt::white);
    QPainter p(&rgb);
    p.drawImage(0, 0, image);
  } else {
    rgb = image.convertToFormat(QImage::Format_RGB888);
  }
  raster.width = rgb.width();
  raster.height = rgb.height();
  // Raster rows are packed while QImage pads its rows to four bytes, so rows are copied one by
  // one: at width 5 a raster row takes 15 bytes and a QImage row 16.
  const std::size_t row = static_cast<std::size_t>(raster.width) * 3;
  raster.rgb.resize(row * static_cast<std::size_t>(raster.height));
  for (int y = 0; y < raster.height; ++y)
    std::memcpy(raster.rgb.data() + static_cast<std::size_t>(y) * row, rgb.constScanLine(y), row);
  return raster;
}
}  // namespace

QImage ToQImage(const RasterImage& raster) {
  if (raster.empty()) return {};
  QImage image(raster.width, raster.height, QImage::Format_RGB888);
  const std::size_t row = static_cast<std::size_t>(raster.width) * 3;
  for (int y = 0; y < raster.height; ++y)
    std::memcpy(image.scanLine(y), raster.rgb.data() + static_cast<std::size_t>(y) * row, row);
  return image;
}

PicturePtr PictureFromQImage(const QImage& image) { return MakePicture(RasterOf(image)); }

PicturePtr LoadPictureFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxPictureFileBytes) return nullptr;
  const QByteArray bytes = file.readAll();
  // The leading bytes mark a JPEG whatever the file's extension says. When decoding fails, control
  // falls through to the Qt reader below, which opens the path afresh.
  if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xD8) {
    std::string jpeg(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    auto decoded = DecodeJpeg(jpeg);
    if (decoded.ok()) {
      if (decoded.value().empty()) return nullptr;
      return MakePictureFromJpeg(std::move(decoded.value()), std::move(jpeg));
    }
  }
  QImageReader reader(path);
  reader.setDecideFormatFromContent(true);
  // This size is asked for before the pixels are decoded, so an oversized picture can be refused
  // early. A format that cannot report it gives an invalid size, hence the second check after
  // reading.
  const QSize size = reader.size();
  if (size.isValid() && (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)) return nullptr;
  const QImage image = reader.read();
  if (image.isNull() || image.width() > kMaxPictureSide || image.height() > kMaxPictureSide) return nullptr;
  return PictureFromQImage(image);
}

}  // namespace kvizor::windows
