/*
 * Converts grade boundaries to captions and back; a caption starts with the plain digits, so
 * cutting it at the percent sign recovers them.
 */
#include "document/grade_scale.h"

#include "document/text_util.h"

#include <charconv>

namespace kvizor {

std::string BoundaryText(int boundary) { return std::to_string(boundary); }

// The division drops the fraction: 25 percent of 10 questions is 250 / 100, giving "25%(2)".
std::string BoundaryCaption(int boundary, int voprMax) {
  std::string caption = BoundaryText(boundary) + "%";
  // Widened so that a boundary of 100 with 1000 questions stays far from overflow whatever is loaded.
  if (voprMax > 1) caption += "(" + std::to_string(static_cast<long long>(voprMax) * boundary / 100) + ")";
  return caption;
}

std::optional<int> BoundaryOfCaption(std::string_view caption) {
  const auto percent = caption.find('%');
  if (percent == std::string_view::npos || percent == 0) return std::nullopt;
  return ParseWholeNumber(caption.substr(0, percent));
}

std::array<int, 4> BoundariesOf(const GradeScale& grades) { return {grades.P12, grades.P23, grades.P34, grades.P45}; }

// Index order must match BoundariesOf, or reading and writing back would swap boundaries.
void SetBoundaries(GradeScale& grades, const std::array<int, 4>& b) {
  grades.P12 = b[0];
  grades.P23 = b[1];
  grades.P34 = b[2];
  grades.P45 = b[3];
}

}  // namespace kvizor
