/*
 * Builds the project settings panel at fixed pixel positions and keeps it in step with a
 * SettingsModel. A user action goes from a control's signal to the model, and Render or the
 * narrower RenderGrades then copies the state of the model and document back into the controls.
 * The model in turn reports background and variant changes through the SettingsPeers methods,
 * which pass them to the other windows. The folder tree is a separate part with its own lifetime:
 * it can be released and made again, and it reads the disk in the background. Background pictures
 * come from a file or the clipboard and become a PicturePtr before the model sees them.
 */
#include "windows/settings_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFrame>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>


#include "authoring/entered_text.h"
#include "document/fonts.h"
#include "document/jpeg.h"
#include "windows/color_grid.h"
#include "windows/grade_header.h"
#include "windows/picture_convert.h"
#include "windows/accessible_names.h"
#include "windows/qt_text.h"
#include "windows/secondary_windows.h"

namespace kvizor::windows {
namespace {

// Every control carries its internal name as object name (tests find it); a reader hears its caption or
// the label beside it instead, and its hint as the description (accessible_names.h).
template <class W>
W* Named(W* widget, const char* name) {
  // Returns the same pointer with its own type, so a control can be created, named and assigned in
  // one expression.
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// The parent owns the frame, which is why callers may drop the returned pointer.
QFrame* Bevel(QWidget* parent, const char* name, QRect place, QFrame::Shape shape) {
  auto* frame = Named(new QFrame(parent), name);
  frame->setFrameShape(shape);
  frame->setFrameShadow(QFrame::Raised);
  frame->setGeometry(place);
  return frame;
}

QFont Font(const QString& family, int points, bool bold = false, bool italic = false) {
  QFont f(family, points);
  f.setBold(bold);
  f.setItalic(italic);
  return f;
}

// The base colour of an edit field or a list: the window colour while it can be edited, the button
// face once it is locked (or the name was typed).
void SetBaseColour(QWidget* widget, QPalette::ColorRole role) {
  // The colour comes from the application's palette, not from the widget's own, so an earlier call
  // leaves nothing behind and the normal look can be put back.
  QPalette p = widget->palette();
  p.setColor(QPalette::Base, QApplication::palette().color(role));
  widget->setPalette(p);
}

// Makes a tightly packed RGB copy, three bytes a pixel with no gaps between rows; transparency is
// lost in the conversion. A null image gives a raster of width and height 0 with no bytes.
RasterImage RasterOf(const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  RasterImage raster;
  raster.width = rgb.width();
  raster.height = rgb.height();
  // The cast comes first so that the whole product is computed in size_t and not in int.
  raster.rgb.resize(static_cast<std::size_t>(raster.width) * raster.height * 3);
  // Rows are copied one by one because QImage pads each scan line to a multiple of four bytes: a
  // row 5 pixels wide has 15 bytes of colour but takes 16 in the image.
  for (int y = 0; y < raster.height; ++y)
    std::copy_n(rgb.constScanLine(y), raster.width * 3,
                raster.rgb.begin() + static_cast<std::ptrdiff_t>(y) * raster.width * 3);
  return raster;
}

// A JPEG keeps its bytes, so the background file is a copy, not a second encoding. Other kinds are
// decoded by Qt. Null with the reader's message when the file cannot be read.
PicturePtr ReadPictureFile(const QString& path, QString& error) {
  // The kind is decided by the first bytes, not by the extension, so a JPEG under another
  // extension still keeps its bytes. If the file cannot be opened here, control falls through to
  // QImageReader, which tries the path itself and supplies the error text.
  QFile file(path);
  if (file.open(QIODevice::ReadOnly)) {
    // peek leaves the read position at the start, so the readAll below still returns the whole
    // file, including these bytes.
    const QByteArray head = file.peek(3);
    if (head.size() == 3 && static_cast<unsigned char>(head[0]) == 0xFF && static_cast<unsigned char>(head[1]) == 0xD8) {
      const QByteArray bytes = file.readAll();
      std::string jpeg(bytes.constData(), static_cast<std::size_t>(bytes.size()));
      auto decoded = DecodeJpeg(jpeg);
      // Decoding is finished by now, so the encoded bytes can be moved into the picture beside the
      // decoded result. A JPEG that fails to decode is reported below and is not tried again with
      // Qt.
      if (decoded) return MakePictureFromJpeg(std::move(decoded.value()), std::move(jpeg));
      error = QString::fromStdString(decoded.error().reason);
      return nullptr;
    }
  }
  QImageReader reader(path);
  // Applies the orientation stored in the image's metadata, which QImageReader ignores by default.
  reader.setAutoTransform(true);
  const QImage image = reader.read();
  if (image.isNull()) {
    error = reader.errorString();
    return nullptr;
  }
  return MakePicture(RasterOf(image));
}

// The two places share their bottom edge: 58 + 103 and 48 + 113 both give 161. The second one
// starts right under the name field, which ends at 16 + 32 = 48.
constexpr QRect kFolderListPlace(96, 58, 201, 103);
constexpr QRect kFolderListAfterDelete(96, 48, 201, 113);
// Left edge of the grade bar in window coordinates. The header is placed at it and RenderGrades
// adds it to the divider offsets, so both must use the same value.
constexpr int kGradeBarLeft = 16;
constexpr int kLabelTop = 225;

}  // namespace

// Entries are separated by two semicolons, and the file dialog starts with the first one, so the
// order here decides what is offered at first.
QString BackgroundPictureFilter() {
  return QStringLiteral(
      "Bitmaps (*.bmp);;JPEG (*.jpg *.jpeg);;PNG (*.png);;GIF (*.gif);;"
      "Все рисунки (*.bmp *.jpg *.jpeg *.png *.gif)");
}

// The order matters: BuildControls connects handlers that use model_, and Render needs both the
// model and the finished controls. The references and the windows pointer are kept, so what they
// refer to must outlive the window; a null windows pointer is accepted and means that no other
// window is told of background changes.
TForm2::TForm2(QWidget* parent, TestDocument& doc, authoring::ProjectController& controller,
               authoring::MainWindowServices& main, const authoring::WindowSet* windows)
    : QWidget(parent), doc_(doc), main_(main), windows_(windows) {
  // The main window tells its windows apart by their captions; screen readers know it by its name.
  setObjectName(QStringLiteral("Настройка"));
  setWindowTitle(QStringLiteral("Настройка"));
  // Docked under the strip it is no window of its own, so a reader takes its name from here.
  setAccessibleName(windowTitle());
  setFont(Font(QStringLiteral("MS Sans Serif"), 8));
  setFixedSize(kWidth, kHeight);
  // The model receives this window as its SettingsPeers while no control exists yet; the control
  // pointers are filled only by BuildControls.
  model_ = std::make_unique<authoring::SettingsModel>(doc, controller, static_cast<authoring::SettingsPeers&>(*this));
  BuildControls();
  Render();
}

TForm2::~TForm2() = default;

// The handlers are tied to clicked and textEdited, which Qt emits for the user's actions but not
// for setChecked or setText. That lets Render and the other methods set the controls freely
// without the change coming back as a new command.
void TForm2::BuildControls() {
  // The frames are made first because later siblings are stacked above earlier ones; created last,
  // they would lie over the controls and take their mouse clicks.
  Bevel(this, "Bevel13", {0, 3, 309, 166}, QFrame::Panel);
  Bevel(this, "Bevel1", {316, 3, 315, 166}, QFrame::Panel);
  Bevel(this, "Bevel2", {0, 176, 633, 105}, QFrame::Panel);
  Bevel(this, "Bevel3", {5, 223, 620, 53}, QFrame::Box);

  auto* label16 = Named(new QLabel(QStringLiteral("Имя проекта: "), this), "Label16");
  label16->move(16, 20);
  label16->adjustSize();

  nameProject_ = Named(new QLineEdit(this), "NameProject");
  nameProject_->setGeometry(96, 16, 201, 32);
  nameProject_->setFont(Font(QStringLiteral("Times New Roman"), 16, true));
  nameProject_->setToolTip(QStringLiteral("Задать имя папки проекта"));
  // Lets eventFilter see mouse presses on the field, for which QLineEdit has no signal.
  nameProject_->installEventFilter(this);
  LabelField(label16, nameProject_);
  connect(nameProject_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (!model_->NameProjectEdited(text.toStdString())) {
      // A refused edit puts back the name the document holds. The caret is worked out before
      // setText, which would move the cursor to the end. The held name has one byte a character,
      // so its size can be compared with the length of the typed text.
      const std::size_t caret =
          authoring::CaretBeforeEdit(doc_.NameProject.size(), static_cast<std::size_t>(text.size()),
                                     static_cast<std::size_t>(nameProject_->cursorPosition()));
      nameProject_->setText(Q(doc_.NameProject));
      nameProject_->setCursorPosition(static_cast<int>(caret));
    }
    Render();
  });

