#pragma once
// The script window "Скрипт" (TForm5): the three texts of the last generation, one at a time, and the
// preview of the saved page in an embedded browser that runs it as a pupil's browser would, with the
// IE5 layer put in front of the page's own scripts.

#include <QWidget>

#include "authoring/script_text_fill.h"
#include "authoring/window_seams.h"
#include "document/model.h"

class QPlainTextEdit;
class QStackedWidget;
class QStatusBar;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

namespace kvizor::windows {

class TForm5 : public QWidget, public authoring::ScriptView {
  Q_OBJECT
 public:
  TForm5(QWidget* parent, const ScriptTexts& texts);
  ~TForm5() override;

  // --- ScriptView ---
  void ShowText(authoring::ScriptText which) override;
  void ScriptTextsChanged() override;
  void ShowPreview(const std::string& pagePathUtf8) override;

  // The control in front: one of the three texts, or the browser (nothing then).
  std::optional<authoring::ScriptText> TextInFront() const;
  bool PreviewInFront() const;
  // The browser's page; null until the first preview (the engine starts only when it is needed).
  QWebEnginePage* PreviewPage() const;
  QWebEngineView* Preview() const { return browser_; }

 signals:
  // The preview's page finished loading (ok false when the file could not be shown).
  void previewLoaded(bool ok);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void MakeBrowser();
  // Fills the view in front with its text when it still waits for it and the window is seen.
  void FillFront();

  const ScriptTexts& texts_;
  QStackedWidget* stack_ = nullptr;
  QWebEngineProfile* profile_ = nullptr;
  QWebEngineView* browser_ = nullptr;
  QPlainTextEdit* memo1_ = nullptr;  // SummaryText
  QPlainTextEdit* memo3_ = nullptr;  // PackedCode
  QPlainTextEdit* memo2_ = nullptr;  // PageScript
  QStatusBar* statusBar_ = nullptr;
  authoring::ScriptTextFill fill_;
};

}  // namespace kvizor::windows
