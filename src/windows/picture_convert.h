#pragma once
// Pictures between the core (RGB rasters, JPEG bytes) and Qt images; reading a teacher's picture file.

#include <QImage>
#include <QString>

#include "document/picture.h"

namespace kvizor::windows {

QImage ToQImage(const RasterImage& raster);
// A picture without pixels for a null image.
PicturePtr PictureFromQImage(const QImage& image);
// A JPEG file keeps its bytes, so saving it again copies it instead of encoding it once more; PNG, GIF
// and BMP files are decoded and become JPEG when the project is saved. Null when the file is unreadable.
PicturePtr LoadPictureFile(const QString& path);

}  // namespace kvizor::windows
