// libFuzzer target for the JPEG reader: damaged data is an error, never a crash or a picture whose
// pixels do not match its size; a picture it reads can be written and read back at the same size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "document/jpeg.h"
#include "result_access.h"

using kvizor::fuzzing::ValueOf;

namespace {

// Re-encoding costs time in proportion to the size; the big ones are checked on reading only.
constexpr long long kMaxPixelsToReencode = 256 * 256;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto decoded = kvizor::DecodeJpeg(input);
  const kvizor::RasterImage* image = ValueOf<kvizor::RasterImage>(decoded);
  if (!image) return 0;
  if (image->width <= 0 || image->height <= 0 ||
      image->rgb.size() != static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height) * 3) {
    std::abort();
  }
  if (static_cast<long long>(image->width) * image->height > kMaxPixelsToReencode) return 0;
  const auto encoded = kvizor::EncodeJpeg(*image);
  const std::string* bytes = ValueOf<std::string>(encoded);
  if (!bytes) std::abort();
  const auto back = kvizor::DecodeJpeg(*bytes);
  const kvizor::RasterImage* again = ValueOf<kvizor::RasterImage>(back);
  if (!again || again->width != image->width || again->height != image->height) std::abort();
  return 0;
}
