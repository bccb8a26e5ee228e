#pragma once
// An up-down control: two small arrow buttons that step a position within a range and report the new
// position, without wrapping by themselves. The owner decides what a step means and may set the
// position back.

#include <QToolButton>
#include <QWidget>

namespace kvizor::windows {

class UpDown : public QWidget {
  Q_OBJECT
 public:
  UpDown(Qt::Orientation orientation, int minimum, int maximum, QWidget* parent = nullptr);

  int Position() const { return position_; }
  void SetPosition(int position);
  void SetMaximum(int maximum);
  int Maximum() const { return maximum_; }
  QToolButton* UpButton() const { return up_; }
  QToolButton* DownButton() const { return down_; }

 signals:
  // The position has moved (or, at a limit, stayed) because an arrow was pressed.
  void Clicked(int position, bool up);

 private:
  void Step(bool up);

  QToolButton* up_;
  QToolButton* down_;
  int minimum_;
  int maximum_;
  int position_;
};

}  // namespace kvizor::windows