  MakeFolderBrowser(kFolderListPlace);

  createDir_ = Named(new QPushButton(QStringLiteral("Создать"), this), "CreateDir");
  createDir_->setGeometry(8, 48, 75, 25);
  createDir_->setToolTip(QStringLiteral("Создать папку проекта"));
  connect(createDir_, &QPushButton::clicked, this, [this] {
    const authoring::CommandOutcome outcome = model_->CreateDirClick();
    // Rendering comes first so that the isEnabled test below sees the field as it is after the
    // command.
    Render();
    // A refused name is typed again where it stands.
    if (outcome == authoring::CommandOutcome::Refused && nameProject_->isEnabled()) {
      nameProject_->setFocus(Qt::OtherFocusReason);
      nameProject_->selectAll();
    }
  });

  cbVariant_ = Named(new QCheckBox(QStringLiteral("Варианты"), this), "CBVariant");
  cbVariant_->setGeometry(8, 85, 80, 17);
  cbVariant_->setToolTip(QStringLiteral("Установить возможность вариантов теста с заголовочной страницей"));
  connect(cbVariant_, &QCheckBox::clicked, this, [this](bool on) {
    model_->CBVariantClick(on);
    // The box is set again from doc_.CBVariant, so it shows what the document holds and not merely
    // what was clicked.
    Render();
  });

