#include "authoring/about_animation.h"

namespace kvizor::authoring {

void AboutAnimation::ToggleScene() {
  sceneVisible_ = !sceneVisible_;
  if (sceneVisible_) {
    timerEnabled_ = true;
    panelYellow_ = true;
    counter_ = 0;
  } else {
    timerEnabled_ = false;
    panelYellow_ = false;
    positions_ = AboutPositions{};
    counter_ = kIdle;
  }
}

void AboutAnimation::Tick() {
  if (!timerEnabled_) return;
  if (counter_ > kLastTick) {
    timerEnabled_ = false;
    return;
  }
  // The steps are summed in single precision on purpose: ten additions of 1.2 stay just below 12, so the
  // first group moves on the 11th tick, and the second on the 19th.
  sums_.a += 1.2f;
  if (sums_.a >= 12.0f) {
    sums_.a = 0.0f;
    ++positions_.credit1;
    ++positions_.image2;
    ++positions_.shape5;
  }
  sums_.b += 1.2f;
  if (sums_.b >= 22.0f) {
    sums_.b = 0.0f;
    --positions_.label1;
    --positions_.label2;
    --positions_.label6;
    --positions_.label7;
    --positions_.shape1;
    --positions_.shape2;
  }
  ++counter_;
}

void AboutAnimation::Close() {
  timerEnabled_ = false;
  counter_ = 0;
}

}  // namespace kvizor::authoring
