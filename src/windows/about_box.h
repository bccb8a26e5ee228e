#pragma once
// The About box "О программе": name, version, description and the hidden credits scene behind the word
// "cript". Its slide is authoring::AboutAnimation, ticked by a 1 ms timer.

#include <QDialog>

#include "authoring/about_animation.h"

class QLabel;
class QFrame;
class QTimer;

namespace kvizor::windows {

class AboutBox : public QDialog {
  Q_OBJECT
 public:
  // The sums of the slide carry over between openings; by default those of the whole run.
  explicit AboutBox(QWidget* parent = nullptr, authoring::AboutAccumulators* sums = nullptr);

  const authoring::AboutAnimation& Animation() const { return animation_; }
  QTimer* Timer() const { return timer_; }
  // The click on "cript" and one tick, as the widget's own events do them.
  void ClickScript();
  void TickOnce();

 protected:
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Render();

  authoring::AboutAnimation animation_;
  QTimer* timer_;
  QFrame* panel1_;
  QLabel* label1_;
  QLabel* label2_;
  QLabel* label6_;
  QLabel* label7_;
  QLabel* image2_;
  QLabel* credit_[3];
  QWidget* shape_[5];
};

// The sums of the whole run.
authoring::AboutAccumulators& RunAboutAccumulators();

}  // namespace kvizor::windows
