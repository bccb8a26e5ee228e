#include "windows/picture_editing.h"

#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "windows/format_controls_widget.h"
#include "windows/picture_buttons_widget.h"
#include "windows/picture_convert.h"
#include "windows/picture_view.h"
#include "qtgui/qt_glyph_measurer.h"
#include "windows/qt_text.h"
#include "windows/secondary_windows.h"

namespace kvizor::windows {
namespace {
// Reuses the page's layout if it has one, and adding the content makes the page its parent. With a
// null page the content stays without a parent, and the destructor then has to delete it.
void Fill(QWidget* page, QWidget* content) {
  if (!page) return;
  auto* layout = page->layout() ? page->layout() : new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(content);
}
}  // namespace

PictureEditing::PictureEditing(TestDocument& doc, const FontCatalog& fonts, authoring::CommandHistory& history,
                               authoring::MainWindowServices& main, QWidget* parent, QWidget* textTabPage,
                               QWidget* graphicsTabPage, const authoring::WindowSet* windows)
    : doc_(doc), main_(main), windows_(windows), measurer_(std::make_unique<QtGlyphMeasurer>()) {
  window_ = new PictureEditorWindow(doc, fonts, parent);
  // The editor window owns this object from here on, so destroying the window destroys it too.
  setParent(window_);
  formatWidget_ = new FormatControlsWidget;
  buttonsWidget_ = new PictureButtonsWidget;
  Fill(textTabPage, formatWidget_);
  Fill(graphicsTabPage, buttonsWidget_);

  authoring::PictureEditorHost& host = *this;
  authoring::FormatControlsView& formatView = *this;
  authoring::PictureButtonsView& buttonsView = *this;
  // The editor comes first because the format controls and the commands both take a reference to
  // it. The widgets receive their pointers only after all three exist.
  editor_ = std::make_unique<authoring::PictureEditor>(doc, fonts, *measurer_, host, &history);
  format_ = std::make_unique<authoring::FormatControls>(doc, fonts, *editor_, formatView, &history);
  commands_ = std::make_unique<authoring::PictureCommands>(doc, *editor_, buttonsView, &history);
  window_->view()->setEditor(editor_.get());
  formatWidget_->setControls(format_.get(), &doc);
  buttonsWidget_->setCommands(commands_.get());

  format_->SetBackgroundColourListener([this](int index) {
    // The grid's background marker is the page colour while "Цвет фона" is on.
    if (doc_.Background.ColourIndex == index) return;
    // The new index is stored before the settings window is told, so anything that reads the
    // document during that call sees the new colour. Choosing the same index again stops at the
    // check above and repaints nothing.
    doc_.Background.ColourIndex = index;
    if (windows_ && windows_->settings) windows_->settings->PageColourChosen(index);
    RepaintBackground();
  });
  format_->SetScriptFontListener([this](ScriptFontMode mode) {
    if (windows_) {
      if (windows_->main) windows_->main->ScriptFontChanged();
      if (windows_->settings) windows_->settings->ScriptFontChanged();
      if (windows_->editor) windows_->editor->ScriptFontChanged();
    }
    emit scriptFontChanged(mode);
  });
  connect(window_, &PictureEditorWindow::clientResized, this, [this](int w, int h) { editor_->Resized(w, h); });
  connect(window_, &PictureEditorWindow::shown, this, [this] {
    if (doc_.Background.PicturePresent) RepaintBackground();
  });
  connect(window_, &PictureEditorWindow::hidden, this, [this] {
    // While the whole document is being discarded its items are left alone.
    if (!main_.Closing()) HideQuestionItems(doc_.VoprTek);
  });
  // The window got its first size before clientResized was connected, so the editor is given that
  // size by hand.
  const QSize client = window_->clientSize();
  editor_->Resized(client.width(), client.height());
}

PictureEditing::~PictureEditing() {
  // The tab widgets stay with their pages but must not call into the flow any more; a widget that no page
  // took goes with this object. The editor window is this object's parent and is going already.
  if (formatWidget_) {
    formatWidget_->setControls(nullptr, nullptr);
    if (!formatWidget_->parent()) delete formatWidget_.data();
  }
  if (buttonsWidget_) {
    buttonsWidget_->setCommands(nullptr);
    if (!buttonsWidget_->parent()) delete buttonsWidget_.data();
  }
  if (window_ && parent() != window_.data()) window_->view()->setEditor(nullptr);
}

void PictureEditing::SetCaption(const std::string& text) {
  window_->setWindowTitle(Q(text));
  // Docked under the strip it is no window of its own, so a reader takes its name from here.
  window_->setAccessibleName(Q(text));
}

// Questions count from 1 and questionIndex from 0, so question 3 is already laid out when the
// index is 2. In that case the shown width is left alone; otherwise the new question starts from
// the window's present client width.
void PictureEditing::StartQuestion(int question) {
  if (editor_->Layout().questionIndex == question - 1) return;
  editor_->SetShownWidth(window_->clientSize().width());
}

void PictureEditing::LayoutQuestion(int question) {
  StartQuestion(question);
  editor_->LayoutQuestion(question);
}

void PictureEditing::ShowQuestionItems(int question) {
  StartQuestion(question);
  editor_->ShowQuestionItems(question);
}

void PictureEditing::HideQuestionItems(int question) { editor_->HideQuestionItems(question); }

void PictureEditing::SlotRemoved(int) {
  // Whatever was laid out may have been that slot's question.
  editor_->Forget();
}

// Not symmetrical: disabling switches off all four buttons, while enabling brings back only open
// and insert. Restore and delete wait until a picture is selected or the commands ask for them.
void PictureEditing::SetPictureCommandsEnabled(bool enabled) {
  buttonsWidget_->setOpenInsertEnabled(enabled);
  if (!enabled) buttonsWidget_->setRestoreDeleteEnabled(false);
}

void PictureEditing::RepaintBackground() {
  authoring::BackgroundInput in;
  const PageBackground& bg = doc_.Background;
  // The flag alone is not enough: the picture may be null or hold no pixels, and its size is read
  // only when all three conditions hold.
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

// The old layout is dropped first, because the format controls and the backdrop are then refreshed
// through the same editor, and RepaintBackground reads its content height.
void PictureEditing::DocumentReplaced() {
  editor_->Forget();
  buttonsWidget_->showPreview({});
  buttonsWidget_->setRestoreDeleteEnabled(false);
  format_->LoadLineFormat();
  RepaintBackground();
}

std::optional<int> PictureEditing::ScreenWidth() const {
  if (QScreen* s = window_->screen()) return s->geometry().width();
  return std::nullopt;
}

void PictureEditing::ResizeClientWidth(int width) { window_->setClientWidth(width); }

void PictureEditing::ShowMessage(const std::string& text) {
  // The message comes from inside a layout: its box opens once the layout and the step that caused it
  // are through, so no event of the box's own loop can reach a half-finished layout.
  const QString message = Q(text);
  // The window is also the timer's context object, so if it is destroyed before the event loop
  // gets here, the message is dropped instead of opening over a dead parent.
  QTimer::singleShot(0, window_, [window = window_, message] {
    QMessageBox::information(window, QStringLiteral("KVIZOR"), message);
  });
}

// Selecting a line means no picture is selected, so the preview is emptied and restore and delete
// go off.
void PictureEditing::LineSelected(int) {
  format_->LoadLineFormat();
  buttonsWidget_->showPreview({});
  buttonsWidget_->setRestoreDeleteEnabled(false);
}

void PictureEditing::PictureSelected(const PictureSlot& slot, bool leftButton) {
  // The picture's line is now the selected line: the format controls show that line, not the last one.
  format_->LoadLineFormat();
  buttonsWidget_->showPreview(slot.Bitmap ? ToQImage(slot.Bitmap->pixels) : QImage());
  // Another mouse button still shows the preview but leaves restore and delete as they were; it
  // does not switch them off.
  if (leftButton) buttonsWidget_->setRestoreDeleteEnabled(true);
}

void PictureEditing::GeometryChanged() { window_->view()->refresh(); }

void PictureEditing::ShowFormat(const authoring::FormatControlsState& state) { formatWidget_->show(state); }

void PictureEditing::SetRestoreDeleteEnabled(bool enabled) { buttonsWidget_->setRestoreDeleteEnabled(enabled); }

// Changes the image only; the state of the buttons is set separately through
// SetRestoreDeleteEnabled. A null picture empties the preview.
void PictureEditing::ShowPreview(const PicturePtr& picture) {
  buttonsWidget_->showPreview(picture ? ToQImage(picture->pixels) : QImage());
}

MadePictureEditor MakePictureEditor(QWidget* parent, QWidget* textTabPage, QWidget* graphicsTabPage,
                                    const WindowContext& context) {
  // The address of the window set is kept, not a copy, so the set must outlive this object. Its
  // members are looked up when a listener runs, so windows entered into it later are still
  // notified.
  auto* editing = new PictureEditing(context.doc, context.fonts, context.history, context.main, parent,
                                     textTabPage, graphicsTabPage, &context.windows);
  // The last three values are the same object, owned by the editor window, so the caller must not
  // delete them separately.
  return {editing->editorWindow(), editing, editing, editing};
}

}  // namespace kvizor::windows
