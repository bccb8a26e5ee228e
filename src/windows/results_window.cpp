/*
 * Lists the results the server collects and turns their journal into an HTML report shown in an
 * embedded browser. ShowRows copies new board rows into the list and, when there were some, calls
 * JournalGrew, whose timer leads to Make; opening a journal or choosing a page runs Make at once.
 * Make reads the journal, keeps the finished HTML in html_, writes it to a scratch file and loads
 * that file into the view. SaveAs writes the same html_ to the chosen path, so a report must have
 * been made before it can be saved.
 */
#include "windows/results_window.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "document/file_io.h"
#include "report/class_report.h"
#include "report/report_html.h"
#include "server/results_journal.h"

namespace kvizor::windows {
namespace {

// A class finishing together sends its results within seconds; the report is made once for them.
constexpr int kRefreshDelayMs = 700;

QString U(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace

ReportWindow::ReportWindow(QWidget* mainWindow) : QWidget(mainWindow, Qt::Window) {
  setObjectName(QStringLiteral("ReportWindow"));
  setWindowTitle(QString::fromUtf8("Отчёт о результатах"));
  resize(900, 700);
  later_ = new QTimer(this);
  later_->setSingleShot(true);
  later_->setInterval(kRefreshDelayMs);
  connect(later_, &QTimer::timeout, this, [this] { Make(); });

  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  save_ = new QPushButton(QString::fromUtf8("Сохранить как HTML…"), this);
  save_->setObjectName(QStringLiteral("SaveReport"));
  save_->setAccessibleDescription(QString::fromUtf8("Сохранить отчёт в файл, который открывается в любом браузере и печатается"));
  connect(save_, &QPushButton::clicked, this, [this] { SaveAs(); });
  auto* pagesLabel = new QLabel(QString::fromUtf8("Страница:"), this);
  pages_ = new QComboBox(this);
  pages_->setObjectName(QStringLiteral("ReportPage"));
  pages_->setAccessibleName(QString::fromUtf8("Страница"));
  pages_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  pagesLabel->setBuddy(pages_);
  // The activated signal comes from the user's choice and not from setCurrentIndex, so refilling
  // the list in Make does not start another report.
  connect(pages_, &QComboBox::activated, this, [this](int index) {
    ChoosePage(pages_->itemData(index).toString().toStdString());
  });
  problem_ = new QLabel(this);
  problem_->setObjectName(QStringLiteral("ReportProblem"));
  problem_->setWordWrap(true);
  bar->addWidget(pagesLabel);
  bar->addWidget(pages_);
  bar->addWidget(save_);
  bar->addWidget(problem_, 1);
  layout->addLayout(bar);

}

QWebEngineView* ReportWindow::View() {
  if (view_) return view_;
  // A browser of its own, made when first needed (the engine's start costs the program's start
  // nothing), off the record and without scripts: the report needs none, and the names in it are pupils'.
  auto* profile = new QWebEngineProfile(this);
  view_ = new QWebEngineView(this);
  view_->setObjectName(QStringLiteral("ReportView"));
  view_->setAccessibleName(QString::fromUtf8("Отчёт"));
  auto* page = new QWebEnginePage(profile, view_);
  page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
  page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  view_->setPage(page);
  connect(view_, &QWebEngineView::loadFinished, this, [this](bool) { emit shown(); });
  static_cast<QVBoxLayout*>(layout())->addWidget(view_, 1);
  return view_;
}

// A different journal drops the chosen page and the project lookup, since both belong to the old
// one; the same path keeps them. The report is made again even for the same path, because
// JournalGrew ignores arrivals while the window is hidden.
void ReportWindow::ShowJournal(const std::string& journalPath) {
  if (journalPath != journal_) {
    project_ = report::ProjectBesideJournal(journalPath);
    page_.clear();
  }
  journal_ = journalPath;
  Make();
  show();
  raise();
  activateWindow();
}

// A running timer is left alone rather than restarted, so a steady stream of results cannot put
// the report off. Results at 0, 300 and 600 ms give one report at about 700 ms; one at 800 ms
// starts the next wait.
void ReportWindow::JournalGrew() {
  if (isVisible() && !journal_.empty() && !later_->isActive()) later_->start();
}

// Runs at once on the calling thread. If the journal cannot be reported on, it returns before
// html_, the page list or the view is touched.
void ReportWindow::Make() {
  Result<report::ClassReport> made = report::ReportOnJournalFile(journal_, page_, project_);
  if (!made) {
    problem_->setText(QString::fromUtf8("Извините, отчёт не составлен: ") + U(made.error().Describe()));
    return;
  }
  problem_->clear();
  {
    // The journal's pages, the one reported on first; the list follows the journal as it grows.
    const QSignalBlocker quiet(pages_);
    pages_->clear();
    // With "7A" reported on and "7B" and "7C" as the others, the list reads 7A, 7B, 7C with 7A
    // selected. An unnamed reported page gets no entry, and a single entry leaves nothing to
    // choose, so the list is disabled.
    if (!made.value().page.empty()) pages_->addItem(U(made.value().page), U(made.value().page));
    for (const report::PageCount& p : made.value().otherPages) pages_->addItem(U(p.page), U(p.page));
    pages_->setCurrentIndex(0);
    pages_->setEnabled(pages_->count() > 1);
  }
  // Set before the scratch file is written, so the report can still be saved when showing it
  // fails.
  html_ = report::ReportHtml(made.value(), SplitPath(journal_).second);
  const std::string page = JoinPath(scratch_.path().toStdString(), "report.html");
  if (Status s = WriteFileAtomically(page, html_)) {
    problem_->setText(QString::fromUtf8("Извините, отчёт не показан: ") + U(s->Describe()));
    return;
  }
  View()->load(QUrl::fromLocalFile(U(page)));
}

void ReportWindow::ChoosePage(const std::string& page) {
  page_ = page;
  Make();
}

void ReportWindow::SaveAs() {
  if (html_.empty()) return;
  const std::string suggested = JoinPath(SplitPath(journal_).first, "отчёт.html");
  std::optional<std::string> path;
  if (chooseFile_) {
    path = chooseFile_(suggested);
  } else {
    const QString chosen = QFileDialog::getSaveFileName(this, QString::fromUtf8("Сохранить отчёт"), U(suggested),
                                                        QString::fromUtf8("Страницы HTML (*.html *.htm)"));
    if (!chosen.isEmpty()) path = chosen.toStdString();
  }
  if (!path) return;
  const std::string name = SplitPath(*path).second;
  // Only the file name is searched for a dot, not its folder: "class" becomes "class.html",
  // "class.v2" stays as typed, and a dot in a folder name does not count.
  if (name.find('.') == std::string::npos) *path += ".html";
  // Tested after the extension is added, because this is the path that will be written.
  if (report::WouldReplaceJournal(*path, journal_)) {
    problem_->setText(QString::fromUtf8("Извините, отчёт не сохранён: на его месте журнал результатов."));
    return;
  }
  if (Status s = WriteFileAtomically(*path, html_)) {
    problem_->setText(QString::fromUtf8("Извините, отчёт не сохранён: ") + U(s->Describe()));
    return;
  }
  problem_->setText(QString::fromUtf8("Отчёт сохранён: ") + U(*path));
}

ResultsWindow::ResultsWindow(QWidget* mainWindow) : QWidget(mainWindow, Qt::Tool) {
  setObjectName(QStringLiteral("ResultsWindow"));
  setWindowTitle(QString::fromUtf8("Результаты"));
  resize(560, 320);
  auto* layout = new QVBoxLayout(this);
  list_ = new QTreeWidget(this);
  list_->setObjectName(QStringLiteral("ResultsList"));
  list_->setAccessibleName(QString::fromUtf8("Результаты"));
  list_->setRootIsDecorated(false);
  list_->setHeaderLabels({QString::fromUtf8("Ученик"), QString::fromUtf8("Страница"), QString::fromUtf8("Процент"),
                          QString::fromUtf8("Оценка"), QString::fromUtf8("Получено")});
  list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  layout->addWidget(list_, 1);
  auto* buttons = new QHBoxLayout;
  reportButton_ = new QPushButton(QString::fromUtf8("Отчёт"), this);
  reportButton_->setObjectName(QStringLiteral("ReportButton"));
  reportButton_->setAccessibleDescription(
      QString::fromUtf8("Как справился класс: оценки, самые трудные вопросы и все результаты"));
  buttons->addStretch(1);
  buttons->addWidget(reportButton_);
  layout->addLayout(buttons);
  // A child of the main window, not of this list, so the report stays open when the list is
  // hidden.
  report_ = new ReportWindow(mainWindow);
  connect(reportButton_, &QPushButton::clicked, this, [this] {
    if (!journal_.empty()) report_->ShowJournal(journal_);
  });
}

void ResultsWindow::ShowRows(const server::ResultsBoard& board) {
  const auto& rows = board.Rows();
  // Fewer rows than are listed, or another folder, means a fresh board: with 12 listed and 3 on
  // the board, the list is emptied and all 3 are added.
  if (rows.size() < rowsShown_ || board.Folder() != rowsFolder_) {
    list_->clear();
    rowsShown_ = 0;
    rowsFolder_ = board.Folder();
  }
  journal_ = board.Collecting() ? board.Journal()->Path() : std::string();
  reportButton_->setEnabled(!journal_.empty());
  if (journal_.empty()) return;
  const std::size_t before = rowsShown_;
  // Continues where the last call stopped: with 5 listed and 8 on the board, rows 5 to 7 are
  // added. A call without new rows does not wake the report.
  for (; rowsShown_ < rows.size(); ++rowsShown_) {
    const server::BoardRow& r = rows[rowsShown_];
    auto* item = new QTreeWidgetItem({U(r.pupil), U(r.page), U(r.percent + "%"), U(r.grade),
                                      U(report::LocalTimeText(r.receivedAt))});
    item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    list_->addTopLevelItem(item);
  }
  if (rowsShown_ != before) report_->JournalGrew();
}

void ResultsWindow::ShowInFront() {
  if (!placed_ && parentWidget()) {
    // Over the main window's lower part, where the list covers nothing the teacher works with here.
    const QRect main = parentWidget()->window()->frameGeometry();
    // For a main window of 1000 by 700 at 100,50 and a list 560 by 320, x is 100 + 220 = 320 and y
    // is 50 + 340 = 390, which leaves 40 pixels below. The zero limits keep the list from starting
    // left of or above a smaller main window.
    move(main.x() + std::max(0, (main.width() - width()) / 2), main.y() + std::max(0, main.height() - height() - 40));
    placed_ = true;
  }
  show();
  raise();
  activateWindow();
}

}  // namespace kvizor::windows
