#pragma once
// The main window: the strip (menu, tabs, question navigator, progress bar, banner, status line) with the
// four secondary windows stacked in one place directly below it. Every decision is made by
// authoring::MainWindowModel and authoring::ProjectController; this widget renders their state and
// forwards the teacher's input. It is also the file commands' dialogs and their view of the main window.

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPoint>

#include <vector>

#include "authoring/file_commands.h"
#include "authoring/main_window.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTimer;
class QTabWidget;

namespace kvizor::authoring {
class CommandHistory;
}

namespace kvizor::windows {

class ServerTab;
class UpDown;

class MainWindow : public QMainWindow,
                   public authoring::Dialogs,
                   public authoring::ProjectMainWindow,
                   public authoring::ProjectServerPanel {
  Q_OBJECT
 public:
  struct ServerOptions {
    int port = 80;
    std::string listenAddress = "0.0.0.0";
  };

  MainWindow(TestDocument& doc, authoring::MainWindowModel& model, const authoring::WindowSet& windows,
             authoring::CommandHistory& history, const ServerOptions& server, QWidget* parent = nullptr);
  ~MainWindow() override;

  // The file commands exist once the main window does; the menus reach them from then on.
  void Attach(authoring::ProjectController& controller);
  // Puts a secondary window into the place below the strip; the model's view decides which is seen.
  void AddSecondaryWindow(authoring::SecondaryWindow which, QWidget* window);
  QWidget* TextTabPage() const { return textPage_; }
  QWidget* GraphicsTabPage() const { return graphicsPage_; }
  QWidget* WindowsArea() const;
  QWidget* SecondaryWindowWidget(authoring::SecondaryWindow which) const { return secondary_[static_cast<int>(which)]; }
  // The one of the four that is seen below the strip.
  QWidget* VisibleSecondaryWindow() const;
  QTabWidget* Tabs() const { return tabs_; }
  ServerTab* Server() const { return server_; }

  // Repaints everything from the model and the document.
  void Render();

  // --- authoring::Dialogs ---
  authoring::Answer Ask(const authoring::QuestionBox& question) override;
  std::optional<std::string> ChooseSavePath(const std::string& startFolderUtf8,
                                            const std::string& filterCp1251) override;
  std::optional<authoring::OpenChoice> ChooseOpenPath(const std::string& startFolderUtf8, const std::string& filterCp1251,
                                                      authoring::OpenEntry preselected) override;
  void ShowMessage(const std::string& textCp1251) override;
  bool OfferAnotherFolder(const std::string& messageCp1251) override;

  // --- authoring::ProjectMainWindow ---
  void SetCaption(const std::string& textCp1251) override { model_.SetCaption(textCp1251); }
  void SetSaveCommandsVisible(bool save, bool saveAs) override { model_.SetSaveCommandsVisible(save, saveAs); }
  void Progress(int position, int maximum) override { model_.SetProgress(position, maximum); }
  void DocumentReplaced() override;
  bool ScriptTabActive() override { return model_.CurrentTab() == authoring::MainTab::Script; }
  void ShowPreview(const std::string& pagePathUtf8) override;
  void ReleaseForClosing() override { model_.NoteClosing(); }

  // --- authoring::ProjectServerPanel ---
  void ResetServerPanel() override;
  void MatchServerInsertToOpen() override;
  void StopWebServer() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PlaceFrame();
  // A message box with text already in Unicode (one that may name characters the code page lacks).
  void ShowMessageText(const QString& text);

  void BuildMenus();
  void BuildStrip(QWidget* strip);
  void BuildSettingsTab(QWidget* page);
  void BuildDataTab(QWidget* page);
  void BuildScriptTab(QWidget* page);
  void ShowProgress();
  void RenderPhrases();
  void OpenHelp();
  void ImportQuestions();
  void ExportQuestions();
  void PrintTest();
  void ShowNotice(const std::string& textCp1251);
  void OpenAbout();
  void Exit();

  TestDocument& doc_;
  authoring::MainWindowModel& model_;
  const authoring::WindowSet& windows_;
  authoring::CommandHistory& history_;
  authoring::ProjectController* controller_ = nullptr;

  std::vector<QAction*> jumps_;
  QAction* menuSave_ = nullptr;
  QAction* menuSaveAs_ = nullptr;
  QMenu* menuTest_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QWidget* textPage_ = nullptr;
  QWidget* graphicsPage_ = nullptr;
  QStackedWidget* area_ = nullptr;
  QWidget* secondary_[4] = {};

  // "Настройка"
  QLabel* msgZagolovok_ = nullptr;
  QStackedWidget* phraseEdits_ = nullptr;
  QLineEdit* phraseEdit_[5] = {};
  UpDown* zagolovokNext_ = nullptr;
  // "Данные"
  QCheckBox* checkBoxAddVopr_ = nullptr;
  QLabel* voprMax_ = nullptr;
  QRadioButton* kindButton_[3] = {};
  int pressedKind_ = -1;
  // "Скрипт"
  QCheckBox* option_[4] = {};
  QRadioButton* system_[4] = {};
  QButtonGroup* viewGroup_ = nullptr;
  QRadioButton* view_[3] = {};
  // outside the tabs
  QWidget* panelVoprTek_ = nullptr;
  QLineEdit* voprTek_ = nullptr;
  UpDown* upDown1_ = nullptr;
  QWidget* panel3_ = nullptr;
  QLabel* label1_ = nullptr;
  QTimer* noticeTimer_ = nullptr;
  QProgressBar* progressBar_ = nullptr;
  QElapsedTimer progressPainted_;
  ServerTab* server_ = nullptr;
  bool placeChosen_ = false;
  int historyNotesShown_ = 0;
  std::optional<QPoint> framePlace_;  // where the frame goes once the window manager has framed the window
};

}  // namespace kvizor::windows