  deleteDir_ = Named(new QPushButton(QStringLiteral("Удалить"), this), "DeleteDir");
  deleteDir_->setGeometry(8, 112, 73, 25);
  deleteDir_->setToolTip(QStringLiteral("Удаление пустой папки"));
  connect(deleteDir_, &QPushButton::clicked, this, [this] {
    model_->DeleteDirClick();
    // Moves the list to its higher place, or makes a new one there if ReleaseFolderBrowser removed
    // it. SetProjectFieldsLocked(true) brings it back to the first place.
    MakeFolderBrowser(kFolderListAfterDelete);
    Render();
  });

  colorGrid_ = Named(new ColorGrid(this), "CColorGrid1");
  colorGrid_->setGeometry(328, 16, 208, 32);
  colorGrid_->setToolTip(QStringLiteral("Задать цвет фона"));
  colorGrid_->setAccessibleName(QStringLiteral("Цвет фона страницы"));
  colorGrid_->setBackgroundEnabled(false);
  connect(colorGrid_, &ColorGrid::clicked, this, [this](int index) {
    model_->CColorGrid1Change(index);
    Render();
  });

  checkBox1_ = Named(new QCheckBox(QStringLiteral("Цвет фона"), this), "CheckBox1");
  checkBox1_->setGeometry(544, 24, 84, 17);
  checkBox1_->setToolTip(QStringLiteral("Разрешить задание цвета фона страницы"));
  connect(checkBox1_, &QCheckBox::clicked, this, [this](bool on) {
    model_->CheckBox1Click(on);
    Render();
  });

