#pragma once
// JPEG encode and decode through libjpeg-turbo. Damaged data comes back as an error, never a crash.

#include <string>
#include <string_view>
#include "document/picture.h"
#include "document/result.h"

namespace kvizor {

constexpr int kJpegQuality = 90;

// A failure's reason is libjpeg's own message (English), for logs and the standard error box; it names no
// file, which the caller knows.
Result<RasterImage> DecodeJpeg(std::string_view bytes);
Result<std::string> EncodeJpeg(const RasterImage& image, int quality = kJpegQuality);

// The bytes a picture is stored as: its source file unchanged when it has one, else a fresh encoding.
Result<std::string> JpegBytesOf(const Picture& picture);

}  // namespace kvizor
