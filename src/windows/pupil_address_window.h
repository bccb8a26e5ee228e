#pragma once
// "Адрес для учеников": the address of the served page in large type with its QR code, for the
// projector. Paints what LayOutPupilAddress says and hands clicks on an address back to it.

#include <functional>

#include <QWidget>

#include "authoring/pupil_address.h"

namespace kvizor::windows {

class PupilAddressWindow : public QWidget {
  Q_OBJECT
 public:
  // `state` tells the server's addresses, port and page whenever the window is shown or painted.
  PupilAddressWindow(QWidget* mainWindow, std::function<authoring::PupilAddressState()> state);

  // Fresh addresses (a network plugged in meanwhile), then in front.
  void ShowInFront();
  // The server changed (switched, another page or port): shown anew where it stands.
  void Update();
  const authoring::PupilAddressLayout& Layout() const { return layout_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Refresh();
  void ToggleFullScreen();
  std::function<authoring::PupilAddressState()> stateOf_;
  authoring::PupilAddressState state_;
  authoring::PupilAddressLayout layout_;
};

}  // namespace kvizor::windows
