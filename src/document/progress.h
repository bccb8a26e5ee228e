#pragma once
#include <functional>

namespace kvizor {

// Reports how far a long operation is: position within 0..maximum. Called often enough to repaint a
// progress bar, never per byte. An empty function ignores the reports.
using ProgressFn = std::function<void(int position, int maximum)>;

}  // namespace kvizor
