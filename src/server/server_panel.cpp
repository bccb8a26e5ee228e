/*
 * Keeps the state of the server tab: button presses and server events change one view structure,
 * which the window then draws. Presses drive the server through ServerControl, while events only
 * alter the view, the client list and a count of open connections. Text inside is Windows-1251, so
 * names are converted to UTF-8 on the way to the server and back on the way to the view.
 * serverSwitch_ tells what the next press does: true means it will switch the server on, so event
 * handlers read true as "off". Choosing a page stores its folder, which the folder check needs
 * before a later start or restart.
 */
#include "server/server_panel.h"

#include <utility>

#include "document/cp1251.h"
#include "document/file_io.h"
#include "document/file_names.h"

namespace kvizor::server {
namespace {

struct Texts {
  std::string on = Win("Включить");
  std::string off = Win("Выключить");
  std::string serverAddress = Win("Адрес сервера:");
  std::string clientAddress = Win("Адрес клиента: ");
  std::string journalReplaced = Win("Файл результатов ");
  std::string journalNowIn = Win(" заменён другим файлом; результаты теперь пишутся в ");
  std::string pageName = Win("Имя страницы: ");
  std::string portTaken = Win("Извините, Порт №");
  std::string portChanged = Win(" уже занят, номер порта будет изменён на  №");
};

const Texts& T() {
  // Built on the first call and shared from then on, so the conversions run once.
  static const Texts texts;
  return texts;
}

}  // namespace

std::string PageFileName(std::string_view path) {
  if (path.empty()) return kIndexPageName;
  const std::string name = SplitPath(std::string(path)).second;
  // Only the last dot counts, so "a.b.qtx" becomes "a.b.htm"; a name without a dot stays whole.
  // The comparison is exact, so ".QTX" is kept.
  const std::size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
  if (ext == ".qtx") ext = ".htm";
  return std::string(stem) + ext;
}

std::string WebFolderOf(std::string_view path) {
  // Everything before the file name, the last separator included.
  std::string folder(path.substr(0, path.size() - SplitPath(std::string(path)).second.size()));
  // Byte by byte is enough: Windows-1251 has one byte per character, so a backslash byte is never
  // part of a letter.
  for (char& c : folder) {
    if (c == '\\') c = '/';
  }
  return folder;
}

ServerPanel::ServerPanel(ServerControl& server, int initialPort) : server_(server), serverPort_(initialPort) {
  view_.startStopCaption = T().on;
  view_.hostCaption = T().serverAddress;
  view_.namePageCaption = T().pageName + kIndexPageName;
}

// The exchange leaves an empty list behind, so a message is handed out once.
std::vector<std::string> ServerPanel::TakeMessages() { return std::exchange(messages_, {}); }

// The port is added only when it differs from the default one, as a browser address would need it.
// Without the name just the caption remains.
void ServerPanel::ShowAddress(bool withName) {
  view_.hostCaption = T().serverAddress + " ";
  if (withName) {
    view_.hostCaption += Utf8ToCp1251Lossy(server_.LocalHostName());
    if (serverPort_ != kDefaultPort) view_.hostCaption += ":" + std::to_string(serverPort_);
  }
}

void ServerPanel::ShowMainDocument() {
  view_.namePageCaption = T().pageName + Utf8ToCp1251Lossy(server_.MainDocument());
}

void ServerPanel::PressStartStop(bool projectOpen) {
  // Remembered because serverSwitch_ is flipped below, before ShowAddress needs the direction of
  // this press.
  const bool switchingOn = serverSwitch_;
  if (switchingOn) {
    CheckServedFolder();
    if (Status s = server_.Listen(serverPort_); !s.ok()) {
      // Whatever the cause, the next press tries the next port; the panel keeps its state.
      view_.indicator = IndicatorPicture::ERRORNET;
      // Built before the increment: with port 8080 the text names 8080 and 8081, and only then
      // does serverPort_ become 8081. Returning here leaves serverSwitch_ true, so the next press
      // is again an attempt to switch on.
      messages_.push_back(T().portTaken + std::to_string(serverPort_) + T().portChanged +
                          std::to_string(serverPort_ + 1) + ".");
      ++serverPort_;
      view_.indicator = IndicatorPicture::READWRITE;
      return;
    }
    view_.startStopCaption = T().off;
    view_.clientMemoGrey = false;
    view_.indicator = IndicatorPicture::WRITE;
  } else {
    server_.StopListening();
    view_.startStopCaption = T().on;
    view_.clientMemoGrey = true;
    view_.indicator = IndicatorPicture::NONET;
    view_.indicatorPanelRed = false;
    view_.progressPosition = 0;
    // Connections still open are forgotten here; their late events must not count against the next
    // run.
    handling_ = 0;
  }
  serverSwitch_ = !serverSwitch_;
  ShowMainDocument();
  // These flags are flipped, not set, so they stay right only while they change together with
  // serverSwitch_. An early return must therefore come before the first flip.
  view_.namePageEnabled = !view_.namePageEnabled;
  view_.hostEnabled = !view_.hostEnabled;
  ShowAddress(switchingOn);
  view_.openEnabled = !view_.openEnabled;
  view_.restartEnabled = !view_.restartEnabled;
  view_.clientMemoEnabled = !view_.clientMemoEnabled;
  if (projectOpen) view_.insertEnabled = !view_.insertEnabled;
  // A single space stands for "no client yet", so the first host named afterwards differs from it
  // and gets its line.
  currentClientHost_ = lastClientHost_ = " ";
}

void ServerPanel::SetFolderCheck(std::function<std::string(const std::string&)> check) {
  folderCheck_ = std::move(check);
}

// Does nothing until a page has been chosen, as servedFolder_ is empty before that. A message from
// the check does not stop the start.
void ServerPanel::CheckServedFolder() {
  if (!folderCheck_ || servedFolder_.empty()) return;
  std::string message = folderCheck_(servedFolder_);
  if (!message.empty()) messages_.push_back(std::move(message));
}

// Leaves serverSwitch_ and the button states alone. The client list is cleared and the folder
// checked even when listening then fails.
Status ServerPanel::PressRestart() {
  view_.clientLines.clear();
  CheckServedFolder();
  Status s = server_.Listen(serverPort_);
  // The failure goes to whoever pressed, unhandled: the rest of the press does not happen.
  if (!s.ok()) return s;
  currentClientHost_ = lastClientHost_ = " ";
  ShowAddress(true);
  return s;
}

std::string ServerPanel::PageFileNameOf(std::string_view path) {
  std::string name = PageFileName(path);
  view_.namePageCaption = T().pageName + name;
  return name;
}

void ServerPanel::PressOpen(std::string_view chosenFile, int chosenEntry) {
  if (chosenEntry != kOpenDialogPageEntry) return;
  // The server gets the bare file name here and the folder separately below.
  server_.SetMainDocument(Cp1251ToUtf8(PageFileNameOf(chosenFile)));
  servedFolder_ = Cp1251ToUtf8(WebFolderOf(chosenFile));
  server_.SetServedFolder(servedFolder_);
  ShowMainDocument();
}

void ServerPanel::PressInsert(std::string_view rememberedPagePath, std::string_view projectFolder,
                              std::string_view nameProject) {
  // A remembered path wins; otherwise the page is taken to be named after the project, in the
  // project's folder.
  const std::string page = !rememberedPagePath.empty()
                               ? std::string(rememberedPagePath)
                               : std::string(projectFolder) + "/" + std::string(nameProject) + ".htm";
  server_.SetMainDocument(Cp1251ToUtf8(PageFileNameOf(page)));
  ShowMainDocument();
  servedFolder_ = Cp1251ToUtf8(WebFolderOf(page));
  server_.SetServedFolder(servedFolder_);
}

void ServerPanel::OnListen() { view_.indicator = IndicatorPicture::WRITE; }

void ServerPanel::OnConnectionAccepted() {
  // Accepted before the switch-off and delivered after it: no handled event would set it back.
  if (serverSwitch_) return;
  ++handling_;
  // The bar's range is 0..1, so it shows that something is in progress, not how many connections
  // there are.
  view_.progressPosition = 1;
  view_.indicator = IndicatorPicture::READ;
}

void ServerPanel::OnClientNamed(std::string_view hostName, std::string_view address) {
  if (serverSwitch_) return;  // named after the server was switched off: nothing to show any more
  const std::string host = Utf8ToCp1251Lossy(hostName);
  view_.hostCaption = T().clientAddress + host;
  currentClientHost_ = host;
  // A run of connections from one host adds one line.
  if (currentClientHost_ != lastClientHost_) view_.clientLines.push_back(host + ":" + Utf8ToCp1251Lossy(address));
  lastClientHost_ = currentClientHost_;
}

// Shown whether the server is on or off, unlike the connection events, since results may have
// moved either way.
void ServerPanel::OnJournalMoved(std::string_view replaced, std::string_view now) {
  view_.clientLines.push_back(T().journalReplaced + Utf8ToCp1251Lossy(replaced) + T().journalNowIn +
                              Utf8ToCp1251Lossy(now));
}

void ServerPanel::OnConnectionHandled(bool failed) {
  // Counted down before the switch is looked at. The guard keeps the count from going below zero
  // when a connection ends after the switch-off has reset it.
  if (handling_ > 0) --handling_;
  if (serverSwitch_) return;
  if (failed) {
    view_.indicator = IndicatorPicture::ERRORNET;
    view_.indicatorPanelRed = true;
  }
  // Connections are handled side by side: the panel is back at rest when the last one ends.
  if (handling_ == 0) {
    view_.progressPosition = 0;
    view_.indicator = IndicatorPicture::WRITE;
    view_.indicatorPanelRed = false;
  }
}

void ServerPanel::ResetForNewProject() {
  view_.insertEnabled = false;
  view_.clientLines.clear();
  server_.StopListening();
  currentClientHost_ = lastClientHost_ = " ";
  // Passed without conversion: the name is plain ASCII, the same in both encodings.
  server_.SetMainDocument(kIndexPageName);
  server_.SetBasePath("");
  view_.namePageCaption = T().pageName + kIndexPageName;
}

// The open button is enabled while the server is on, so copying its state puts the insert button
// in step with the flips in PressStartStop.
void ServerPanel::OnProjectOpened() { view_.insertEnabled = view_.openEnabled; }

}  // namespace kvizor::server
