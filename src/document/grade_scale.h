#pragma once
// The textual form of a grade boundary. The settings window shows each boundary as a caption
// ("25%(2)"), and the project file and the pages take the boundary as the text before that caption's
// "%": both are built here so the two can never disagree.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "document/model.h"

namespace kvizor {

// The boundary as the project file and the pages write it: decimal digits.
std::string BoundaryText(int boundary);

// The boundary label's caption: BoundaryText + "%", followed, when the test has more than one question,
// by "(" + the number of correct answers the boundary means + ")".
std::string BoundaryCaption(int boundary, int voprMax);

// The boundary a caption shows: its text before the first "%". Nothing when that is no whole number.
std::optional<int> BoundaryOfCaption(std::string_view caption);

// P12, P23, P34, P45 in this order.
std::array<int, 4> BoundariesOf(const GradeScale& grades);
void SetBoundaries(GradeScale& grades, const std::array<int, 4>& boundaries);

}  // namespace kvizor