  panel1_ = Named(new QFrame(this), "Panel1");
  panel1_->setGeometry(328, 56, 208, 105);
  panel1_->setFrameShape(QFrame::Panel);
  panel1_->setFrameShadow(QFrame::Sunken);
  panel1_->setAutoFillBackground(true);
  panelCaption_ = new QLabel(panel1_);
  panelCaption_->setObjectName(QStringLiteral("Panel1Caption"));
  panelCaption_->setGeometry(panel1_->rect());
  panelCaption_->setAlignment(Qt::AlignCenter);
  // Created after the caption, so a shown picture lies above the caption text.
  image1_ = Named(new QLabel(panel1_), "Image1");
  image1_->setToolTip(QStringLiteral("Отображение цвета или рисунка для фона теста"));
  image1_->setAlignment(Qt::AlignCenter);
  image1_->hide();

  openFonBmp_ = Named(new QPushButton(QStringLiteral("Открыть"), this), "OpenFonBmp");
  openFonBmp_->setGeometry(547, 48, 75, 25);
  openFonBmp_->setToolTip(QStringLiteral("Открыть рисунок для фона теста"));
  connect(openFonBmp_, &QPushButton::clicked, this, &TForm2::OpenFonBmpClick);

  insertFonBmp_ = Named(new QPushButton(QStringLiteral("Вставить"), this), "InsertFonBmp");
  insertFonBmp_->setGeometry(547, 80, 75, 25);
  insertFonBmp_->setToolTip(QStringLiteral("Вставить рисунок для фона теста из буфера обмена"));
  connect(insertFonBmp_, &QPushButton::clicked, this, &TForm2::InsertFonBmpClick);

  deleteFonBmp_ = Named(new QPushButton(QStringLiteral("Удалить"), this), "DeleteFonBmp");
  deleteFonBmp_->setGeometry(547, 112, 75, 25);
  deleteFonBmp_->setToolTip(QStringLiteral("Удалить рисунок для фона теста"));
  connect(deleteFonBmp_, &QPushButton::clicked, this, [this] {
    model_->DeleteFonBmp();
    Render();
  });

  checkBox6_ = Named(new QCheckBox(QStringLiteral("Привязать"), this), "CheckBox6");
  checkBox6_->setGeometry(547, 144, 81, 17);
  checkBox6_->setToolTip(
      QStringLiteral("Не перемещать рисунок теста вместе с текстом (для последовательного теста)"));
  connect(checkBox6_, &QCheckBox::clicked, this, [this](bool on) {
    model_->CheckBox6Click(on);
    Render();
  });

  auto* label4 = Named(new QLabel(QStringLiteral("Текст оценки:"), this), "Label4");
  label4->move(10, 194);
  label4->adjustSize();

  textSection_ = Named(new QLineEdit(this), "TextSection");
  textSection_->setGeometry(96, 184, 441, 32);
  textSection_->setFont(Font(QStringLiteral("Times New Roman"), 16, true));
  textSection_->setToolTip(QStringLiteral("Строка редактирования текста оценок"));
  LabelField(label4, textSection_);
  connect(textSection_, &QLineEdit::textEdited, this, [this](const QString& text) {
    // Text that fails the check never reaches the grades: the field gets back the current
    // section's text and caret, and the message comes last, when the field is already restored.
    const auto entered = authoring::CheckEnteredText(text.toStdString());
    if (!entered.core) {
      const std::string& held = model_->Grades().SectionText(model_->Grades().Current());
      const std::size_t caret = authoring::CaretBeforeEdit(held.size(), static_cast<std::size_t>(text.size()),
                                                           static_cast<std::size_t>(textSection_->cursorPosition()));
      textSection_->setText(Q(held));
      textSection_->setCursorPosition(static_cast<int>(caret));
      ShowMessage(authoring::CharacterRefusedMessage(entered.refused));
      return;
    }
    model_->Grades().TextSectionChange(*entered.core);
    RenderGrades();
  });

