/*
 * Decides how many pixels of a picture are worth embedding for print and averages the picture down
 * to such a size. EmbeddedPictureSize only calculates and ShrinkPicture only resamples, so the
 * size from the first can be passed to the second. Neither changes the source picture or enlarges
 * it.
 */
#include "printing/picture_resolution.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "printing/print_layout.h"

namespace kvizor::printing {

std::pair<int, int> EmbeddedPictureSize(const RasterImage& picture, int boxWidth, int boxHeight) {
  auto most = [](int units) {
    // Rounds up, so the box never gets less than the full resolution: at 96 units per inch, 100
    // units need 312.5 pixels and get 313. A box of zero or negative size counts as one unit.
    const long long pixels = (static_cast<long long>(std::max(units, 1)) * kPrintedPictureDpi + kUnitsPerInch - 1) /
                             kUnitsPerInch;
    return static_cast<int>(std::min<long long>(pixels, 1 << 30));
  };
  return {std::min(picture.width, most(boxWidth)), std::min(picture.height, most(boxHeight))};
}

RasterImage ShrinkPicture(const RasterImage& picture, int width, int height) {
  // A target no larger than the source gives each target column and row at least one source pixel
  // to average.
  width = std::clamp(width, 1, std::max(1, picture.width));
  height = std::clamp(height, 1, std::max(1, picture.height));
  RasterImage out;
  out.width = width;
  out.height = height;
  out.rgb.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0);
  // A picture whose pixel data is missing or too short gives a black image of the asked size.
  if (picture.empty() || picture.rgb.size() < static_cast<std::size_t>(picture.width) * picture.height * 3) return out;
  // Each target pixel is the mean of the source pixels it covers; a row of sums is all that is kept.
  std::vector<std::uint64_t> sums(static_cast<std::size_t>(width) * 3);
  // Going from 5 columns to 2, the source columns fall to 0, 0, 0, 1, 1, so columnCount holds 3
  // and 2.
  std::vector<int> columnOf(static_cast<std::size_t>(picture.width));
  for (int x = 0; x < picture.width; ++x)
    columnOf[static_cast<std::size_t>(x)] = static_cast<int>(static_cast<long long>(x) * width / picture.width);
  std::vector<std::uint64_t> columnCount(static_cast<std::size_t>(width));
  for (int x = 0; x < picture.width; ++x) ++columnCount[static_cast<std::size_t>(columnOf[static_cast<std::size_t>(x)])];
  // Runs on across the target rows, so each source row is read once: from 5 rows to 2, the ends
  // are 2 and 5.
  int sourceY = 0;
  for (int ty = 0; ty < height; ++ty) {
    const int end = static_cast<int>((static_cast<long long>(ty) + 1) * picture.height / height);
    std::fill(sums.begin(), sums.end(), 0);
    const int rows = std::max(1, end - sourceY);
    for (; sourceY < end; ++sourceY) {
      const std::uint8_t* row = picture.rgb.data() + static_cast<std::size_t>(sourceY) * picture.width * 3;
      for (int x = 0; x < picture.width; ++x) {
        std::uint64_t* sum = &sums[static_cast<std::size_t>(columnOf[static_cast<std::size_t>(x)]) * 3];
        sum[0] += row[x * 3];
        sum[1] += row[x * 3 + 1];
        sum[2] += row[x * 3 + 2];
      }
    }
    std::uint8_t* target = out.rgb.data() + static_cast<std::size_t>(ty) * width * 3;
    for (int tx = 0; tx < width; ++tx) {
      const std::uint64_t n = columnCount[static_cast<std::size_t>(tx)] * static_cast<std::uint64_t>(rows);
      // Half of n is added to round to nearest: 10 and 13 average to 12.
      for (int c = 0; c < 3; ++c)
        target[tx * 3 + c] = static_cast<std::uint8_t>(n ? (sums[static_cast<std::size_t>(tx) * 3 + c] + n / 2) / n : 0);
    }
  }
  return out;
}

}  // namespace kvizor::printing
