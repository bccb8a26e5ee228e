#pragma once
// The About box's hidden credits scene and its slide, as a tick machine: the widget's 1 ms timer calls
// Tick, tests call it directly.

namespace kvizor::authoring {

// Two single-precision sums that carry over from one opening of the box to the next for the whole run,
// so a second slide starts where the fractions of the first left off.
struct AboutAccumulators {
  float a = 0.0f;
  float b = 0.0f;
};

// Left edges of the controls that slide (device-independent pixels).
struct AboutPositions {
  int image2 = 9;
  int label1 = 89;
  int label2 = 92;
  int credit1 = 3;
  int label6 = 156;
  int label7 = 203;
  int shape1 = 171;
  int shape2 = 204;
  int shape5 = 11;

  friend bool operator==(const AboutPositions&, const AboutPositions&) = default;
};

class AboutAnimation {
 public:
  // The slide stops by itself once the counter has passed this many ticks.
  static constexpr int kLastTick = 1750;
  // The counter's value while nothing slides.
  static constexpr int kIdle = 10000;

  explicit AboutAnimation(AboutAccumulators& sums) : sums_(sums) {}

  // The word "cript" was clicked: the scene appears and slides, or disappears and is put back.
  void ToggleScene();
  // One timer tick; does nothing while the timer is off.
  void Tick();
  // The box closes: the timer stops.
  void Close();

  bool SceneVisible() const { return sceneVisible_; }
  bool TimerEnabled() const { return timerEnabled_; }
  bool PanelYellow() const { return panelYellow_; }
  int Counter() const { return counter_; }
  const AboutPositions& Positions() const { return positions_; }

 private:
  AboutAccumulators& sums_;
  AboutPositions positions_;
  int counter_ = kIdle;
  bool sceneVisible_ = false;
  bool timerEnabled_ = false;
  bool panelYellow_ = false;
};

}  // namespace kvizor::authoring