  reset_ = Named(new QPushButton(QStringLiteral("Сброс"), this), "Reset");
  reset_->setGeometry(546, 190, 75, 25);
  reset_->setToolTip(
      QStringLiteral("Вернуть текст оценки и калибровку панели достаточного количества ответов к исходному"));
  connect(reset_, &QPushButton::clicked, this, [this] {
    // clear does not emit textEdited, so emptying the field does not write an empty text into the
    // current section.
    textSection_->clear();
    model_->ResetGrades();
    RenderGrades();
  });

  const char* labelNames[4] = {"L1", "L2", "L3", "L4"};
  // The index ties a label to the entry of the same index in Grades().Labels(). The position here
  // is provisional, as RenderGrades centres the labels over their dividers.
  for (int i = 0; i < 4; ++i) {
    labels_[i] = Named(new QLabel(QStringLiteral("0"), this), labelNames[i]);
    labels_[i]->move(kGradeBarLeft, kLabelTop);
  }

  header_ = Named(new GradeHeader(this), "HeaderControl1");
  header_->setGeometry(kGradeBarLeft, 240, authoring::kGradeBarWidth, 31);
  header_->setToolTip(QStringLiteral("Панель калибровки достаточного количества ответов"));
  header_->setAccessibleName(QStringLiteral("Оценки"));
  connect(header_, &GradeHeader::barPressed, this, [this] {
    model_->Grades().MouseDown();
    RenderGrades();
  });
  // Shared by two signals, Qt's own sectionClicked and the header's sectionChosen, so both ways of
  // picking a section put its text in the field.
  auto choose = [this](int section) {
    textSection_->setText(Q(model_->Grades().SectionClick(section)));
    RenderGrades();
  };
  connect(header_, &QHeaderView::sectionClicked, this, choose);
  connect(header_, &GradeHeader::sectionChosen, this, choose);
  connect(header_, &GradeHeader::sectionTracked, this, [this](int section, int width) {
    // The field takes the section's text only when SectionTrack returns true. The bar is redrawn
    // either way, so it shows the widths the model holds even if the dragged width was not taken.
    if (model_->Grades().SectionTrack(section, width, doc_.VoprMax))
      textSection_->setText(Q(model_->Grades().SectionText(section)));
    RenderGrades();
  });
}

// Creates whatever is missing and otherwise only moves the list, so it can be called at any time.
// The model must exist before the view that shows it.
void TForm2::MakeFolderBrowser(const QRect& place) {
  if (!folders_) {
    folders_ = new QFileSystemModel(this);
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    folders_->setRootPath(QStringLiteral("/"));
    // Keeps the tree from renaming or deleting folders on disk; those commands go through the
    // settings model.
    folders_->setReadOnly(true);
    // The model reads folders in the background: the shown folder is revealed again once the folders
    // on its path have been read.
    connect(folders_, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
      // The test is a string prefix. With /home/a/b shown, the loading of /, /home and /home/a
      // reveals it again, while the loading of /etc does nothing.
      if (shownFolder_.startsWith(loaded)) RevealShownFolder();
    });
  }
  if (!folderList_) {
    folderList_ = Named(new QTreeView(this), "DirectoryListBox1");
    folderList_->setAccessibleName(QStringLiteral("Папки"));
    // setModel gives the view a new selection model and its columns, so it must come before the
    // hiding of columns and the connection to selectionModel below.
    folderList_->setModel(folders_);
    folderList_->setHeaderHidden(true);
    for (int column = 1; column < folders_->columnCount(); ++column) folderList_->hideColumn(column);
    folderList_->setUniformRowHeights(true);
    folderList_->setIndentation(10);
    // showingFolder_ tells a user's choice from the selection RevealShownFolder makes; without it,
    // showing a folder would be reported to the model as choosing it.
    connect(folderList_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) {
              if (!showingFolder_ && index.isValid()) FolderChosen(folders_->filePath(index));
            });
    // A child added to a window that is already visible stays hidden until it is shown, which
    // happens when the list is made again after a release.
    folderList_->show();
  }
  folderList_->setGeometry(place);
  RevealShownFolder();
}

