#include "authoring/grade_panel.h"

#include <algorithm>

#include "document/grade_scale.h"

namespace kvizor::authoring {

GradePanel::GradePanel(GradeScale& grades, int barWidth) : grades_(grades), barWidth_(barWidth) {}

void GradePanel::BoundariesToWidths() {
  const auto p = BoundariesOf(grades_);
  const int w = barWidth_;
  widths_[0] = w * (p[0] + 1) / 100;
  widths_[1] = w * (p[1] - p[0]) / 100;
  widths_[2] = w * (p[2] - p[1]) / 100;
  widths_[3] = w * (p[3] - p[2]) / 100;
  widths_[4] = w - widths_[0] - widths_[1] - widths_[2] - widths_[3];
  // A loaded file may hold boundaries out of order or above 100.
  KeepDividersOnBar();
  remembered_ = {widths_[0], widths_[1], widths_[2]};
}

void GradePanel::KeepDividersOnBar() {
  // A section squeezed to nothing pushes the dividers behind it on; none of them may leave the bar, or a
  // boundary would go past 100 %.
  int right = 0;
  for (int& width : widths_) {
    width = std::clamp(width, 0, barWidth_ - right);
    right += width;
  }
}

void GradePanel::WidthsToBoundaries(int voprMax) {
  std::array<int, 4> p{};
  int right = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    right += widths_[i];
    p[i] = right * 100 / barWidth_;
    labels_[i].divider = right;
    labels_[i].caption = BoundaryCaption(p[i], voprMax);
  }
  SetBoundaries(grades_, p);
}

void GradePanel::Place(int voprMax) {
  BoundariesToWidths();
  WidthsToBoundaries(voprMax);
}

bool GradePanel::SectionTrack(int k, int width, int voprMax) {
  if (k < 0 || k >= kGradeSections) return false;
  const bool changed = k != current_;
  if (changed) current_ = k;
  currentMarked_ = changed || currentMarked_;
  int before = 0;
  for (int i = 0; i < k; ++i) before += widths_[static_cast<std::size_t>(i)];
  // A divider dragged past the bar's end would give a boundary above 100 %.
  widths_[static_cast<std::size_t>(k)] = std::clamp(width, 0, std::max(barWidth_ - before, 0));

  const int w0 = widths_[0], w1 = widths_[1], w2 = widths_[2], w3 = widths_[3];
  const int a = w0 - remembered_[0], c = w1 - remembered_[1], e = w2 - remembered_[2];
  auto set = [this](int section, int value) { widths_[static_cast<std::size_t>(section)] = std::max(value, 0); };
  const std::string tracked = SectionText(k);
  for (int i = 0; i < 4; ++i) {
    if (SectionText(i) != tracked) continue;
    switch (i) {
      case 0: set(0, w0); set(1, w1 - a); break;
      case 1: set(1, w1 - a); set(2, w2 - a - c); break;
      case 2: set(2, w2 - a - c); set(3, w3 - a - c - e); break;
      case 3: set(3, w3 - a - c - e); set(4, barWidth_ - w0 - w1 - w2 - w3); break;
    }
  }
  KeepDividersOnBar();
  WidthsToBoundaries(voprMax);
  // The widths as they stand now, after the section behind took up the change: remembering the widths
  // from before that step would make the next drag of another divider start from a stale width and jump
  // the divider behind it.
  remembered_ = {widths_[0], widths_[1], widths_[2]};
  return changed;
}

void GradePanel::MouseDown() { currentMarked_ = false; }

const std::string& GradePanel::SectionClick(int k) {
  if (k >= 0 && k < kGradeSections) {
    current_ = k;
    currentMarked_ = true;
  }
  return SectionText(current_);
}

void GradePanel::TextSectionChange(const std::string& text) {
  grades_.Texts[static_cast<std::size_t>(current_)] = text;
}

void GradePanel::Reset(int voprMax) {
  grades_ = DefaultGradeScale();
  Place(voprMax);
  currentMarked_ = false;
}

const std::string& GradePanel::SectionText(int k) const { return grades_.Texts[static_cast<std::size_t>(k)]; }

int GradePanel::PictureOf(int k) const {
  return k + (k == current_ && currentMarked_ ? kCurrentPictureOffset : 0);
}

int ContrastColorIndex(int index) {
  switch (index) {
    case 0: return 15;
    case 1: case 9: return 14;
    case 2: case 10: return 13;
    case 3: case 11: return 12;
    case 4: case 12: return 11;
    case 5: case 13: return 10;
    case 6: case 14: return 9;
    case 7: case 8: case 15: return 0;
    default: return index;
  }
}

}  // namespace kvizor::authoring
