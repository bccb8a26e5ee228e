#pragma once
// The controls of the "Текст" tab: `Shrift`, `Nachert`, `Vyravniv`, `Razmer` with `UpDown2`, the colour
// grid `ColorShrift`, `CheckBox0`, and the script-font switch `N10` / `N11`. They show a
// FormatControlsState and forward every choice to the format controls' decisions.

#include <QWidget>

#include "authoring/format_controls.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace kvizor::windows {

class ColorGrid;

// Two arrows side by side at the right end of the size field.
class UpDownButtons : public QWidget {
  Q_OBJECT
 public:
  explicit UpDownButtons(QWidget* parent = nullptr);
  QToolButton* down() const { return down_; }
  QToolButton* up() const { return up_; }

 signals:
  void stepped(bool up);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QToolButton* down_;
  QToolButton* up_;
};

class FormatControlsWidget : public QWidget {
  Q_OBJECT
 public:
  explicit FormatControlsWidget(QWidget* parent = nullptr);
  void setControls(authoring::FormatControls* controls, TestDocument* doc);
  void setFontList(const std::vector<std::string>& namesCp1251);
  void show(const authoring::FormatControlsState& state);

  QComboBox* shrift() const { return shrift_; }
  QComboBox* nachert() const { return nachert_; }
  QComboBox* vyravniv() const { return vyravniv_; }
  QLineEdit* razmer() const { return razmer_; }
  UpDownButtons* upDown() const { return upDown_; }
  ColorGrid* colorGrid() const { return color_; }
  QCheckBox* checkBox0() const { return checkBox0_; }
  QRadioButton* russian() const { return n10_; }
  QRadioButton* kazakh() const { return n11_; }

 protected:
  // The drop-downs' widths follow the face the tab shows them in, known once the widget is in its window.
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void PlaceDropDowns();

  authoring::FormatControls* controls_ = nullptr;
  TestDocument* doc_ = nullptr;
  QComboBox* shrift_;
  QComboBox* nachert_;
  QComboBox* vyravniv_;
  QLineEdit* razmer_;
  UpDownButtons* upDown_;
  ColorGrid* color_;
  QCheckBox* checkBox0_;
  QRadioButton* n10_;
  QRadioButton* n11_;
};

}  // namespace kvizor::windows
