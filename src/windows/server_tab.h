#pragma once
// The "Сервер" tab: renders the server panel's PanelView, forwards its four buttons to the ServerPanel,
// and brings the web server's events (from its own threads) to the user-interface thread as queued
// calls before the panel sees them.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QWidget>

#include "server/results_board.h"
#include "server/server_panel.h"

class QCheckBox;
class QTreeWidget;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace kvizor::server {
class ClientNames;
class TWebServer;
}  // namespace kvizor::server

namespace kvizor::windows {

class PupilAddressWindow;
class ResultsWindow;

class ServerTab : public QWidget {
  Q_OBJECT
 public:
  // What the panel needs of the rest of the program.
  struct Hooks {
    std::function<bool()> projectOpen;             // "Сохранить" is visible
    std::function<void(int, int)> progress;        // the main window's progress bar
    std::function<std::optional<std::string>()> chooseOpenPage;  // the open dialog at its page entry: a page (UTF-8)
    // The page "Вставить" serves: remembered page path, project folder (UTF-8) and project name (Windows-1251).
    std::function<void(std::string&, std::string&, std::string&)> insertSource;
    std::function<void(const std::string&)> message;  // a message box (Windows-1251)
  };

  // The tab's controls go on `page`; the indicator panel, which is seen only on this tab, on `strip`.
  ServerTab(QWidget* page, QWidget* strip, int port, const std::string& listenAddress, Hooks hooks);
  ~ServerTab() override;

  const server::ServerPanel& Panel() const { return *panel_; }
  // The results taken while "Собирать результаты" is on, and those its journal held before.
  const server::ResultsBoard& Results() const { return results_; }
  // The list of those results (pupil, page, percent, grade), in a window of its own beside the main
  // window while collecting: the tab's strip has no room below the client list.
  QTreeWidget* ResultsList() const;
  ResultsWindow* ResultsShown() const { return resultsWindow_; }
  // "Адрес для учеников", opened by its button and when the server is switched on.
  PupilAddressWindow* PupilAddress() const { return addressWindow_; }
  server::TWebServer& WebServer() { return *webServer_; }
  QWidget* Indicator() const { return indicator_; }
  void SetIndicatorVisible(bool visible);

  // From the file commands.
  void ResetForNewProject();
  void OnProjectOpened();
  void Stop();

  void Render();

 private:
  void Press(std::function<void()> press);
  // Collecting follows the switch and the served folder: the journal is always the served folder's.
  void FollowCollecting();

  std::unique_ptr<server::TWebServer> webServer_;
  std::unique_ptr<server::ServerPanel> panel_;
  std::unique_ptr<server::ClientNames> names_;
  std::shared_ptr<server::KnownHostNames> knownNames_ = std::make_shared<server::KnownHostNames>();
  server::ResultsBoard results_;
  QCheckBox* collect_ = nullptr;
  ResultsWindow* resultsWindow_ = nullptr;
  PupilAddressWindow* addressWindow_ = nullptr;
  QPushButton* address_ = nullptr;
  std::string listenAddress_;
  Hooks hooks_;
  QLabel* host_ = nullptr;
  QLabel* namePage_ = nullptr;
  QPlainTextEdit* clientMemo_ = nullptr;
  QPushButton* open_ = nullptr;
  QPushButton* insert_ = nullptr;
  QPushButton* restart_ = nullptr;
  QPushButton* startStop_ = nullptr;
  QWidget* indicator_ = nullptr;
  QLabel* picture_ = nullptr;
  std::optional<server::IndicatorPicture> shownIndicator_;  // nothing until the first render
  std::size_t linesShown_ = 0;
};

}  // namespace kvizor::windows
