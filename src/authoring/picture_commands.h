#pragma once
// The picture buttons of the "Графика" tab: "Открыть", "Вставить", "Обновить" and "Удалить" with their
// enabling rules, status texts and preview, as decisions without widgets. The window decodes the file or the
// clipboard into a picture and calls in; this class puts it into the document and lays the question out.

#include <string>

#include "authoring/command_history.h"
#include "authoring/picture_editor.h"
#include "document/model.h"

namespace kvizor::authoring {

class PictureButtonsView {
 public:
  virtual ~PictureButtonsView() = default;
  // "Обновить" and "Удалить".
  virtual void SetRestoreDeleteEnabled(bool enabled) = 0;
  // The preview shows the picture at its own size; null empties it and makes it 0 by 0.
  virtual void ShowPreview(const PicturePtr& picture) = 0;
  // The main window's status line.
  virtual void ShowStatus(const std::string& textCp1251) = 0;
  // The backdrop must be tiled again.
  virtual void PaintBackground() = 0;
};

// The failure texts (Windows-1251).
const std::string& InsertFailedStatus();   // "Рисунок невозможно вставить."
const std::string& OpenFailedStatus();     // "Рисунок невозможно открыть."
const std::string& DeleteFailedStatus();   // "Рисунок недоступен для удаления."
const std::string& RestoreFailedStatus();  // "Рисунок недоступен для обновления."

class PictureCommands {
 public:
  PictureCommands(TestDocument& doc, PictureEditor& editor, PictureButtonsView& view, CommandHistory* history);

  // "Вставить": `clipboard` is the clipboard's bitmap, null when it holds none (then nothing happens);
  // a picture without pixels is clipboard content that could not be read.
  void Insert(const PicturePtr& clipboard);
  // "Открыть" after the dialog chose a file: `loaded` is the file's picture, null when it could not be read.
  void Open(const PicturePtr& loaded);
  void Delete();
  void Restore();

 private:
  // Puts a picture before the first character of the selected line; false when there is no such slot.
  bool PutIntoFirstSlot(const PicturePtr& picture);
  // Stores `value` into slot `slot` of line `line` of the current question as one undo step.
  void StoreSlot(int line, std::size_t slot, PictureSlot value, const std::string& captionCp1251);
  std::size_t SelectedSlotIndex() const;
  void Fail(const std::string& status);
  void Relayout();

  TestDocument& doc_;
  PictureEditor& editor_;
  PictureButtonsView& view_;
  CommandHistory* history_;
};

}  // namespace kvizor::authoring
