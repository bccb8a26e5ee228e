// libFuzzer target for the JPEG reader: damaged data is an error, never a crash or a picture whose
// pixels do not match its size; a picture it reads can be written and read back at the same size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "document/jpeg.h"

namespace {

// Re-encoding costs time in proportion to the size; the big ones are checked on reading only.
constexpr long long kMaxPixelsToReencode = 256 * 256;

// Decoding a picture that claims millions of pixels takes a good part of a second even when the data
// ends at once, and the fuzzer would spend its time there; the reader's size limit has its own test.
constexpr long long kMaxClaimedPixels = 1 << 22;

bool ClaimsHugeFrame(const std::uint8_t* data, std::size_t size) {
  for (std::size_t i = 0; i + 9 <= size; ++i) {
    if (data[i] != 0xFF || data[i + 1] < 0xC0 || data[i + 1] > 0xCF) continue;
    if (data[i + 1] == 0xC4 || data[i + 1] == 0xC8 || data[i + 1] == 0xCC) continue;  // not frame headers
    const long long height = data[i + 5] << 8 | data[i + 6];
    const long long width = data[i + 7] << 8 | data[i + 8];
    if (width * height > kMaxClaimedPixels) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (ClaimsHugeFrame(data, size)) return -1;  // not worth keeping in the corpus either
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto decoded = kvizor::DecodeJpeg(input);
  if (!decoded.ok()) return 0;
  const kvizor::RasterImage* image = &decoded.value();
  if (image->width <= 0 || image->height <= 0 ||
      image->rgb.size() != static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height) * 3) {
    std::abort();
  }
  if (static_cast<long long>(image->width) * image->height > kMaxPixelsToReencode) return 0;
  const auto encoded = kvizor::EncodeJpeg(*image);
  if (!encoded.ok()) std::abort();
  const auto back = kvizor::DecodeJpeg(encoded.value());
  if (!back.ok() || back.value().width != image->width || back.value().height != image->height) std::abort();
  return 0;
}
