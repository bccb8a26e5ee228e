#pragma once
// The controls of the "Графика" tab: `OpenImageBmp`, `InsertImageBmp`, `RestoreImageBmp`,
// `DeleteImageBmp` and the preview `ImageBmp` in its scroll box `ScrollBox1`.

#include <QImage>
#include <QWidget>

#include <functional>

#include "authoring/picture_commands.h"

class QLabel;
class QPushButton;
class QScrollArea;

namespace kvizor::windows {

// The open dialog's filter: the bitmaps entry first, then the formats teachers have pictures in.
QString PictureOpenFilter();

class PictureButtonsWidget : public QWidget {
  Q_OBJECT
 public:
  explicit PictureButtonsWidget(QWidget* parent = nullptr);
  void setCommands(authoring::PictureCommands* commands) { commands_ = commands; }
  // Chooses the file to open; the file dialog unless a test puts something else in.
  void setFileChooser(std::function<QString(QWidget*)> chooser) { chooser_ = std::move(chooser); }

  // "Открыть" and "Вставить": enabled while a project folder is chosen.
  void setOpenInsertEnabled(bool enabled);
  void setRestoreDeleteEnabled(bool enabled);
  void showPreview(const QImage& image);

  QPushButton* openButton() const { return open_; }
  QPushButton* insertButton() const { return insert_; }
  QPushButton* restoreButton() const { return restore_; }
  QPushButton* deleteButton() const { return delete_; }
  QLabel* preview() const { return preview_; }

 private:
  void OpenClicked();
  void InsertClicked();

  authoring::PictureCommands* commands_ = nullptr;
  std::function<QString(QWidget*)> chooser_;
  QPushButton* open_;
  QPushButton* insert_;
  QPushButton* restore_;
  QPushButton* delete_;
  QScrollArea* scrollBox_;
  QLabel* preview_;
};

}  // namespace kvizor::windows
