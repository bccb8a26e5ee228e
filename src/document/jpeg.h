#pragma once
// JPEG encode and decode through libjpeg-turbo. Damaged data comes back as an error, never a crash.

#include <string>
#include <string_view>
#include <variant>

#include "document/picture.h"

namespace kvizor {

constexpr int kJpegQuality = 90;

struct JpegError {
  std::string message;  // English, for logs and the standard error box
};

// Pictures bigger than this are refused rather than allocated: a damaged header must not eat memory.
constexpr long long kMaxPicturePixels = 100LL * 1000 * 1000;

// A frame of more than maxPixels is refused as soon as the header is read, before anything is allocated.
std::variant<RasterImage, JpegError> DecodeJpeg(std::string_view bytes, long long maxPixels = kMaxPicturePixels);
std::variant<std::string, JpegError> EncodeJpeg(const RasterImage& image, int quality = kJpegQuality);

// The bytes a picture is stored as: its source file unchanged when it has one, else a fresh encoding.
std::variant<std::string, JpegError> JpegBytesOf(const Picture& picture);

}  // namespace kvizor
