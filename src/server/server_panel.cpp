#include "server/server_panel.h"

#include <utility>

#include "document/cp1251.h"

namespace kvizor::server {
namespace {

struct Texts {
  std::string on = Win("Включить");
  std::string off = Win("Выключить");
  std::string serverAddress = Win("Адрес сервера:");
  std::string clientAddress = Win("Адрес клиента: ");
  std::string pageName = Win("Имя страницы: ");
  std::string portTaken = Win("Извините, Порт №");
  std::string portChanged = Win(" уже занят, номер порта будет изменён на  №");
  std::string filter = Win("Текст скрипта (*.qtx)|*.qtx|HTML-страница (*.htm,*.html)|*.htm; *.html");
};

const Texts& T() {
  static const Texts texts;
  return texts;
}

// File-system and resolver text (UTF-8) as core text; a character the code page lacks becomes "?".
std::string ToCore(std::string_view utf8) {
  if (auto cp = Utf8ToCp1251(utf8)) return *cp;
  std::string out;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    auto c = DecodeUtf8(utf8, pos);
    auto b = c ? CodePointToCp1251(*c) : std::nullopt;
    out.push_back(b ? static_cast<char>(*b) : '?');
  }
  return out;
}

std::size_t LastSeparator(std::string_view path) { return path.find_last_of("\\/"); }

}  // namespace

std::string OpenDialogFilter() { return T().filter; }

std::string PageFileName(std::string_view path) {
  if (path.empty()) return "index.htm";
  const std::size_t sep = LastSeparator(path);
  std::string_view name = sep == std::string_view::npos ? path : path.substr(sep + 1);
  const std::size_t dot = name.rfind('.');
  std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
  std::string ext(dot == std::string_view::npos ? std::string_view() : name.substr(dot));
  if (ext == ".qtx") ext = ".htm";
  return std::string(stem) + ext;
}

std::string WebFolderOf(std::string_view path) {
  const std::size_t sep = LastSeparator(path);
  if (sep == std::string_view::npos) return {};
  std::string folder(path.substr(0, sep + 1));
  for (char& c : folder) {
    if (c == '\\') c = '/';
  }
  return folder;
}

ServerPanel::ServerPanel(ServerControl& server, int initialPort) : server_(server), serverPort_(initialPort) {
  view_.startStopCaption = T().on;
  view_.hostCaption = T().serverAddress;
  view_.namePageCaption = T().pageName + "index.htm";
}

std::vector<std::string> ServerPanel::TakeMessages() { return std::exchange(messages_, {}); }

void ServerPanel::ShowAddress(bool withName) {
  view_.hostCaption = T().serverAddress + " ";
  if (withName) {
    view_.hostCaption += ToCore(server_.LocalHostName());
    if (serverPort_ != kDefaultPort) view_.hostCaption += ":" + std::to_string(serverPort_);
  }
}

void ServerPanel::ShowMainDocument() { view_.namePageCaption = T().pageName + ToCore(server_.MainDocument()); }

void ServerPanel::PressStartStop(bool projectOpen) {
  const bool switchingOn = serverSwitch_;
  if (switchingOn) {
    CheckServedFolder();
    if (Status s = server_.Listen(serverPort_); !s.ok()) {
      // Whatever the cause, the next press tries the next port; the panel keeps its state.
      view_.indicator = IndicatorPicture::ERRORNET;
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
    handling_ = 0;
  }
  serverSwitch_ = !serverSwitch_;
  ShowMainDocument();
  view_.namePageEnabled = !view_.namePageEnabled;
  view_.hostEnabled = !view_.hostEnabled;
  ShowAddress(switchingOn);
  view_.openEnabled = !view_.openEnabled;
  view_.restartEnabled = !view_.restartEnabled;
  view_.clientMemoEnabled = !view_.clientMemoEnabled;
  if (projectOpen) view_.insertEnabled = !view_.insertEnabled;
  currentClientHost_ = lastClientHost_ = " ";
}

void ServerPanel::SetFolderCheck(std::function<std::string(const std::string&)> check) {
  folderCheck_ = std::move(check);
}

void ServerPanel::CheckServedFolder() {
  if (!folderCheck_ || servedFolder_.empty()) return;
  std::string message = folderCheck_(servedFolder_);
  if (!message.empty()) messages_.push_back(std::move(message));
}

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
  server_.SetMainDocument(Cp1251ToUtf8(PageFileNameOf(chosenFile)));
  servedFolder_ = Cp1251ToUtf8(WebFolderOf(chosenFile));
  server_.SetServedFolder(servedFolder_);
  ShowMainDocument();
}

void ServerPanel::PressInsert(std::string_view rememberedPagePath, std::string_view projectFolder,
                              std::string_view nameProject) {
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
  view_.progressPosition = 1;
  view_.indicator = IndicatorPicture::READ;
}

void ServerPanel::OnClientNamed(std::string_view hostName, std::string_view address) {
  if (serverSwitch_) return;  // named after the server was switched off: nothing to show any more
  const std::string host = ToCore(hostName);
  view_.hostCaption = T().clientAddress + host;
  currentClientHost_ = host;
  // A run of connections from one host adds one line.
  if (currentClientHost_ != lastClientHost_) view_.clientLines.push_back(host + ":" + ToCore(address));
  lastClientHost_ = currentClientHost_;
}

void ServerPanel::OnConnectionHandled(bool failed) {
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
  server_.SetMainDocument("index.htm");
  server_.SetBasePath("");
  view_.namePageCaption = T().pageName + "index.htm";
}

void ServerPanel::OnProjectOpened() { view_.insertEnabled = view_.openEnabled; }

}  // namespace kvizor::server
