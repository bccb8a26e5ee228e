/*
 * Carries out the picture buttons on the current question's selected line. A command checks its
 * target, stores the slot as an undo step through StoreSlot, then updates preview, selection and
 * layout; a failed check ends in Fail, with the document unchanged. The selection itself is kept
 * by PictureEditor and by the document's SelectedLine, so both have to be read before the
 * selection is cleared.
 */
#include "authoring/picture_commands.h"

#include "authoring/line_change.h"
#include "document/cp1251.h"

namespace kvizor::authoring {

const std::string& InsertFailedStatus() {
  static const std::string text = Win("Рисунок невозможно вставить.");
  return text;
}
const std::string& OpenFailedStatus() {
  static const std::string text = Win("Рисунок невозможно открыть.");
  return text;
}
const std::string& DeleteFailedStatus() {
  static const std::string text = Win("Рисунок недоступен для удаления.");
  return text;
}
const std::string& RestoreFailedStatus() {
  static const std::string text = Win("Рисунок недоступен для обновления.");
  return text;
}

PictureCommands::PictureCommands(TestDocument& doc, PictureEditor& editor, PictureButtonsView& view,
                                 CommandHistory* history)
    : doc_(doc), editor_(editor), view_(view), history_(history) {}

// Both buttons go off, as after a failure there may be no picture for them to act on.
void PictureCommands::Fail(const std::string& status) {
  view_.SetRestoreDeleteEnabled(false);
  view_.ShowStatus(status);
}

void PictureCommands::Relayout() {
  // Needed before each layout, since LayoutQuestion clears the marks when it ends. A picture of
  // another size can rewrap its line and move the lines below.
  editor_.Marks().relayoutAll = true;
  editor_.LayoutQuestion(doc_.VoprTek);
}

// Items alternate between a picture slot and its character, so item 6 belongs to slot 3. Call it
// after SelectedSlot() has returned a slot: with nothing selected, -1 / 2 is 0 and would name the
// first slot.
std::size_t PictureCommands::SelectedSlotIndex() const {
  return static_cast<std::size_t>(editor_.SelectedPicture() / 2);
}

void PictureCommands::StoreSlot(int line, std::size_t slot, PictureSlot value, const std::string& caption) {
  // The old state must be captured before the write, as PushLineChange compares it with the line
  // as it stands afterwards.
  const LineState before = CaptureLine(doc_, doc_.VoprTek - 1, line);
  SetSlot(doc_.Current().Lines[static_cast<std::size_t>(line)], slot, std::move(value));
  PushLineChange(history_, doc_, caption, before, [this](int question) { editor_.ChangedByHistory(question); });
}

bool PictureCommands::PutIntoFirstSlot(const PicturePtr& picture) {
  const int line = doc_.SelectedLine;
  // SelectedLine is -1 when no line is selected, for instance after a layout on a tab other than
  // Text or Graphics.
  if (line < 0 || line >= kLinesPerQuestion || !picture || picture->pixels.empty()) return false;
  // A line without characters cannot take a picture.
  if (doc_.Current().Lines[static_cast<std::size_t>(line)].Pictures.empty()) return false;
  // The picture starts at its own pixel size, and whatever slot 0 held is replaced; undo brings it
  // back.
  StoreSlot(line, 0, PictureSlot{picture, picture->pixels.width, picture->pixels.height}, Win("Вставка рисунка"));
  view_.ShowPreview(picture);
  view_.SetRestoreDeleteEnabled(true);
  // Comes before SelectPicture, which puts the markers around the bounds this layout works out.
  Relayout();
  // The buttons now act on the new picture, so it is the selected one.
  editor_.SelectPicture(line, 0);
  return true;
}

void PictureCommands::Insert(const PicturePtr& clipboard) {
  if (!clipboard) return;
  if (!PutIntoFirstSlot(clipboard)) Fail(InsertFailedStatus());
}

void PictureCommands::Open(const PicturePtr& loaded) {
  if (!PutIntoFirstSlot(loaded)) Fail(OpenFailedStatus());
}

void PictureCommands::Delete() {
  const PictureSlot* selected = editor_.SelectedSlot();
  if (!selected) {
    Fail(DeleteFailedStatus());
    return;
  }
  // The picture's file stays on disk until the next save: the saved project and page still show it, and
  // they stay whole if the teacher leaves without saving. The save removes the file of an emptied slot.
  StoreSlot(doc_.SelectedLine, SelectedSlotIndex(), PictureSlot{}, Win("Удаление рисунка"));
  view_.ShowPreview(nullptr);
  // Cleared after StoreSlot, because SelectedSlotIndex reads the selection.
  editor_.ClearPictureSelection();
  Relayout();
  if (doc_.Background.PicturePresent) view_.PaintBackground();
  view_.SetRestoreDeleteEnabled(false);
}

void PictureCommands::Restore() {
  const PictureSlot* selected = editor_.SelectedSlot();
  if (!selected || !selected->Bitmap || selected->Bitmap->pixels.empty()) {
    Fail(RestoreFailedStatus());
    return;
  }
  // A copy, since `selected` points into the slot list that StoreSlot is about to write.
  PictureSlot restored = *selected;
  // A 200 by 100 picture that was dragged to 50 by 40 gets 200 by 100 again; the bitmap itself is
  // not scaled by a resize.
  restored.Width = restored.Bitmap->pixels.width;
  restored.Height = restored.Bitmap->pixels.height;
  StoreSlot(doc_.SelectedLine, SelectedSlotIndex(), std::move(restored), Win("Размер рисунка"));
  editor_.ClearPictureSelection();
  Relayout();
  if (doc_.Background.PicturePresent) view_.PaintBackground();
  // The selection is gone by now, so the buttons have no picture to act on.
  view_.SetRestoreDeleteEnabled(false);
}

}  // namespace kvizor::authoring
