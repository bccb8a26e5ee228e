#pragma once
// The grade bar of the settings window: five sections whose texts are the grade texts and whose four
// dividers stand at the grade boundaries. The widths are view state; the texts and the boundaries live
// in the document's GradeScale, so the project file and the pages see every change at once.

#include <array>
#include <string>

#include "document/model.h"

namespace kvizor::authoring {

constexpr int kGradeSections = 5;
constexpr int kGradeBarWidth = 598;
// The picture list holds the five plain section pictures, then the same five marked as current.
constexpr int kCurrentPictureOffset = 5;

struct BoundaryLabel {
  int divider = 0;      // where the divider stands, from the bar's left edge
  std::string caption = "0";  // Windows-1251, see BoundaryCaption
};

class GradePanel {
 public:
  GradePanel(GradeScale& grades, int barWidth = kGradeBarWidth);

  // The sections' widths from the boundaries; the remembered widths follow.
  void BoundariesToWidths();
  // The boundaries from the dividers, and the labels' places and captions with `voprMax` questions.
  void WidthsToBoundaries(int voprMax);
  // Both, as after creation, a resize or a load.
  void Place(int voprMax);

  // The divider of section k was dragged to give it `width`: the section after it takes up the change, so
  // the dividers behind keep their places. Every section whose text equals section k's text counts as
  // dragged too. True when the current section changed (its text belongs into the edit field then).
  bool SectionTrack(int k, int width, int voprMax);
  // A mouse press anywhere on the bar: the current section loses its mark.
  void MouseDown();
  // A click on section k makes it current; its text is what the edit field shows next.
  const std::string& SectionClick(int k);
  // The edit field changed: its text becomes the current section's text.
  void TextSectionChange(const std::string& textCp1251);
  // "Сброс": default boundaries and texts, the bar placed afresh, the mark dropped.
  void Reset(int voprMax);

  const std::array<int, kGradeSections>& Widths() const { return widths_; }
  const std::array<BoundaryLabel, 4>& Labels() const { return labels_; }
  const std::string& SectionText(int k) const;
  int Current() const { return current_; }
  // The index into the picture list that section k shows.
  int PictureOf(int k) const;
  int BarWidth() const { return barWidth_; }

 private:
  void KeepDividersOnBar();

  GradeScale& grades_;
  int barWidth_;
  std::array<int, kGradeSections> widths_{};
  std::array<int, 3> remembered_{};  // widths of sections 0..2 when the last drag step ended
  std::array<BoundaryLabel, 4> labels_{};
  int current_ = 0;
  bool currentMarked_ = false;
};

// A readable text colour (Palette16 index) on a background of the given index.
int ContrastColorIndex(int index);

}  // namespace kvizor::authoring
