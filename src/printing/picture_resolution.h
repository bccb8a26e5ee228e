#pragma once
// How many pixels of a picture go into the printed file. A picture prints at its displayed size; the
// pixels beyond what a printer can put into that size only make the file and the memory bigger, so a
// picture that holds more is averaged down first, once, from the decoded pixels the document keeps.

#include <utility>

#include "document/picture.h"

namespace kvizor::printing {

// No office printer prints pictures finer than this.
constexpr int kPrintedPictureDpi = 300;

// The pixel size at which a picture printed in a box of `boxWidth` by `boxHeight` layout units is embedded:
// its own size, or less in each direction that holds more pixels than the box can show at
// kPrintedPictureDpi.
std::pair<int, int> EmbeddedPictureSize(const RasterImage& picture, int boxWidth, int boxHeight);

// The picture averaged down to `width` by `height` pixels (each between 1 and the picture's own).
RasterImage ShrinkPicture(const RasterImage& picture, int width, int height);

}  // namespace kvizor::printing
