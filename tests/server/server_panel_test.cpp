#include "server/server_panel.h"

#include <set>

#include <gtest/gtest.h>

#include "document/cp1251.h"

namespace kvizor::server {
namespace {

// Records what the panel sets in public fields, so a test can read the server's side directly and
// can bring about a port conflict without a socket.
class FakeServer : public ServerControl {
 public:
  Status Listen(int port) override {
    ++listenCalls;
    // A repeated Listen succeeds without looking at the port, so port_ keeps the number of the
    // first successful call.
    if (listening) return {};
    // The refusal comes before any state changes: with 80 taken, listening stays false and port_
    // stays 0.
    if (taken.count(port)) return Status::Failure("bind: Address already in use");
    listening = true;
    port_ = port;
    return {};
  }
  void StopListening() override { listening = false; }
  bool Listening() const override { return listening; }
  std::string LocalHostName() const override { return "class-pc"; }
  void SetMainDocument(std::string name) override { mainDocument = std::move(name); }
  std::string MainDocument() const override { return mainDocument; }
  void SetBasePath(std::string prefix) override { basePath = std::move(prefix); }
  void SetServedFolder(std::string f) override { folder = std::move(f); }

  std::set<int> taken;
  bool listening = false;
  int port_ = 0;
  int listenCalls = 0;
  std::string mainDocument = "index.htm";
  // Not empty at the start, so a test can tell that the panel really set an empty prefix.
  std::string basePath = "x";
  std::string folder;
};

TEST(ServerPanel, SwitchingOnAndOff) {
  FakeServer server;
  ServerPanel panel(server);
  // Taken once and read after each press, so View() has to return the panel's own object; a copy
  // would go on showing the starting state.
  const PanelView& v = panel.View();
  EXPECT_EQ(v.startStopCaption, Win("Включить"));
  EXPECT_EQ(v.hostCaption, Win("Адрес сервера:"));
  EXPECT_EQ(v.namePageCaption, Win("Имя страницы: index.htm"));
  EXPECT_FALSE(v.openEnabled || v.insertEnabled || v.restartEnabled || v.clientMemoEnabled || v.hostEnabled ||
               v.namePageEnabled);
  EXPECT_TRUE(v.clientMemoGrey);
  EXPECT_EQ(v.indicator, IndicatorPicture::NONET);

  panel.PressStartStop(/*projectOpen=*/true);
  EXPECT_TRUE(server.listening);
  // The panel was built without a port, so this is its default.
  EXPECT_EQ(server.port_, 80);
  EXPECT_EQ(v.startStopCaption, Win("Выключить"));
  EXPECT_EQ(v.hostCaption, Win("Адрес сервера: class-pc"));  // port 80 is not shown
  EXPECT_TRUE(v.openEnabled && v.insertEnabled && v.restartEnabled && v.clientMemoEnabled && v.hostEnabled &&
              v.namePageEnabled);
  EXPECT_FALSE(v.clientMemoGrey);
  EXPECT_EQ(v.indicator, IndicatorPicture::WRITE);
  // ServerSwitch() is false while the panel is on and true while it is off: it tells that the next
  // press will switch on, not that the server is listening.
  EXPECT_FALSE(panel.ServerSwitch());

  panel.PressStartStop(/*projectOpen=*/false);  // without a project "Вставить" keeps its state
  EXPECT_FALSE(server.listening);
  EXPECT_EQ(v.startStopCaption, Win("Включить"));
  // The text after switching off ends in a space, unlike the starting caption, and the comparison
  // is exact.
  EXPECT_EQ(v.hostCaption, Win("Адрес сервера: "));
  EXPECT_FALSE(v.openEnabled || v.restartEnabled || v.clientMemoEnabled || v.hostEnabled || v.namePageEnabled);
  EXPECT_TRUE(v.insertEnabled);
  EXPECT_TRUE(v.clientMemoGrey);
  EXPECT_EQ(v.indicator, IndicatorPicture::NONET);
  EXPECT_TRUE(panel.ServerSwitch());
}

// A press that meets a taken port only moves the number from 80 to 81 and tells the user;
// listening on 81 takes a second press.
TEST(ServerPanel, PortConflictMovesToTheNextPort) {
  FakeServer server;
  server.taken = {80};
  ServerPanel panel(server);
  panel.PressStartStop(false);
  EXPECT_FALSE(server.listening);
  EXPECT_EQ(panel.TakeMessages(),
            std::vector<std::string>{Win("Извините, Порт №80 уже занят, номер порта будет изменён на  №81.")});
  EXPECT_EQ(panel.View().startStopCaption, Win("Включить"));
  // Caption and buttons look switched off after a conflict; the picture is what differs, READWRITE
  // instead of NONET.
  EXPECT_EQ(panel.View().indicator, IndicatorPicture::READWRITE);
  EXPECT_FALSE(panel.View().openEnabled);
  EXPECT_EQ(panel.ServerPort(), 81);
  EXPECT_TRUE(panel.ServerSwitch());

  panel.PressStartStop(false);
  EXPECT_EQ(server.port_, 81);
  EXPECT_EQ(panel.View().hostCaption, Win("Адрес сервера: class-pc:81"));
  // TakeMessages() hands the messages over and forgets them, so the conflict told above does not
  // come up again.
  EXPECT_TRUE(panel.TakeMessages().empty());
}

TEST(ServerPanel, AReplacedJournalIsToldInTheClientList) {
  FakeServer server;
  ServerPanel panel(server);
  panel.PressStartStop(false);
  // The paths arrive as UTF-8 while the line is expected wholly in Win() form, so the panel has to
  // convert them.
  panel.OnJournalMoved("/home/учитель/Тест/results.csv", "/home/учитель/Тест/results-2.csv");
  EXPECT_EQ(panel.View().clientLines,
            std::vector<std::string>{Win("Файл результатов /home/учитель/Тест/results.csv заменён другим файлом; "
                                         "результаты теперь пишутся в /home/учитель/Тест/results-2.csv")});
}

TEST(ServerPanel, ClientLinesOnePerRunOfOneHost) {
  FakeServer server;
  ServerPanel panel(server);
  panel.PressStartStop(false);
  const struct {
    const char* host;
    const char* address;
  } visits[] = {{"pupil1", "10.0.0.5"}, {"pupil1", "10.0.0.5"}, {"pupil2", "10.0.0.6"},
                {"pupil1", "10.0.0.5"}, {"", "10.0.0.9"}, {"", "10.0.0.9"}};
  for (auto visit : visits) {
    panel.OnConnectionAccepted();
    EXPECT_EQ(panel.View().indicator, IndicatorPicture::READ);
    EXPECT_EQ(panel.View().progressPosition, 1);
    panel.OnClientNamed(visit.host, visit.address);
    EXPECT_EQ(panel.View().hostCaption, Win("Адрес клиента: ") + visit.host);
    // The argument tells whether the connection failed; false brings the picture back to WRITE.
    panel.OnConnectionHandled(false);
    EXPECT_EQ(panel.View().indicator, IndicatorPicture::WRITE);
    EXPECT_EQ(panel.View().progressPosition, 0);
  }
  EXPECT_EQ(panel.View().clientLines,
            (std::vector<std::string>{"pupil1:10.0.0.5", "pupil2:10.0.0.6", "pupil1:10.0.0.5", ":10.0.0.9"}));
  EXPECT_EQ(panel.LastClientHost(), "");

  // "Обновить" empties the list and forgets the last host, so the same host is listed again.
  EXPECT_TRUE(panel.PressRestart().ok());
  EXPECT_TRUE(panel.View().clientLines.empty());
  // A single space means that no client has been seen. An empty string could not, because a client
  // without a name has just been remembered as "".
  EXPECT_EQ(panel.LastClientHost(), " ");
  EXPECT_EQ(panel.View().hostCaption, Win("Адрес сервера: class-pc"));
  panel.OnConnectionAccepted();
  panel.OnClientNamed("pupil1", "10.0.0.5");
  EXPECT_EQ(panel.View().clientLines, std::vector<std::string>{"pupil1:10.0.0.5"});
}

TEST(ServerPanel, IndicatorWhileConnectionsOverlap) {
  FakeServer server;
  ServerPanel panel(server);
  panel.PressStartStop(false);
  panel.OnConnectionAccepted();
  panel.OnConnectionAccepted();
  // The first of two connections ends in failure: the position drops from 2 to 1, and the error
  // shows although the other one is still open.
  panel.OnConnectionHandled(true);
  EXPECT_EQ(panel.View().indicator, IndicatorPicture::ERRORNET);
  EXPECT_TRUE(panel.View().indicatorPanelRed);
  EXPECT_EQ(panel.View().progressPosition, 1);
  // One connection that ends well is enough to clear the red panel and the error picture.
  panel.OnConnectionHandled(false);
  EXPECT_EQ(panel.View().indicator, IndicatorPicture::WRITE);
  EXPECT_FALSE(panel.View().indicatorPanelRed);
  EXPECT_EQ(panel.View().progressPosition, 0);
  // Events still under way when the server is switched off change nothing any more.
  panel.OnConnectionAccepted();
  panel.PressStartStop(false);
  panel.OnConnectionAccepted();
  panel.OnClientNamed("late", "10.0.0.7");
  panel.OnConnectionHandled(false);
  EXPECT_EQ(panel.View().indicator, IndicatorPicture::NONET);
  EXPECT_EQ(panel.View().progressPosition, 0);
  EXPECT_TRUE(panel.View().clientLines.empty());
}

TEST(ServerPanel, RestartThatFailsToListenEndsThePress) {
  FakeServer server;
  ServerPanel panel(server);
  panel.PressStartStop(false);
  panel.OnConnectionAccepted();
  panel.OnClientNamed("pupil1", "10.0.0.5");
  panel.ResetForNewProject();  // stops listening; the panel stays switched on
  // The reset forgot the last host but left the panel on, so events still count and pupil1 becomes
  // the last host again.
  panel.OnConnectionAccepted();
  panel.OnClientNamed("pupil1", "10.0.0.5");
  // FakeServer looks at this set only while not listening; the reset has stopped it, so the
  // refresh gets as far as the conflict.
  server.taken = {80};
  EXPECT_FALSE(panel.PressRestart().ok());
  EXPECT_TRUE(panel.View().clientLines.empty());
  // A failed refresh has already emptied the list, but the last host and the caption stay as they
  // were.
  EXPECT_EQ(panel.LastClientHost(), "pupil1");
  EXPECT_EQ(panel.View().hostCaption, Win("Адрес клиента: pupil1"));
  // Here the failure is returned as a Status, with no message and no move to the next port told.
  EXPECT_TRUE(panel.TakeMessages().empty());
}

TEST(ServerPanel, PageNamesAndFolders) {
  // Only a lower-case ".qtx" turns into ".htm"; ".QTX" stays. The dot in "/srv/a.b/" belongs to
  // the folder, backslashes become slashes, and a folder keeps its last slash.
  const struct {
    const char* path;
    const char* page;
    const char* folder;
  } cases[] = {
      {"C:\\Tests\\Untitled1\\Test2.htm", "Test2.htm", "C:/Tests/Untitled1/"},
      {"C:\\Tests\\Untitled1\\Test2.qtx", "Test2.htm", "C:/Tests/Untitled1/"},
      {"/home/teacher/Tests/Test2.QTX", "Test2.QTX", "/home/teacher/Tests/"},
      {"/srv/a.b/page", "page", "/srv/a.b/"},
      {"", "index.htm", ""},
      {"Test.html", "Test.html", ""},
  };
  for (auto c : cases) {
    EXPECT_EQ(PageFileName(c.path), c.page) << c.path;
    EXPECT_EQ(WebFolderOf(c.path), c.folder) << c.path;
  }
}

TEST(ServerPanel, OpenInsertAndNew) {
  FakeServer server;
  ServerPanel panel(server);
  panel.PressOpen("/srv/tests/Untitled1/Test2.htm", 1);  // the project-file entry changes nothing
  EXPECT_EQ(server.mainDocument, "index.htm");
  panel.PressOpen(Win("/srv/Тесты/Test2.htm"), kOpenDialogPageEntry);
  EXPECT_EQ(server.mainDocument, "Test2.htm");
  EXPECT_EQ(server.folder, "/srv/\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82\xD1\x8B/");  // file-system text is UTF-8
  EXPECT_EQ(panel.View().namePageCaption, Win("Имя страницы: Test2.htm"));

  panel.PressInsert("", "/srv/tests/Untitled1", "Test3");  // no remembered page: the project's own
  EXPECT_EQ(server.mainDocument, "Test3.htm");
  EXPECT_EQ(server.folder, "/srv/tests/Untitled1/");
  // A remembered page wins over the project, for the name and the folder alike.
  panel.PressInsert("/srv/other/Test4.htm", "/srv/tests/Untitled1", "Test3");
  EXPECT_EQ(server.mainDocument, "Test4.htm");
  EXPECT_EQ(server.folder, "/srv/other/");

  panel.PressStartStop(true);
  panel.OnProjectOpened();
  EXPECT_TRUE(panel.View().insertEnabled);
  panel.OnConnectionAccepted();
  panel.OnClientNamed("pupil1", "10.0.0.5");
  panel.ResetForNewProject();
  EXPECT_FALSE(server.listening);
  EXPECT_FALSE(panel.View().insertEnabled);
  EXPECT_TRUE(panel.View().clientLines.empty());
  EXPECT_EQ(server.mainDocument, "index.htm");
  EXPECT_EQ(server.basePath, "");
  EXPECT_EQ(panel.View().namePageCaption, Win("Имя страницы: index.htm"));
  EXPECT_EQ(panel.View().startStopCaption, Win("Выключить"));  // the button keeps its caption
  EXPECT_EQ(panel.LastClientHost(), " ");
}

// The program rolls a cut-off save back in the folder it serves before pupils get its pages.
TEST(ServerPanel, TheServedFolderIsCheckedWhenSwitchedOnAndOnRefresh) {
  FakeServer server;
  ServerPanel panel(server);
  std::vector<std::string> checked;
  panel.SetFolderCheck([&](const std::string& folder) {
    checked.push_back(folder);
    // The folder is added before the size is read, so only the first check answers with a text.
    return checked.size() == 1 ? std::string("rolled back") : std::string();
  });
  panel.PressStartStop(false);  // nothing chosen to serve yet: nothing to check
  EXPECT_TRUE(checked.empty());
  // Switches off again, so that the press after choosing a page is one that switches on.
  panel.PressStartStop(false);
  panel.PressOpen("/srv/tests/Test2.htm", kOpenDialogPageEntry);
  panel.PressStartStop(false);
  EXPECT_EQ(checked, std::vector<std::string>{"/srv/tests/"});
  EXPECT_EQ(panel.TakeMessages(), std::vector<std::string>{"rolled back"});
  EXPECT_TRUE(panel.PressRestart().ok());
  // A refresh checks the same folder again, and its empty answer adds no message.
  EXPECT_EQ(checked.size(), 2u);
  EXPECT_TRUE(panel.TakeMessages().empty());
}

}  // namespace
}  // namespace kvizor::server
