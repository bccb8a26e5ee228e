#include "windows/script_window.h"

#include <QPlainTextEdit>
#include <QShowEvent>
#include <QStackedWidget>
#include <QStatusBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "browser/layer.h"
#include "windows/qt_text.h"
#include "windows/secondary_windows.h"

namespace kvizor::windows {
namespace {

QPlainTextEdit* Memo(QWidget* parent, const char* name, const char* spoken, bool courier) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setObjectName(QString::fromLatin1(name));
  memo->setAccessibleName(QString::fromUtf8(spoken));
  memo->setReadOnly(true);
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  if (courier) {
    // fontconfig puts its own monospaced face in for a machine without Courier New.
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::TypeWriter);
    f.setPixelSize(11);
    memo->setFont(f);
  }
  return memo;
}

QString Lines(const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines) {
    joined += line;
    joined += '\n';
  }
  if (!joined.empty()) joined.pop_back();
  return Q(joined);
}

}  // namespace

TForm5::TForm5(QWidget* parent, const ScriptTexts& texts) : QWidget(parent), texts_(texts) {
  // The main window tells its windows apart by their captions.
  setObjectName(QStringLiteral("Скрипт"));
  setWindowTitle(QStringLiteral("Скрипт"));
  // Docked under the strip it is no window of its own, so a reader takes its name from here.
  setAccessibleName(windowTitle());
  resize(640, 301);

  stack_ = new QStackedWidget(this);
  stack_->setObjectName(QStringLiteral("ClientArea"));
  // Each text view is heard by the view button that brings it to the front.
  memo1_ = Memo(stack_, "Memo1", "скрипт для страницы", true);
  memo3_ = Memo(stack_, "Memo3", "код для сохранения", false);
  memo2_ = Memo(stack_, "Memo2", "сводные данные", true);
  stack_->addWidget(memo1_);
  stack_->addWidget(memo3_);
  stack_->addWidget(memo2_);
  statusBar_ = new QStatusBar(this);
  statusBar_->setObjectName(QStringLiteral("StatusBar1"));
  statusBar_->setSizeGripEnabled(false);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(stack_, 1);
  layout->addWidget(statusBar_);

  ScriptTextsChanged();
  ShowText(authoring::ScriptText::PageScript);
}

TForm5::~TForm5() {
  // The page must go before the profile it was made with.
  delete browser_;
}

void TForm5::ShowText(authoring::ScriptText which) {
  switch (which) {
    case authoring::ScriptText::SummaryText: stack_->setCurrentWidget(memo1_); break;
    case authoring::ScriptText::PackedCode: stack_->setCurrentWidget(memo3_); break;
    case authoring::ScriptText::PageScript: stack_->setCurrentWidget(memo2_); break;
  }
  FillFront();
}

void TForm5::ScriptTextsChanged() {
  fill_.TextsChanged();
  FillFront();
}

void TForm5::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FillFront();
}

void TForm5::FillFront() {
  const std::optional<authoring::ScriptText> which = fill_.ToFill(TextInFront(), isVisible());
  if (!which) return;
  switch (*which) {
    case authoring::ScriptText::SummaryText: memo1_->setPlainText(Lines(texts_.SummaryText)); break;
    case authoring::ScriptText::PackedCode: memo3_->setPlainText(Q(texts_.PackedCode)); break;
    case authoring::ScriptText::PageScript: memo2_->setPlainText(Lines(texts_.PageScript)); break;
  }
  fill_.Filled(*which);
}

void TForm5::MakeBrowser() {
  // Off the record: the preview keeps no cache, cookies or history on disk.
  profile_ = new QWebEngineProfile(this);
  QWebEngineScript layer;
  layer.setName(QStringLiteral("kvizor-ie5-layer"));
  layer.setSourceCode(QString::fromUtf8(browser::LayerSource().data(), static_cast<qsizetype>(browser::LayerSource().size())));
  // Before any script of the page runs, as the web server puts it in front of the page's first script.
  layer.setInjectionPoint(QWebEngineScript::DocumentCreation);
  layer.setWorldId(QWebEngineScript::MainWorld);
  layer.setRunsOnSubFrames(true);
  profile_->scripts()->insert(layer);

  browser_ = new QWebEngineView(stack_);
  browser_->setObjectName(QStringLiteral("CppWebBrowser1"));
  browser_->setAccessibleName(QStringLiteral("Просмотр страницы"));
  auto* page = new QWebEnginePage(profile_, browser_);
  // The pages carry no charset of their own for a file read from disk; they are Windows-1251.
  page->settings()->setDefaultTextEncoding(QStringLiteral("windows-1251"));
  page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
  browser_->setPage(page);
  connect(browser_, &QWebEngineView::loadFinished, this, [this](bool ok) {
    // The preview is no browsing session: no step back to an older page.
    browser_->history()->clear();
    emit previewLoaded(ok);
  });
  stack_->insertWidget(0, browser_);
}

void TForm5::ShowPreview(const std::string& pagePathUtf8) {
  if (!browser_) MakeBrowser();
  browser_->setVisible(true);
  browser_->load(QUrl::fromLocalFile(QString::fromStdString(pagePathUtf8)));
  stack_->setCurrentWidget(browser_);
}

std::optional<authoring::ScriptText> TForm5::TextInFront() const {
  QWidget* front = stack_->currentWidget();
  if (front == memo1_) return authoring::ScriptText::SummaryText;
  if (front == memo3_) return authoring::ScriptText::PackedCode;
  if (front == memo2_) return authoring::ScriptText::PageScript;
  return std::nullopt;
}

bool TForm5::PreviewInFront() const { return browser_ && stack_->currentWidget() == browser_; }

QWebEnginePage* TForm5::PreviewPage() const { return browser_ ? browser_->page() : nullptr; }

}  // namespace kvizor::windows

namespace kvizor::windows {

MadeWindow<authoring::ScriptView> MakeScriptWindow(QWidget* parent, const WindowContext& context) {
  auto* window = new TForm5(parent, context.texts);
  return {window, window};
}

}  // namespace kvizor::windows
