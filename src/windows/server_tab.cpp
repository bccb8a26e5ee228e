/*
 * Runs the web server from a tab: its buttons drive a ServerPanel, and the panel's view is copied
 * into the controls by Render. Server and naming callbacks do not touch the controls; they queue
 * calls to this object's thread, which update panel_ or results_ and then render. Button presses
 * go through Press, which also brings result collecting into line with the served folder and
 * delivers the panel's messages. FollowCollecting ties the check box, the results board and the
 * server's journal together, and has to run after whatever may change the served folder.
 */
#include "windows/server_tab.h"

#include <QCheckBox>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>

#include "browser/layer.h"
#include "document/save_journal.h"
#include "browser/results_layer.h"
#include "browser/served_layers.h"
#include "server/host_names.h"
#include "server/web_server.h"
#include "windows/pupil_address_window.h"
#include "windows/qt_text.h"
#include "windows/results_window.h"

namespace kvizor::windows {
namespace {

// The five indicator pictures, 29 by 29: a plug for "not connected", arrows for reading and writing.
QPixmap IndicatorPixmap(server::IndicatorPicture picture) {
  QPixmap pixmap(29, 29);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  auto arrow = [&p](QPointF from, QPointF to, QColor colour) {
    p.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
    // A third of the shaft sets the size of the head. From 14.5,9 to 14.5,1.5, d is 0,-2.5 and n
    // is 2.5,0, so the tip lies at 14.5,1 and the base runs from 12.5,4 to 16.5,4. The lambda
    // leaves the painter without a pen, so later drawing must set its own.
    const QPointF d = (to - from) / 3.0;
    const QPointF n(-d.y(), d.x());
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF{to + d * 0.2, to - d + n * 0.8, to - d - n * 0.8});
  };
  // A small screen in every picture: the server's machine.
  p.setPen(QPen(QColor(60, 60, 60), 1));
  p.setBrush(QColor(220, 225, 235));
  p.drawRoundedRect(QRectF(7.5, 9.5, 14, 10), 1.5, 1.5);
  switch (picture) {
    case server::IndicatorPicture::NONET:
      p.setPen(QPen(QColor(150, 150, 150), 2));
      p.drawLine(QPointF(3, 25), QPointF(26, 2));
      break;
    case server::IndicatorPicture::WRITE:
      arrow({14.5, 9}, {14.5, 1.5}, QColor(0, 140, 0));
      break;
    case server::IndicatorPicture::READ:
      arrow({14.5, 27.5}, {14.5, 20}, QColor(0, 70, 200));
      break;
    case server::IndicatorPicture::READWRITE:
      arrow({14.5, 9}, {14.5, 1.5}, QColor(220, 130, 0));
      arrow({14.5, 27.5}, {14.5, 20}, QColor(220, 130, 0));
      break;
    case server::IndicatorPicture::ERRORNET:
      p.setPen(QPen(QColor(210, 0, 0), 3, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(6, 6), QPointF(23, 23));
      p.drawLine(QPointF(23, 6), QPointF(6, 23));
      break;
  }
  return pixmap;
}

// The name becomes the picture's object name and the indicator's accessible description. The last
// return covers a value outside the five listed.
const char* IndicatorName(server::IndicatorPicture picture) {
  switch (picture) {
    case server::IndicatorPicture::READ: return "READ";
    case server::IndicatorPicture::WRITE: return "WRITE";
    case server::IndicatorPicture::READWRITE: return "READWRITE";
    case server::IndicatorPicture::ERRORNET: return "ERRORNET";
    case server::IndicatorPicture::NONET: return "NONET";
  }
  return "NONET";
}

QPushButton* Button(QWidget* page, const char* name, const char* caption, QRect place) {
  auto* b = new QPushButton(QString::fromUtf8(caption), page);
  b->setObjectName(QString::fromLatin1(name));
  b->setGeometry(place);
  return b;
}

}  // namespace

// Builds the server, panel and callbacks first and the controls after them. Render comes last
// because it writes to the controls and to the results window, which must exist by then. The
// queued callbacks wait for the event loop.
ServerTab::ServerTab(QWidget* page, QWidget* strip, int port, const std::string& listenAddress, Hooks hooks)
    : QWidget(page), hooks_(std::move(hooks)) {
  listenAddress_ = listenAddress;
  setObjectName(QStringLiteral("ServerTab"));
  webServer_ = std::make_unique<server::TWebServer>();
  webServer_->SetListenAddress(listenAddress);
  // Pupils on today's browsers get the stand-in layer the pages were written for, as a short reference
  // to the layer's file (wired as kvizor-cli serve wires it).
  webServer_->SetPageLayer(browser::ServedPageLayer());
  panel_ = std::make_unique<server::ServerPanel>(*webServer_, port);
  // A project folder that a save cut off is rolled back before its pages go to the class.
  panel_->SetFolderCheck([](const std::string& folder) { return RecoverInterruptedSave(folder); });

  // Every event of the server's threads becomes a queued call on this thread; a call that arrives after
  // the tab is gone is dropped by Qt with its context object.
  names_ = std::make_unique<server::ClientNames>(
      [this, known = knownNames_](std::uint64_t, const std::string& name, const std::string& address) {
        // Stored before the queued call, so the name can be looked up without waiting for this
        // tab's thread. FollowCollecting gives the same store to the results collection.
        known->Remember(address, name);
        QMetaObject::invokeMethod(
            this, [this, name, address] {
              panel_->OnClientNamed(name, address);
              Render();
            },
            Qt::QueuedConnection);
      });
  webServer_->SetEvents(server::ServerEvents{
      [this] {
        QMetaObject::invokeMethod(
            this, [this] {
              panel_->OnListen();
              Render();
            },
            Qt::QueuedConnection);
      },
      [this](const server::AcceptedClient& client) {
        QMetaObject::invokeMethod(
            this, [this] {
              panel_->OnConnectionAccepted();
              Render();
              if (hooks_.progress) hooks_.progress(panel_->View().progressPosition, 1);
            },
            Qt::QueuedConnection);
        // Queued for naming after the accept call is posted, so the panel counts the connection
        // before it hears the client's name.
        names_->Enqueue(client.sequence, client.address);
      },
      [this](std::uint64_t, server::ReplyOutcome outcome) {
        const bool failed = outcome == server::ReplyOutcome::kFailed;
        QMetaObject::invokeMethod(
            this, [this, failed] {
              panel_->OnConnectionHandled(failed);
              Render();
              if (hooks_.progress) hooks_.progress(panel_->View().progressPosition, 1);
            },
            Qt::QueuedConnection);
      },
      [this](const server::ReceivedResult& result) {
        QMetaObject::invokeMethod(
            this, [this, result] {
              // Only a result of the journal the board keeps now: one taken just before a switch
              // to another folder is in the old folder's journal.
              if (results_.Collecting()) results_.Add(result);
              Render();
            },
            Qt::QueuedConnection);
      }});

  // The controls below are children of the page, not of this widget; being created later, they are
  // stacked above it.
  setGeometry(0, 0, page->width(), page->height());
  host_ = new QLabel(page);
  host_->setObjectName(QStringLiteral("Host"));
  QFont bold = host_->font();
  bold.setBold(true);
  host_->setFont(bold);
  host_->setGeometry(8, 4, 330, 17);
  namePage_ = new QLabel(page);
  namePage_->setObjectName(QStringLiteral("NamePage"));
  namePage_->setGeometry(8, 22, 330, 17);

  auto* memoPanel = new QFrame(page);
  memoPanel->setFrameShape(QFrame::StyledPanel);
  memoPanel->setGeometry(8, 41, 330, 58);
  clientMemo_ = new QPlainTextEdit(memoPanel);
  clientMemo_->setObjectName(QStringLiteral("ClientMemo"));
  clientMemo_->setAccessibleName(QString::fromUtf8("Подключения учеников"));
  clientMemo_->setReadOnly(true);
  clientMemo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  clientMemo_->setGeometry(1, 1, 328, 56);

  open_ = Button(page, "OpenFileServBtn", "Открыть", QRect(346, 4, 78, 25));
  insert_ = Button(page, "InsFileServBtn", "Вставить", QRect(428, 4, 78, 25));
  restart_ = Button(page, "ReStartServBtn", "Обновить", QRect(346, 36, 78, 25));
  startStop_ = Button(page, "StartStopServBtn", "Включить", QRect(428, 36, 78, 25));
  collect_ = new QCheckBox(QString::fromUtf8("Собирать результаты"), page);
  collect_->setObjectName(QStringLiteral("CollectResults"));
  collect_->setGeometry(346, 60, 170, 22);
  connect(collect_, &QCheckBox::toggled, this, [this] { FollowCollecting(); });
  address_ = new QPushButton(QString::fromUtf8("Адрес для учеников"), page);
  address_->setObjectName(QStringLiteral("PupilAddressBtn"));
  address_->setAccessibleDescription(QString::fromUtf8("Адрес страницы крупно и QR-код для телефонов: показать на проекторе"));
  address_->setGeometry(346, 83, 170, 22);
  // Windows of the main window: in front of it, and closed with it.
  resultsWindow_ = new ResultsWindow(page->window());
  // The state is gathered anew at each call, so the window follows the current port and page
  // instead of those at start-up.
  addressWindow_ = new PupilAddressWindow(page->window(), [this] {
    authoring::PupilAddressState state;
    state.listening = webServer_->Listening();
    state.port = webServer_->BoundPort();
    state.page = webServer_->MainDocument();
    state.addresses = authoring::PupilAddresses(authoring::MachineIPv4Addresses(), listenAddress_);
    return state;
  });
  connect(address_, &QPushButton::clicked, this, [this] { addressWindow_->ShowInFront(); });

  // Belongs to the strip rather than the page, so it does not disappear with the tab;
  // SetIndicatorVisible controls it.
  indicator_ = new QFrame(strip);
  static_cast<QFrame*>(indicator_)->setFrameShape(QFrame::Panel);
  static_cast<QFrame*>(indicator_)->setFrameShadow(QFrame::Sunken);
  indicator_->setObjectName(QStringLiteral("PanelIndikWeb"));
  indicator_->setAccessibleName(QString::fromUtf8("Состояние сервера"));
  indicator_->setAutoFillBackground(true);
  indicator_->setGeometry(585, 84, 35, 35);
  picture_ = new QLabel(indicator_);
  picture_->setGeometry(3, 3, 29, 29);
  indicator_->hide();

  connect(startStop_, &QPushButton::clicked, this, [this] {
    const bool wasListening = webServer_->Listening();
    // Without a projectOpen hook the panel is told that no project is open.
    Press([this] { panel_->PressStartStop(hooks_.projectOpen && hooks_.projectOpen()); });
    // Switched on: the pupils need the address now, so it is offered at once.
    if (!wasListening && webServer_->Listening()) addressWindow_->ShowInFront();
  });
  connect(restart_, &QPushButton::clicked, this, [this] {
    Press([this] {
      if (server::Status s = panel_->PressRestart(); !s.ok()) {
        if (hooks_.message) hooks_.message(Win("Извините, сервер не включился: ") + Utf8ToCp1251Lossy(s.error().Describe()));
      }
    });
  });
  connect(open_, &QPushButton::clicked, this, [this] {
    if (!hooks_.chooseOpenPage) return;
    auto page = hooks_.chooseOpenPage();
    if (!page) return;
    // A file name must convert exactly or it would point to another file, so a failure ends here
    // before the panel is touched. Error texts use the lossy conversion instead, since a replaced
    // character does little harm there.
    auto core = Utf8ToCp1251(*page);
    if (!core) {
      if (hooks_.message) hooks_.message(Win("Извините, имя файла содержит знаки, которых нет в кодировке Windows-1251."));
      return;
    }
    Press([this, core] { panel_->PressOpen(*core, server::kOpenDialogPageEntry); });
  });
  connect(insert_, &QPushButton::clicked, this, [this] {
    std::string remembered, folder, name;
    if (hooks_.insertSource) hooks_.insertSource(remembered, folder, name);
    // A path that does not convert to Windows-1251 is passed on as an empty string. Capturing by
    // reference is fine here because Press calls the function before it returns.
    auto coreRemembered = Utf8ToCp1251(remembered);
    auto coreFolder = Utf8ToCp1251(folder);
    Press([&] { panel_->PressInsert(coreRemembered.value_or(""), coreFolder.value_or(""), name); });
  });
  Render();
}

ServerTab::~ServerTab() {
  // The server's accept callback uses names_, so the server has to be stopped and destroyed before
  // names_ is.
  Stop();
  // The naming thread may still post; the web server goes first so nothing new is accepted.
  webServer_.reset();
  names_.reset();
}

// The order matters: the press may change the served folder, so collecting follows it before
// anything is drawn. The new state is rendered before the message hook runs, and once more
// afterwards to show what changed meanwhile. Messages stay in the panel when there is no hook to
// take them.
void ServerTab::Press(std::function<void()> press) {
  press();
  FollowCollecting();
  Render();
  if (addressWindow_->isVisible()) addressWindow_->Update();
  if (hooks_.message)
    for (const std::string& m : panel_->TakeMessages()) hooks_.message(m);
  Render();
}

// Can be called at any time: it stops collecting when the box is off, does nothing when the folder
// is already being collected, and otherwise starts on the served folder. If that start fails, the
// box is switched off again.
void ServerTab::FollowCollecting() {
  if (!collect_->isChecked()) {
    if (results_.Collecting()) {
      // The server lets go of the journal before the board stops keeping it.
      webServer_->SetResultsJournal(std::nullopt);
      results_.Stop();
    }
    resultsWindow_->hide();
    Render();
    return;
  }
  const std::string folder = webServer_->ServedFolder();
  // Without this return, each button press would start collecting over and bring the results
  // window to the front.
  if (results_.Collecting() && results_.Folder() == folder) return;
  if (server::Status s = results_.Start(folder); !s.ok()) {
    // After a failed move from one folder to another the server may still hold the first folder's
    // journal, so it is detached here too.
    webServer_->SetResultsJournal(std::nullopt);
    results_.Stop();
    // Unblocked, the change would emit toggled and enter FollowCollecting again from inside
    // itself.
    const QSignalBlocker quiet(collect_);
    collect_->setChecked(false);
    if (hooks_.message) hooks_.message(Win("Извините, результаты собрать нельзя: ") + Utf8ToCp1251Lossy(s.error().Describe()));
    Render();
    return;
  }
  // Set before the server receives the journal, so a move during the first result is reported as
  // well.
  results_.Journal()->SetNotice([this](const std::string& replaced, const std::string& now) {
    QMetaObject::invokeMethod(
        this, [this, replaced, now] {
          panel_->OnJournalMoved(replaced, now);
          Render();
        },
        Qt::QueuedConnection);
  });
  server::ResultsCollection collection = browser::ServedResultsScript();
  collection.journal = results_.Journal();
  // Captures the name store and not this tab, so the server can look names up without reaching
  // into the window.
  collection.hostName = [known = knownNames_](const std::string& address) { return known->Of(address); };
  webServer_->SetResultsJournal(std::move(collection));
  Render();
  // Shown when collecting starts; the teacher may close it, and switching on again brings it back.
  resultsWindow_->ShowInFront();
}

QTreeWidget* ServerTab::ResultsList() const { return resultsWindow_->List(); }

void ServerTab::SetIndicatorVisible(bool visible) { indicator_->setVisible(visible); }

void ServerTab::ResetForNewProject() {
  // The panel goes first, so that FollowCollecting compares the board's folder with the one served
  // after the reset.
  panel_->ResetForNewProject();
  FollowCollecting();
  Render();
}

void ServerTab::OnProjectOpened() {
  panel_->OnProjectOpened();
  FollowCollecting();
  Render();
}

void ServerTab::Stop() {
  if (webServer_) webServer_->StopListening();
}

// Copies the panel's view to the controls and changes nothing in the panel, so extra calls are
// harmless. It must run on the thread that owns the widgets.
void ServerTab::Render() {
  resultsWindow_->ShowRows(results_);
  const server::PanelView& v = panel_->View();
  startStop_->setText(Q(v.startStopCaption));
  startStop_->setEnabled(v.startStopEnabled);
  host_->setText(Q(v.hostCaption));
  host_->setEnabled(v.hostEnabled);
  namePage_->setText(Q(v.namePageCaption));
  namePage_->setEnabled(v.namePageEnabled);
  if (v.clientLines.size() < linesShown_) {
    clientMemo_->clear();
    linesShown_ = 0;
  }
  for (; linesShown_ < v.clientLines.size(); ++linesShown_) clientMemo_->appendPlainText(Q(v.clientLines[linesShown_]));
  clientMemo_->setEnabled(v.clientMemoEnabled);
  QPalette memo = clientMemo_->palette();
  // Both colours come from this tab's palette, not the memo's own, which may still hold the grey
  // of the last call; that is how the normal background returns.
  memo.setColor(QPalette::Base, v.clientMemoGrey ? palette().color(QPalette::Button) : palette().color(QPalette::Base));
  clientMemo_->setPalette(memo);
  open_->setEnabled(v.openEnabled);
  insert_->setEnabled(v.insertEnabled);
  restart_->setEnabled(v.restartEnabled);
  // Every request of every pupil renders the tab twice; the picture is drawn only when it changes.
  if (shownIndicator_ != v.indicator) {
    shownIndicator_ = v.indicator;
    picture_->setPixmap(IndicatorPixmap(v.indicator));
    picture_->setObjectName(QString::fromLatin1(IndicatorName(v.indicator)));
    indicator_->setAccessibleDescription(QString::fromLatin1(IndicatorName(v.indicator)));
  }
  QPalette panel = indicator_->palette();
  // The normal colour is likewise taken from the tab, so the red goes away once the panel no
  // longer asks for it.
  panel.setColor(QPalette::Window, v.indicatorPanelRed ? QColor(Qt::red) : palette().color(QPalette::Button));
  indicator_->setPalette(panel);
}

}  // namespace kvizor::windows
