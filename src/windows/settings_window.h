#pragma once
// The settings window "Настройка" (TForm2): project name and folder, "Варианты", the page background
// and the grade bar. It shows the SettingsModel and forwards the teacher's actions to it; the file
// commands reach it through the SettingsView seam.

#include <functional>
#include <memory>

#include <QWidget>

#include "authoring/file_commands.h"
#include "authoring/settings_model.h"
#include "authoring/window_seams.h"

class QCheckBox;
class QFileSystemModel;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace kvizor::windows {

class ColorGrid;
class GradeHeader;

class TForm2 : public QWidget, public authoring::SettingsView, private authoring::SettingsPeers {
  Q_OBJECT
 public:
  // The window's client area, and where the folder browser stands before and after "Удалить".
  static constexpr int kWidth = 632;
  static constexpr int kHeight = 282;

  // `windows` (may be null) reaches the picture editor and the format controls once they exist.
  TForm2(QWidget* parent, TestDocument& doc, authoring::ProjectController& controller,
         authoring::MainWindowServices& main, const authoring::WindowSet* windows = nullptr);
  ~TForm2() override;

  authoring::SettingsModel& Model() { return *model_; }

  // Tests and the program replace the dialogs: the picture file to open (empty: cancelled) and the
  // message box.
  void SetPictureChooser(std::function<QString()> chooser) { chooser_ = std::move(chooser); }
  void SetMessageSink(std::function<void(const QString&)> sink) { sink_ = std::move(sink); }
  // The script font's family for the grade text field and the grade bar.
  void SetScriptFontName(const QString& family);

  // --- SettingsView ---
  void WidthsToBoundaries() override;
  void PlaceGradePanel() override;
  void ShowProjectName(const std::string& nameCp1251) override;
  void SetProjectFieldsLocked(bool locked) override;
  void ShowCurrentFolder(const std::string& folderUtf8) override;
  void SetBackgroundCommandsEnabled(bool enabled) override;
  void ReleaseFolderBrowser() override;
  void DocumentReplaced() override;
  // The "Текст" tab's colour grid chose the page colour (already in the document): this window follows.
  void PageColourChosen(int index) override;
  // The script font was switched: the grade text field and the grade bar take the font it names.
  void ScriptFontChanged() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // --- SettingsPeers ---
  void BackgroundColourChanged(std::optional<int> index) override;
  void BackgroundPictureChanged(bool present) override;
  void VariantsChanged(bool on) override;
  void ShowMessage(const std::string& textCp1251) override;

  void BuildControls();
  void MakeFolderBrowser(const QRect& place);
  void OpenFonBmpClick();
  void InsertFonBmpClick();
  void FolderChosen(const QString& path);
  void RevealShownFolder();
  // Every control shows the model again.
  void Render();
  void RenderGrades();
  void Message(const QString& text);

  TestDocument& doc_;
  authoring::MainWindowServices& main_;
  const authoring::WindowSet* windows_;
  std::unique_ptr<authoring::SettingsModel> model_;
  std::function<QString()> chooser_;
  std::function<void(const QString&)> sink_;

  QFrame* panel1_ = nullptr;
  QLineEdit* nameProject_ = nullptr;
  QTreeView* folderList_ = nullptr;
  QFileSystemModel* folders_ = nullptr;
  QPushButton* createDir_ = nullptr;
  QCheckBox* cbVariant_ = nullptr;
  QPushButton* deleteDir_ = nullptr;
  ColorGrid* colorGrid_ = nullptr;
  QCheckBox* checkBox1_ = nullptr;
  QLabel* panelCaption_ = nullptr;
  QLabel* image1_ = nullptr;
  PicturePtr previewed_;  // the background picture image1_ shows; null while it is hidden
  QPushButton* openFonBmp_ = nullptr;
  QPushButton* insertFonBmp_ = nullptr;
  QPushButton* deleteFonBmp_ = nullptr;
  QCheckBox* checkBox6_ = nullptr;
  QLineEdit* textSection_ = nullptr;
  QPushButton* reset_ = nullptr;
  QLabel* labels_[4] = {};
  GradeHeader* header_ = nullptr;
  QString shownFolder_;  // the current folder the browser shows
  bool showingFolder_ = false;
};

// The filter of the background picture's open dialog: the bitmaps first, then the other kinds Qt reads.
QString BackgroundPictureFilter();

}  // namespace kvizor::windows
