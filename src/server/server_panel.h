#pragma once
// The logic of the server tab: what it shows and what its buttons and the server's events do. The Qt
// panel only renders the view and forwards presses and events; every text here is Windows-1251.
//
// Not thread-safe: the owner calls it from one thread (the user interface), and forwards the
// server's events to that thread first.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "document/dialog_filters.h"
#include "server/limits.h"
#include "server/server_control.h"

namespace kvizor::server {

// The five indicator pictures, stacked; the one in front is the one seen.
enum class IndicatorPicture { READ, WRITE, READWRITE, ERRORNET, NONET };

struct PanelView {
  std::string startStopCaption;  // StartStopServBtn
  bool startStopEnabled = true;
  std::string hostCaption;       // Host (bold)
  bool hostEnabled = false;
  std::string namePageCaption;   // NamePage
  bool namePageEnabled = false;
  std::vector<std::string> clientLines;  // ClientMemo
  bool clientMemoEnabled = false;
  bool clientMemoGrey = true;    // button-face grey instead of the window colour
  bool openEnabled = false;      // OpenFileServBtn, "Открыть"
  bool insertEnabled = false;    // InsFileServBtn, "Вставить"
  bool restartEnabled = false;   // ReStartServBtn, "Обновить"
  IndicatorPicture indicator = IndicatorPicture::NONET;
  bool indicatorPanelRed = false;  // PanelIndikWeb while a connection fails
  int progressPosition = 0;        // the main window's progress bar, range 0..1
};

// The open dialog the "Открыть" button shows, and its entry for pages (1-based, preselected).
using kvizor::kOpenDialogPageEntry;
using kvizor::OpenDialogFilter;

// The page name a path gives: the file name with ".qtx" turned into ".htm"; "index.htm" for none.
std::string PageFileName(std::string_view path);
// The folder part of a path up to its last separator, with "/" for every "\".
std::string WebFolderOf(std::string_view path);

class ServerPanel {
 public:
  explicit ServerPanel(ServerControl& server, int initialPort = kDefaultPort);

  const PanelView& View() const { return view_; }
  // Message boxes to show, in order; taking them empties the list.
  std::vector<std::string> TakeMessages();

  bool ServerSwitch() const { return serverSwitch_; }
  int ServerPort() const { return serverPort_; }
  const std::string& CurrentClientHost() const { return currentClientHost_; }
  const std::string& LastClientHost() const { return lastClientHost_; }

  // Buttons. Paths are core text (Windows-1251), handed to the server as file-system text.
  void PressStartStop(bool projectOpen);
  Status PressRestart();  // a failure here is not the panel's to show, and ends the press
  void PressOpen(std::string_view chosenFile, int chosenEntry);
  void PressInsert(std::string_view rememberedPagePath, std::string_view projectFolder,
                   std::string_view nameProject);

  // The server's events, delivered on the panel's thread. Host names and addresses are ASCII or UTF-8.
  void OnListen();
  void OnConnectionAccepted();
  void OnClientNamed(std::string_view hostName, std::string_view address);
  void OnConnectionHandled(bool failed);
  // The results journal at `replaced` was replaced by a file that is no journal (a spreadsheet saved
  // over it); results go to `now` from here on (UTF-8 paths). The teacher must know where to look.
  void OnJournalMoved(std::string_view replaced, std::string_view now);

  // File commands elsewhere in the program.
  void ResetForNewProject();
  void OnProjectOpened();

  // Before the server is switched on or "Обновить" is pressed, the folder served is handed to this check
  // (UTF-8); a non-empty answer (Windows-1251) becomes a message. The program puts the project folder's
  // recovery here, so that pupils are never served what a cut-off save left.
  void SetFolderCheck(std::function<std::string(const std::string& folderUtf8)> check);

  // PageFileName that also shows the result as the page name.
  std::string PageFileNameOf(std::string_view path);

 private:
  void ShowAddress(bool withName);
  void ShowMainDocument();

  ServerControl& server_;
  PanelView view_;
  std::vector<std::string> messages_;
  bool serverSwitch_ = true;
  int serverPort_;
  std::string currentClientHost_ = " ";
  std::string lastClientHost_ = " ";
  int handling_ = 0;  // connections accepted and not yet handled
  std::function<std::string(const std::string&)> folderCheck_;
  std::string servedFolder_;  // UTF-8, as handed to the server
  void CheckServedFolder();
};

}  // namespace kvizor::server