void TForm2::FolderChosen(const QString& path) {
  // Remembered first, so that a folder load finishing later reveals the new choice and does not
  // jump back to the former one.
  shownFolder_ = path;
  model_->FolderChanged(path.toStdString());
  Render();
}

// Tells the model of a press on the unlocked name field before the field itself handles it. The
// event is passed on, so the caret is still placed as usual.
bool TForm2::eventFilter(QObject* watched, QEvent* event) {
  if (watched == nameProject_ && event->type() == QEvent::MouseButtonPress && nameProject_->isEnabled()) {
    model_->NameProjectClick();
    Render();
  }
  return QWidget::eventFilter(watched, event);
}

void TForm2::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The constructor fixes the size before model_ exists, hence the test.
  if (model_) PlaceGradePanel();
}

void TForm2::SetScriptFontName(const QString& family) {
  // Changes the family in copies of the current fonts, so size and weight stay as they were.
  QFont text = textSection_->font();
  text.setFamily(family);
  textSection_->setFont(text);
  QFont bar = header_->font();
  bar.setFamily(family);
  header_->setFont(bar);
}

// --- what the controls show ------------------------------------------------------------------------------

void TForm2::Render() {
  // Reads state and sets controls, but leaves the texts of the name and grade fields alone; those
  // are set where they change, so rendering during typing does not disturb the caret.
  const authoring::SettingsModel& m = *model_;
  const bool locked = m.FieldsLocked();
  nameProject_->setEnabled(!locked);
  SetBaseColour(nameProject_, locked || m.NameFieldTyped() ? QPalette::Button : QPalette::Base);
  // Null after ReleaseFolderBrowser, until MakeFolderBrowser is called again.
  if (folderList_) {
    folderList_->setEnabled(!locked);
    SetBaseColour(folderList_, locked ? QPalette::Button : QPalette::Base);
  }
  createDir_->setEnabled(m.CreateDirEnabled());
  deleteDir_->setEnabled(m.DeleteDirEnabled());
  cbVariant_->setChecked(doc_.CBVariant);

  checkBox1_->setChecked(doc_.Background.ColourOn);
  colorGrid_->setEnabled(m.ColourGridEnabled());
  colorGrid_->setForegroundIndex(doc_.Background.ColourIndex);
  QPalette panel = panel1_->palette();
  // Without a colour from the model the application's own is set explicitly, since the panel's
  // palette may still hold the colour of an earlier render.
  panel.setColor(QPalette::Window, m.PanelColour() ? PaletteQColor(*m.PanelColour())
                                                   : QApplication::palette().color(QPalette::Button));
  panel.setColor(QPalette::WindowText, m.PanelTextColour() ? PaletteQColor(*m.PanelTextColour())
                                                           : QApplication::palette().color(QPalette::WindowText));
  panel1_->setPalette(panel);
  panelCaption_->setPalette(panel);
  panelCaption_->setText(Q(authoring::BackgroundCaptionText(m.PanelCaption())));

  // Every click and keystroke of the window renders it: a picture is converted and scaled only when
  // another one is to be shown (pictures never change in place).
  const PicturePtr& picture = m.BackgroundPicture();
  // A picture without pixels counts as none. The comparison with previewed_ is by pointer, so a
  // changed picture must arrive as a new object to be noticed.
  const PicturePtr shown = picture && !picture->pixels.empty() ? picture : nullptr;
  if (shown != previewed_) {
    previewed_ = shown;
    if (shown) {
      const QRect inside = panel1_->contentsRect();
      QPixmap pixmap = QPixmap::fromImage(ToQImage(shown->pixels));
      // The picture is shown whole: a large one is scaled down to the panel.
      if (pixmap.width() > inside.width() || pixmap.height() > inside.height())
        pixmap = pixmap.scaled(inside.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
      image1_->setPixmap(pixmap);
      image1_->resize(pixmap.size());
      // Centres the picture, which is never enlarged. If the inside is 206 by 103, a picture of
      // 412 by 100 is scaled to 206 by 50 and stands 0 pixels from the left and 26 from the top of
      // the inside.
      image1_->move(inside.x() + (inside.width() - pixmap.width()) / 2, inside.y() + (inside.height() - pixmap.height()) / 2);
      image1_->show();
    } else {
      image1_->clear();
      image1_->hide();
    }
  }

  openFonBmp_->setEnabled(m.PictureButtonsEnabled());
  insertFonBmp_->setEnabled(m.PictureButtonsEnabled());
  deleteFonBmp_->setEnabled(m.DeleteFonBmpEnabled());
  checkBox6_->setEnabled(m.CheckBox6Enabled());
  checkBox6_->setChecked(m.CheckBox6Checked());
  RenderGrades();
}

void TForm2::RenderGrades() {
  const authoring::GradePanel& grades = model_->Grades();
  header_->Render(grades);
  for (int i = 0; i < 4; ++i) {
    QLabel* label = labels_[i];
    const authoring::BoundaryLabel& b = grades.Labels()[static_cast<std::size_t>(i)];
    label->setText(Q(b.caption));
    // The label must have its new size before it is centred. In a window 633 wide, a label 40 wide
    // over divider 600 would start at 16 + 600 - 20 = 596 and is held at 593; over divider 0 it
    // would start at -4 and is held at 0. The inner max keeps clamp's upper bound from falling
    // below its lower one.
    label->adjustSize();
    // Centred over its divider, and never past the window's edges.
    const int left = kGradeBarLeft + b.divider - label->width() / 2;
    label->move(std::clamp(left, 0, std::max(0, width() - label->width())), kLabelTop);
  }
}

// --- background picture ----------------------------------------------------------------------------------

void TForm2::OpenFonBmpClick() {
  QString path;
  // A chooser, when set, replaces the modal file dialog.
  if (chooser_) {
    path = chooser_();
  } else {
    path = QFileDialog::getOpenFileName(this, QStringLiteral("Открыть"), QString::fromStdString(doc_.ProjectFolder),
                                        BackgroundPictureFilter());
  }
  // An empty path means the choice was cancelled, and the background stays as it is. It also stays
  // when the file cannot be read.
  if (path.isEmpty()) return;
  QString error;
  PicturePtr picture = ReadPictureFile(path, error);
  if (!picture) {
    Message(QStringLiteral("Извините, рисунок не прочитан: %1 (%2)").arg(path, error));
    return;
  }
  // The flag is true for a picture read from a file and false for one pasted by InsertFonBmpClick.
  model_->SetBackgroundPicture(std::move(picture), true);
  Render();
}

void TForm2::InsertFonBmpClick() {
  const QImage image = QApplication::clipboard()->image();
  if (image.isNull()) return;  // text or nothing on the clipboard: nothing changes
  model_->SetBackgroundPicture(MakePicture(RasterOf(image)), false);
  Render();
}

// --- SettingsView ----------------------------------------------------------------------------------------

void TForm2::WidthsToBoundaries() {
  model_->RefreshGradeLabels();
  RenderGrades();
}

void TForm2::PlaceGradePanel() {
  model_->PlaceGradePanel();
  RenderGrades();
}

void TForm2::ShowProjectName(const std::string& nameCp1251) {
  // Setting an equal text would still move the caret to the end, so the field is touched only when
  // the name differs.
  if (nameProject_->text() != Q(nameCp1251)) nameProject_->setText(Q(nameCp1251));
}

void TForm2::SetProjectFieldsLocked(bool locked) {
  model_->SetProjectFieldsLocked(locked);
  // Locking returns the list to its first place and makes it again if it was released; unlocking
  // leaves it where it is.
  if (locked) MakeFolderBrowser(kFolderListPlace);
  Render();
}

void TForm2::ShowCurrentFolder(const std::string& folderUtf8) {
  // Kept even if the list does not exist or the folder is not yet known to it; MakeFolderBrowser
  // and directoryLoaded reveal it later.
  shownFolder_ = QString::fromStdString(folderUtf8);
  RevealShownFolder();
}

void TForm2::RevealShownFolder() {
  if (!folderList_ || shownFolder_.isEmpty()) return;
  const QModelIndex index = folders_->index(shownFolder_);
  if (!index.isValid()) return;
  // setCurrentIndex emits currentChanged before it returns, so the flag has to stay set until the
  // selection is done. The early returns all stand above this line, so it cannot be left set by
  // them.
  showingFolder_ = true;
  // The folder with every folder above it opened, as a path from the root down to it.
  std::vector<QModelIndex> path;
  // Parents are collected from the bottom up and opened in reverse: for /home/a/b the list holds
  // a, home and the root, and the root is expanded first. The folder itself is selected but not
  // expanded.
  for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) path.push_back(up);
  for (auto up = path.rbegin(); up != path.rend(); ++up) folderList_->expand(*up);
  folderList_->setCurrentIndex(index);
  folderList_->scrollTo(index, QAbstractItemView::PositionAtCenter);
  showingFolder_ = false;
}

