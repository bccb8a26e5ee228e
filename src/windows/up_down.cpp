/*
 * Both arrows lead to Step, which moves the position through SetPosition's limits and then emits
 * Clicked, so an owner that sets the position back has the last word.
 */
#include "windows/up_down.h"

#include <QBoxLayout>

namespace kvizor::windows {

// Starts at 1 if the range allows: 0 to 9 gives 1, 5 to 9 gives 5.
UpDown::UpDown(Qt::Orientation orientation, int minimum, int maximum, QWidget* parent)
    : QWidget(parent), minimum_(minimum), maximum_(maximum), position_(minimum < 1 && maximum >= 1 ? 1 : minimum) {
  up_ = new QToolButton(this);
  down_ = new QToolButton(this);
  const bool vertical = orientation == Qt::Vertical;
  up_->setArrowType(vertical ? Qt::UpArrow : Qt::RightArrow);
  down_->setArrowType(vertical ? Qt::DownArrow : Qt::LeftArrow);
  up_->setAutoRepeat(true);
  down_->setAutoRepeat(true);
  up_->setFocusPolicy(Qt::NoFocus);
  down_->setFocusPolicy(Qt::NoFocus);
  QBoxLayout* layout = vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(this))
                                : static_cast<QBoxLayout*>(new QHBoxLayout(this));
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (vertical) {
    layout->addWidget(up_);
    layout->addWidget(down_);
  } else {
    layout->addWidget(down_);
    layout->addWidget(up_);
  }
  connect(up_, &QToolButton::clicked, this, [this] { Step(true); });
  connect(down_, &QToolButton::clicked, this, [this] { Step(false); });
}

void UpDown::SetPosition(int position) {
  position_ = position < minimum_ ? minimum_ : (position > maximum_ ? maximum_ : position);
}

void UpDown::SetMaximum(int maximum) {
  maximum_ = maximum;
  // Pulls the position under a lowered maximum without emitting Clicked: 8 becomes 5 for a maximum
  // of 5.
  SetPosition(position_);
}

void UpDown::Step(bool up) {
  // At a limit the step is undone: 9 of 9 goes to 10, then back to 9.
  SetPosition(position_ + (up ? 1 : -1));
  emit Clicked(position_, up);
}

}  // namespace kvizor::windows
