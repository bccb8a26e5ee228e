#include "windows/picture_editing.h"

#include <QMessageBox>
#include <QScreen>

#include "document/cp1251.h"
#include "windows/format_controls_widget.h"
#include "windows/picture_buttons_widget.h"
#include "windows/picture_convert.h"
#include "windows/picture_view.h"
#include "windows/qt_glyph_measurer.h"

namespace kvizor::windows {
namespace {
QString Text(const std::string& cp1251) { return QString::fromStdString(Cp1251ToUtf8(cp1251)); }
}  // namespace

PictureEditing::PictureEditing(TestDocument& doc, const FontCatalog& fonts, authoring::CommandHistory& history,
                               QWidget* parentWindow)
    : QObject(parentWindow), doc_(doc), fonts_(fonts), measurer_(std::make_unique<QtGlyphMeasurer>()) {
  window_ = new PictureEditorWindow(doc, fonts, parentWindow);
  formatWidget_ = new FormatControlsWidget;
  buttonsWidget_ = new PictureButtonsWidget;
  authoring::PictureEditorHost& host = *this;
  authoring::FormatControlsView& formatView = *this;
  authoring::PictureButtonsView& buttonsView = *this;
  editor_ = std::make_unique<authoring::PictureEditor>(doc, fonts, *measurer_, host, &history);
  format_ = std::make_unique<authoring::FormatControls>(doc, fonts, *editor_, formatView, &history);
  commands_ = std::make_unique<authoring::PictureCommands>(doc, *editor_, buttonsView, &history);
  window_->view()->setEditor(editor_.get());
  formatWidget_->setControls(format_.get(), &doc);
  buttonsWidget_->setCommands(commands_.get());

  format_->SetBackgroundColourListener([this](int index) { emit backgroundColourChosen(index); });
  format_->SetScriptFontListener([this](ScriptFontMode mode) { emit scriptFontChanged(mode); });
  connect(window_, &PictureEditorWindow::clientResized, this, [this](int w, int h) { editor_->Resized(w, h); });
  connect(window_, &PictureEditorWindow::shown, this, [this] {
    if (doc_.Background.PicturePresent) paintBackground();
  });
  connect(window_, &PictureEditorWindow::hidden, this, [this] { hideQuestionItems(doc_.VoprTek); });
  const QSize client = window_->clientSize();
  editor_->Resized(client.width(), client.height());
}

PictureEditing::~PictureEditing() {
  // A widget that a window took stays with it but must not call into the flow any more; one that no
  // window took goes with this object.
  auto release = [](QWidget* w) {
    if (w && !w->parent()) delete w;
  };
  if (window_) window_->view()->setEditor(nullptr);
  if (formatWidget_) formatWidget_->setControls(nullptr, nullptr);
  if (buttonsWidget_) buttonsWidget_->setCommands(nullptr);
  release(window_);
  release(formatWidget_);
  release(buttonsWidget_);
}

void PictureEditing::setCurrentTab(authoring::MainTab tab) {
  tab_ = tab;
  const bool graphics = tab == authoring::MainTab::Text || tab == authoring::MainTab::Graphics;
  if (graphics) window_->setWindowTitle(tab == authoring::MainTab::Text ? QString::fromUtf8("Текст") : QString::fromUtf8("Графика"));
}

void PictureEditing::layoutQuestion(int number) { editor_->LayoutQuestion(number); }
void PictureEditing::showQuestionItems(int number) { editor_->ShowQuestionItems(number); }
void PictureEditing::hideQuestionItems(int number) { editor_->HideQuestionItems(number); }

void PictureEditing::setPictureCommandsEnabled(bool enabled) {
  buttonsWidget_->setOpenInsertEnabled(enabled);
  if (!enabled) buttonsWidget_->setRestoreDeleteEnabled(false);
}

void PictureEditing::paintBackground() {
  authoring::BackgroundInput in;
  const PageBackground& bg = doc_.Background;
  in.hasPicture = bg.PicturePresent && bg.Picture && !bg.Picture->pixels.empty();
  if (in.hasPicture) {
    in.pictureWidth = bg.Picture->pixels.width;
    in.pictureHeight = bg.Picture->pixels.height;
  }
  in.windowWidth = window_->width();
  in.windowHeight = window_->height();
  in.clientWidth = editor_->ClientWidth();
  in.clientHeight = editor_->ClientHeight();
  in.contentHeight = editor_->ContentHeight();
  window_->view()->setBackdrop(authoring::TileBackground(in));
}

void PictureEditing::documentReplaced() {
  editor_->Forget();
  buttonsWidget_->showPreview({});
  buttonsWidget_->setRestoreDeleteEnabled(false);
  format_->LoadLineFormat();
  paintBackground();
}

std::optional<int> PictureEditing::ScreenWidth() const {
  if (QScreen* s = window_->screen()) return s->geometry().width();
  return std::nullopt;
}

void PictureEditing::ResizeClientWidth(int width) { window_->setClientWidth(width); }

void PictureEditing::Progress(int position, int maximum) {
  // The bar moves item by item, but only its visible steps are worth a signal.
  const int percent = maximum > 0 ? position * 100 / maximum : 0;
  if (percent == lastProgressPosition_) return;
  lastProgressPosition_ = percent;
  emit progress(position, maximum);
}

void PictureEditing::ShowMessage(const std::string& text) {
  QMessageBox::information(window_, QStringLiteral("KVIZOR"), Text(text));
}

void PictureEditing::ShowStatus(const std::string& text) { emit statusText(Text(text)); }

void PictureEditing::LineFormatChanged() { format_->LoadLineFormat(); }

void PictureEditing::LineSelected(int) {
  format_->LoadLineFormat();
  buttonsWidget_->showPreview({});
  buttonsWidget_->setRestoreDeleteEnabled(false);
}

void PictureEditing::PictureSelected(const PictureSlot& slot, bool leftButton) {
  // The picture's line is now the selected line: the format controls show that line, not the last one.
  format_->LoadLineFormat();
  buttonsWidget_->showPreview(slot.Bitmap ? ToQImage(slot.Bitmap->pixels) : QImage());
  if (leftButton) buttonsWidget_->setRestoreDeleteEnabled(true);
}

void PictureEditing::GeometryChanged() { window_->view()->refresh(); }

void PictureEditing::ShowFormat(const authoring::FormatControlsState& state) { formatWidget_->show(state); }

void PictureEditing::SetRestoreDeleteEnabled(bool enabled) { buttonsWidget_->setRestoreDeleteEnabled(enabled); }

void PictureEditing::ShowPreview(const PicturePtr& picture) {
  buttonsWidget_->showPreview(picture ? ToQImage(picture->pixels) : QImage());
}

}  // namespace kvizor::windows
