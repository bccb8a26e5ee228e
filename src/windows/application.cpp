#include "windows/application.h"

#include <exception>

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QSettings>
#include <QTranslator>

#include "authoring/startup_path.h"
#include "generator/generation.h"
#include "windows/qt_text.h"
#include "windows/secondary_windows.h"

namespace kvizor::windows {

namespace {
// Where the folder last used is kept (the user's configuration folder, under the application's name).
constexpr const char* kLastFolderKey = "folders/last";
}  // namespace

KvizorApplication::KvizorApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // No display name: the window system would add it to every title ("KVIZOR - Физика — KVIZOR").
  setApplicationName(QStringLiteral("KVIZOR"));
  setApplicationVersion(QStringLiteral("1.8"));
  LoadRussianTranslations(*this);
}

int LoadRussianTranslations(QCoreApplication& app) {
  // The program speaks Russian whatever the desktop's language, so the toolkit's own dialogs ("Открыть",
  // "Папка", "Отмена") and number formats follow it rather than the session's locale.
  const QLocale russian(QLocale::Russian, QLocale::Russia);
  QLocale::setDefault(russian);
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  int loaded = 0;
  for (const char* catalogue : {"qtbase", "qtwebengine"}) {
    auto* translator = new QTranslator(&app);
    if (translator->load(russian, QString::fromLatin1(catalogue), QStringLiteral("_"), folder) &&
        QCoreApplication::installTranslator(translator)) {
      ++loaded;
    } else {
      // A missing catalogue leaves the dialogs in English; everything of the program's own still works.
      delete translator;
    }
  }
  return loaded;
}

bool KvizorApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    QMessageBox::critical(activeWindow(), QStringLiteral("KVIZOR"), QString::fromLocal8Bit(e.what()));
  } catch (...) {
    QMessageBox::critical(activeWindow(), QStringLiteral("KVIZOR"), QString::fromUtf8("Неизвестная ошибка."));
  }
  return false;
}

// The file commands are made before the windows they talk to; until a window exists its calls go nowhere.
class Application::LateWindows : public authoring::SettingsView,
                                 public authoring::PictureButtons,
                                 public authoring::ScriptView {
 public:
  explicit LateWindows(const authoring::WindowSet& set) : set_(set) {}
  void WidthsToBoundaries() override {
    if (set_.settings) set_.settings->WidthsToBoundaries();
  }
  void PlaceGradePanel() override {
    if (set_.settings) set_.settings->PlaceGradePanel();
  }
  void ShowProjectName(const std::string& name) override {
    if (set_.settings) set_.settings->ShowProjectName(name);
  }
  void SetProjectFieldsLocked(bool locked) override {
    if (set_.settings) set_.settings->SetProjectFieldsLocked(locked);
  }
  void ShowCurrentFolder(const std::string& folder) override {
    if (set_.settings) set_.settings->ShowCurrentFolder(folder);
  }
  void SetBackgroundCommandsEnabled(bool enabled) override {
    if (set_.settings) set_.settings->SetBackgroundCommandsEnabled(enabled);
  }
  void ReleaseFolderBrowser() override {
    if (set_.settings) set_.settings->ReleaseFolderBrowser();
  }
  void DocumentReplaced() override {
    if (set_.settings) set_.settings->DocumentReplaced();
  }
  void SetPictureCommandsEnabled(bool enabled) override {
    if (set_.pictures) set_.pictures->SetPictureCommandsEnabled(enabled);
  }
  void ShowText(authoring::ScriptText which) override {
    if (set_.script) set_.script->ShowText(which);
  }
  void ScriptTextsChanged() override {
    if (set_.script) set_.script->ScriptTextsChanged();
  }
  void ShowPreview(const std::string& page) override {
    if (set_.script) set_.script->ShowPreview(page);
  }

 private:
  const authoring::WindowSet& set_;
};

Application::Application(const StartOptions& options)
    : fonts_(options.fonts ? *options.fonts : SystemFontCatalog()) {
  port_ = std::make_unique<PageGenerationPort>(fonts_);
  late_ = std::make_unique<LateWindows>(set_);

  // 1. The main window.
  model_ = std::make_unique<authoring::MainWindowModel>(doc_, set_);
  set_.main = model_.get();
  window_ = std::make_unique<MainWindow>(doc_, *model_, set_, history_, options.server);
  authoring::FileCommandWindows commandWindows{*window_, *window_, *late_, *late_, *late_, *window_};
  // A first folder given by the caller is used as it stands and nothing is remembered; otherwise the
  // tree starts where the teacher last made or opened a project, or at home.
  std::string firstFolder = options.startFolder;
  if (firstFolder.empty()) {
    const QSettings settings;
    firstFolder = authoring::FirstFolder(
        settings.value(QLatin1String(kLastFolderKey)).toString().toStdString(), QDir::homePath().toStdString(),
        QDir::currentPath().toStdString(), [](const std::string& folder) { return QFileInfo(QPath(folder)).isDir(); });
  }
  controller_ = std::make_unique<authoring::ProjectController>(doc_, texts_, fonts_, *port_, commandWindows,
                                                                firstFolder);
  if (options.startFolder.empty()) {
    controller_->SetProjectFolderListener([](const std::string& projectFolder) {
      QSettings settings;
      settings.setValue(QLatin1String(kLastFolderKey), QPath(authoring::FolderToRemember(projectFolder)));
    });
  }
  window_->Attach(*controller_);
  context_ = std::make_unique<WindowContext>(
      WindowContext{doc_, texts_, fonts_, *controller_, history_, set_, *model_});
  QWidget* area = window_->WindowsArea();

  // 2. The settings window; the project gets its proposed name.
  auto settings = MakeSettingsWindow(area, *context_);
  set_.settings = settings.view;
  window_->AddSecondaryWindow(authoring::SecondaryWindow::Settings, settings.widget);
  controller_->Start();

  // 3. The question editor, on question 1, which the fresh document holds already.
  auto editor = MakeQuestionEditor(area, *context_);
  set_.editor = editor.view;
  window_->AddSecondaryWindow(authoring::SecondaryWindow::Editor, editor.widget);

  // 4. The picture editor with the controls of the "Текст" and "Графика" tabs.
  auto picture = MakePictureEditor(area, window_->TextTabPage(), window_->GraphicsTabPage(), *context_);
  set_.layout = picture.layout;
  set_.format = picture.format;
  set_.pictures = picture.pictures;
  window_->AddSecondaryWindow(authoring::SecondaryWindow::Layout, picture.widget);

  // 5. The script window; now every editor exists, so the file named at start can be opened.
  auto script = MakeScriptWindow(area, *context_);
  set_.script = script.view;
  window_->AddSecondaryWindow(authoring::SecondaryWindow::Script, script.widget);
  if (!options.startupPath.empty()) controller_->OpenProject(options.startupPath);

  // 6. The About box is made afresh at every request.
  window_->Render();
}

Application::~Application() {
  // The windows go before the document and the controller they refer to.
  window_.reset();
}

StartOptions StartOptionsFromArguments(const std::vector<std::string>& argumentsAfterProgram) {
  StartOptions options;
  options.startupPath = authoring::StartupPathOf(argumentsAfterProgram);
  return options;
}

std::unique_ptr<Application> StartProgram(const StartOptions& options) {
  auto program = std::make_unique<Application>(options);
  program->Window().show();
  return program;
}

}  // namespace kvizor::windows
