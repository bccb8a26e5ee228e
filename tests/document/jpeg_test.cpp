#include "document/jpeg.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "test_support.h"

namespace kvizor {
namespace {

TEST(Jpeg, RoundTripKeepsSizeAndIsClose) {
  const RasterImage image = testing_support::TestImage(33, 17, 5);
  auto encoded = EncodeJpeg(image);
  ASSERT_TRUE(encoded.ok());
  auto decoded = DecodeJpeg(encoded.value());
  ASSERT_TRUE(decoded.ok());
  const RasterImage& back = decoded.value();
  EXPECT_EQ(back.width, 33);
  EXPECT_EQ(back.height, 17);
  // Quality 90 keeps a smooth picture within a few levels on average.
  long diff = 0;
  RasterImage flat;
  flat.width = 8;
  flat.height = 8;
  flat.rgb.assign(8 * 8 * 3, 120);
  auto flatBack = DecodeJpeg(EncodeJpeg(flat).value()).value();
  for (std::size_t i = 0; i < flat.rgb.size(); ++i) diff += std::abs(int(flat.rgb[i]) - int(flatBack.rgb[i]));
  EXPECT_LT(diff / static_cast<long>(flat.rgb.size()), 3);
}

TEST(Jpeg, DamagedDataIsAnErrorNotACrash) {
  const std::string good = EncodeJpeg(testing_support::TestImage(16, 16)).value();
  // A stream cut off after its header may still give the picture, greyed where the data ends; it must then
  // be the whole picture of the header's size. Everything else is an error.
  struct Case {
    const char* what;
    std::string bytes;
    bool mayDecode;
  };
  const Case cases[] = {
      {"empty", "", false},
      {"not a jpeg", "not a jpeg", false},
      {"header cut off", good.substr(0, 20), false},
      {"data cut off", good.substr(0, good.size() / 2), true},
      {"all 0xFF", std::string(good.size(), '\xFF'), false},
  };
  for (const Case& c : cases) {
    auto decoded = DecodeJpeg(c.bytes);
    if (decoded) {
      const RasterImage* image = &decoded.value();
      EXPECT_TRUE(c.mayDecode) << c.what;
      EXPECT_EQ(image->width, 16) << c.what;
      EXPECT_EQ(image->height, 16) << c.what;
      EXPECT_EQ(image->rgb.size(), 16u * 16u * 3u) << c.what;
    } else {
      EXPECT_FALSE(decoded.error().reason.empty()) << c.what;
    }
  }
  EXPECT_FALSE(EncodeJpeg(RasterImage{}).ok());
}

TEST(Jpeg, APictureFromAFileKeepsItsBytes) {
  const std::string bytes = EncodeJpeg(testing_support::TestImage(4, 4), 40).value();
  auto picture = MakePictureFromJpeg(DecodeJpeg(bytes).value(), bytes);
  EXPECT_EQ(JpegBytesOf(*picture).value(), bytes);
  auto fresh = MakePicture(testing_support::TestImage(4, 4));
  EXPECT_NE(JpegBytesOf(*fresh).value(), bytes);
}

}  // namespace
}  // namespace kvizor
