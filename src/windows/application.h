#pragma once
// The program as a whole: the one document, the file commands and the windows, made in the order the
// program starts in, and the last word on errors that escape an event handler.

#include <memory>
#include <string>
#include <vector>

#include <QApplication>

#include "authoring/command_history.h"
#include "authoring/file_commands.h"
#include "authoring/main_window.h"
#include "authoring/window_seams.h"
#include "document/fonts.h"
#include "document/model.h"
#include "windows/main_window.h"

namespace kvizor {
class PageGenerationPort;
}

namespace kvizor::windows {

// Shows an error that escaped an event handler with its text, and lets the program go on.
class KvizorApplication : public QApplication {
 public:
  KvizorApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// Installs the toolkit's Russian catalogues (standard dialogs, the preview's menus) and makes Russian the
// default locale. Returns how many catalogues were found.
int LoadRussianTranslations(QCoreApplication& app);

struct StartOptions {
  std::string startupPath;   // UTF-8; empty opens nothing
  std::string startFolder;   // the first current folder; empty: the folder last used, else the home folder
  MainWindow::ServerOptions server;
  const FontCatalog* fonts = nullptr;  // the machine's fonts when null
};

class Application {
 public:
  // Makes the main window, the settings window, the question editor, the picture editor and the script
  // window in this order; the start-up path is opened once the script window exists.
  explicit Application(const StartOptions& options);
  ~Application();

  MainWindow& Window() { return *window_; }
  TestDocument& Document() { return doc_; }
  ScriptTexts& Texts() { return texts_; }
  authoring::MainWindowModel& Model() { return *model_; }
  authoring::ProjectController& Controller() { return *controller_; }
  authoring::CommandHistory& History() { return history_; }
  const authoring::WindowSet& Windows() const { return set_; }

 private:
  class LateWindows;

  TestDocument doc_;
  ScriptTexts texts_;
  authoring::CommandHistory history_;
  authoring::WindowSet set_;
  const FontCatalog& fonts_;
  std::unique_ptr<PageGenerationPort> port_;
  std::unique_ptr<LateWindows> late_;
  std::unique_ptr<authoring::MainWindowModel> model_;
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<authoring::ProjectController> controller_;
  std::unique_ptr<struct WindowContext> context_;
};

// The options the program starts with: the start-up path from the arguments after the program's name.
StartOptions StartOptionsFromArguments(const std::vector<std::string>& argumentsAfterProgram);

// The program as it starts: every window made, the start-up path opened and the main window shown.
// main() and the test that drives the whole program both start it here.
std::unique_ptr<Application> StartProgram(const StartOptions& options);

}  // namespace kvizor::windows