void TForm2::SetBackgroundCommandsEnabled(bool enabled) {
  model_->SetBackgroundCommandsEnabled(enabled);
  Render();
}

// The view goes before the model it shows, and both pointers are cleared so that Render skips the
// list and MakeFolderBrowser builds a new pair. shownFolder_ is kept, so the new list opens at the
// same folder.
void TForm2::ReleaseFolderBrowser() {
  if (!folderList_) return;
  delete folderList_;
  folderList_ = nullptr;
  delete folders_;
  folders_ = nullptr;
}

void TForm2::DocumentReplaced() {
  model_->DocumentReplaced();
  // Render does not write the text fields, so the name and the grade text of the former document
  // are replaced here.
  ShowProjectName(doc_.NameProject);
  textSection_->clear();
  Render();
}

// The index is not needed, because Render takes the colour from the document.
void TForm2::PageColourChosen(int) { Render(); }

void TForm2::ScriptFontChanged() {
  // The fixed names stand first in every font list, whatever the machine has installed.
  const int index = doc_.ScriptFont == ScriptFontMode::Russian ? 0 : 3;
  // Russian takes entry 0 of the catalogue and any other mode entry 3.
  SetScriptFontName(Q(FontCatalog().FontNameOf(index)));
}

// --- SettingsPeers ---------------------------------------------------------------------------------------

