/*
 * Lays out the picture buttons and the preview at fixed places and turns clicks into calls on the
 * attached commands object. Clicks leave through commands_, while the enabled states and the
 * preview come back through the public setters, so the widget itself decides nothing about the
 * document. The buttons start disabled and their handlers do nothing while commands_ is null,
 * which is the state before setCommands and after it is given null.
 */
#include "windows/picture_buttons_widget.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>

#include "windows/picture_convert.h"

namespace kvizor::windows {
namespace {
QPushButton* Button(const char* name, const char* caption, const char* hint, QRect where, QWidget* parent) {
  auto* b = new QPushButton(QString::fromUtf8(caption), parent);
  b->setObjectName(name);
  b->setToolTip(QString::fromUtf8(hint));
  b->setGeometry(where);
  b->setEnabled(false);
  return b;
}
}  // namespace

QString PictureOpenFilter() {
  return QStringLiteral("Bitmaps (*.bmp);;") +
         QString::fromUtf8("Рисунки (*.bmp *.jpg *.jpeg *.png *.gif);;JPEG (*.jpg *.jpeg);;PNG (*.png);;GIF (*.gif)");
}

PictureButtonsWidget::PictureButtonsWidget(QWidget* parent) : QWidget(parent) {
  setObjectName("TabGraphics");
  // The three left buttons stand a few pixels right of their classic places: the strip's navigator, which
  // stands over this page, is wider than the one they were placed beside.
  open_ = Button("OpenImageBmp", "Открыть", "Открыть графический файл с рисунком к тесту", {101, 49, 68, 23}, this);
  insert_ = Button("InsertImageBmp", "Вставить", "Вставить рисунок к тесту из буфера обмена", {172, 49, 68, 23}, this);
  restore_ = Button("RestoreImageBmp", "Обновить", "Обновить размеры рисунка к тесту до первоначальных",
                    {243, 49, 68, 23}, this);
  delete_ = Button("DeleteImageBmp", "Удалить", "Удалить рисунок к тесту", {520, 57, 81, 27}, this);
  scrollBox_ = new QScrollArea(this);
  scrollBox_->setObjectName("ScrollBox1");
  scrollBox_->setAccessibleName(QString::fromUtf8("Рисунок к тесту"));
  // Just below the strip's status line, which stands over the top of this page.
  scrollBox_->setGeometry(328, 28, 153, 72);
  scrollBox_->setAlignment(Qt::AlignCenter);
  preview_ = new QLabel;
  preview_->setObjectName("ImageBmp");
  preview_->setAccessibleName(QString::fromUtf8("Рисунок к тесту"));
  preview_->setToolTip(QString::fromUtf8("Рисунок к тесту"));
  preview_->setAlignment(Qt::AlignCenter);
  preview_->resize(149, 75);
  // The scroll area takes ownership of the label. Its widget is not resizable by default, so the
  // label keeps the size set by resize().
  scrollBox_->setWidget(preview_);
  setMinimumSize(610, 92);

  connect(open_, &QPushButton::clicked, this, &PictureButtonsWidget::OpenClicked);
  connect(insert_, &QPushButton::clicked, this, &PictureButtonsWidget::InsertClicked);
  // commands_ is tested at click time, because it is set after construction and can be cleared
  // again.
  connect(restore_, &QPushButton::clicked, this, [this] {
    if (commands_) commands_->Restore();
  });
  connect(delete_, &QPushButton::clicked, this, [this] {
    if (commands_) commands_->Delete();
  });
}

void PictureButtonsWidget::setOpenInsertEnabled(bool enabled) {
  open_->setEnabled(enabled);
  insert_->setEnabled(enabled);
}

void PictureButtonsWidget::setRestoreDeleteEnabled(bool enabled) {
  restore_->setEnabled(enabled);
  delete_->setEnabled(enabled);
}

void PictureButtonsWidget::showPreview(const QImage& image) {
  if (image.isNull()) {
    preview_->clear();
    preview_->resize(0, 0);
    return;
  }
  // Shown at its own pixel size, not scaled: a 400 by 300 image scrolls inside the 153 by 72 box.
  preview_->setPixmap(QPixmap::fromImage(image));
  preview_->resize(image.size());
}

void PictureButtonsWidget::OpenClicked() {
  if (!commands_) return;
  const QString path = chooser_ ? chooser_(this)
                                : QFileDialog::getOpenFileName(this, QString(), QString(), PictureOpenFilter());
  if (path.isEmpty()) return;
  // An unreadable file reaches Open as a null picture; a cancelled choice does not reach it.
  commands_->Open(LoadPictureFile(path));
}

void PictureButtonsWidget::InsertClicked() {
  if (!commands_) return;
  const QMimeData* data = QApplication::clipboard()->mimeData();
  if (!data || !data->hasImage()) {
    commands_->Insert(nullptr);  // text or nothing on the clipboard: nothing happens
    return;
  }
  // An image that fails to decode becomes a picture without pixels, so Insert must tell that case
  // from the null above.
  commands_->Insert(PictureFromQImage(qvariant_cast<QImage>(data->imageData())));
}

}  // namespace kvizor::windows
