#pragma once
// The results that pupils' browsers send while the server tab collects them: a list (pupil, page,
// percent, grade, time received) in a window in front of the main window, and "Отчёт", the class report
// of the same journal in an embedded browser, saved as an HTML file and made again as results arrive.

#include <functional>
#include <optional>
#include <string>

#include <QTemporaryDir>
#include <QWidget>

#include "report/class_report.h"
#include "server/results_board.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;
class QWebEngineView;

namespace kvizor::windows {

class ReportWindow : public QWidget {
  Q_OBJECT
 public:
  using FileChooser = std::function<std::optional<std::string>(const std::string& suggested)>;
  explicit ReportWindow(QWidget* mainWindow);
  // Asks where to save (a UTF-8 path; nothing when the teacher cancels); the save dialog by default.
  void SetFileChooser(FileChooser choose) { chooseFile_ = std::move(choose); }

  // Shows the report of the journal at `journalPath` (UTF-8) and keeps to it.
  void ShowJournal(const std::string& journalPath);
  // The journal has more results: the report is made again, once for a burst of arrivals.
  void JournalGrew();
  void SaveAs();
  const std::string& Html() const { return html_; }
  // Another page of the journal (UTF-8 name), as the page list chooses it.
  void ChoosePage(const std::string& page);
  QWebEngineView* View();  // made on first use

 signals:
  void shown();  // the view has loaded the newest report

 private:
  void Make();
  std::string journal_;
  std::string page_;  // the page asked for; empty for the page with the most results
  report::ProjectLookup project_;  // kept, so that the project is read again only when it changes
  std::string html_;
  QWebEngineView* view_ = nullptr;
  QPushButton* save_ = nullptr;
  QComboBox* pages_ = nullptr;
  QLabel* problem_ = nullptr;
  QTimer* later_ = nullptr;
  QTemporaryDir scratch_;  // the page the view loads: too large for setHtml with a big class
  FileChooser chooseFile_;
};

class ResultsWindow : public QWidget {
  Q_OBJECT
 public:
  explicit ResultsWindow(QWidget* mainWindow);

  QTreeWidget* List() const { return list_; }
  ReportWindow* Report() const { return report_; }
  // Rows are only ever added while one journal is kept; another journal starts the list over.
  void ShowRows(const server::ResultsBoard& board);
  // Shown in front of the main window, over it the first time, so that it is not lost behind a browser.
  void ShowInFront();

 private:
  QTreeWidget* list_ = nullptr;
  QPushButton* reportButton_ = nullptr;
  ReportWindow* report_ = nullptr;
  std::size_t rowsShown_ = 0;
  std::string rowsFolder_;
  std::string journal_;  // the journal being kept, UTF-8; empty while not collecting
  bool placed_ = false;
};

}  // namespace kvizor::windows