// The picture editor and the "Текст" tab read the background from the document.
void TForm2::BackgroundColourChanged(std::optional<int> index) {
  if (!windows_) return;
  if (windows_->layout) windows_->layout->BackgroundChanged();
  // No colour index is passed on as -1. Either window may be absent, so each is tested by itself.
  if (windows_->format) windows_->format->ShowPageColourMarker(index.value_or(-1));
}

void TForm2::BackgroundPictureChanged(bool) {
  if (!windows_ || !windows_->layout) return;
  // A new picture also clears the layout's overflow, which a change of colour leaves alone.
  windows_->layout->ClearOverflow();
  windows_->layout->BackgroundChanged();
}

void TForm2::VariantsChanged(bool on) { main_.VariantsChanged(on); }

void TForm2::ShowMessage(const std::string& textCp1251) { Message(Q(textCp1251)); }

void TForm2::Message(const QString& text) {
  // A sink, when set, receives the text instead of a modal box, so the call returns without
  // waiting for the user.
  if (sink_) {
    sink_(text);
    return;
  }
  QMessageBox::warning(this, QStringLiteral("KVIZOR"), text);
}

}  // namespace kvizor::windows

namespace kvizor::windows {

// Both members of the result point to the same object, once as the widget and once as its view, so
// it must be deleted only once; a parent, if given, does that. The window keeps the address of
// context.windows and reads it at each background change, so windows entered there later are told
// too.
MadeWindow<authoring::SettingsView> MakeSettingsWindow(QWidget* parent, const WindowContext& context) {
  auto* window = new TForm2(parent, context.doc, context.controller, context.main, &context.windows);
  return {window, window};
}

}  // namespace kvizor::windows
