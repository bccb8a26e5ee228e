// A damaged header must not make the JPEG reader take memory in proportion to the size it claims.
#include <sys/resource.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <jpeglib.h>

#include <gtest/gtest.h>

#include "document/jpeg.h"

namespace kvizor {
namespace {

// A small progressive JPEG (libjpeg's standard progression), written here because the program itself
// only writes baseline ones.
std::string SmallProgressiveJpeg() {
  jpeg_compress_struct info{};
  jpeg_error_mgr err{};
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = 16;
  info.image_height = 16;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  unsigned char row[16 * 3];
  for (int i = 0; i < 16 * 3; ++i) row[i] = static_cast<unsigned char>(i * 5);
  while (info.next_scanline < info.image_height) {
    JSAMPROW r = row;
    jpeg_write_scanlines(&info, &r, 1);
  }
  jpeg_finish_compress(&info);
  std::string bytes(reinterpret_cast<const char*>(out), size);
  jpeg_destroy_compress(&info);
  std::free(out);
  return bytes;
}

// The frame header (SOF2) with another width and height.
std::string WithClaimedSize(std::string jpeg, unsigned width, unsigned height) {
  const std::size_t sof = jpeg.find("\xFF\xC2");
  if (sof == std::string::npos) return {};
  jpeg[sof + 5] = static_cast<char>(height >> 8);
  jpeg[sof + 6] = static_cast<char>(height & 0xFF);
  jpeg[sof + 7] = static_cast<char>(width >> 8);
  jpeg[sof + 8] = static_cast<char>(width & 0xFF);
  return jpeg;
}

long PeakKilobytes() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(JpegLimits, HugeClaimedSizeIsRefusedBeforeAnythingIsAllocated) {
  const std::string small = SmallProgressiveJpeg();
  ASSERT_FALSE(WithClaimedSize(small, 16, 16).empty());
  ASSERT_TRUE(DecodeJpeg(small).ok());

  const long before = PeakKilobytes();
  for (auto [width, height] : {std::pair{20000u, 20000u}, {65000u, 1600u}, {60000u, 60000u}}) {
    const auto decoded = DecodeJpeg(WithClaimedSize(small, width, height));
    EXPECT_FALSE(decoded.ok()) << width << " x " << height;
  }
  // 20000 x 20000 would need more than a gigabyte of coefficients.
  EXPECT_LT(PeakKilobytes() - before, 200 * 1024);

  // At the limit's side of the line a claimed size still decodes (what the truncated data leaves).
  const auto wide = DecodeJpeg(WithClaimedSize(small, 2000, 1000));
  ASSERT_TRUE(wide.ok());
  EXPECT_EQ(wide.value().width, 2000);
}

}  // namespace
}  // namespace kvizor
