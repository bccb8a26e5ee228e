#pragma once
// The format controls of the "Текст" tab (`Shrift`, `Nachert`, `Vyravniv`, `Razmer` with `UpDown2`,
// the colour grid `ColorShrift`, `CheckBox0`) and the script-font switch, as decisions without widgets.
// Every change is stored into the selected line at once, laid out again and kept as one undo step.

#include <functional>
#include <string>

#include "authoring/command_history.h"
#include "authoring/picture_editor.h"
#include "document/fonts.h"
#include "document/model.h"

namespace kvizor::authoring {

// What the controls show. Indexes may fall outside their lists (a font index after a script-font switch):
// the list then shows no entry.
struct FormatControlsState {
  int shrift = 0;
  std::string shriftText = "Arial";  // the text of the font field
  int nachert = 0;
  int vyravniv = 0;
  std::string razmer = "9";  // stands until the first line is loaded
  int upDown = 1;            // 1..7
  int colorForeground = 0;
  int colorBackground = 0;
  bool backgroundMarkerEnabled = false;
  ScriptFontMode scriptFont = ScriptFontMode::Russian;
};

class FormatControlsView {
 public:
  virtual ~FormatControlsView() = default;
  virtual void ShowFormat(const FormatControlsState& state) = 0;
};

// Other windows that follow the script font: the key-phrase edit, the settings window's grade text and
// calibration bar, the question editor's lines.
using ScriptFontListener = std::function<void(ScriptFontMode mode)>;
// The settings window's page background colour follows the grid's background marker.
using BackgroundColourListener = std::function<void(int paletteIndex)>;

// The up-down's point value for a position: 1 "7" ... 7 "36", "10" for any other.
const std::string& RazmerOfUpDown(int position);

class FormatControls {
 public:
  FormatControls(TestDocument& doc, const FontCatalog& fonts, PictureEditor& editor, FormatControlsView& view,
                 CommandHistory* history);

  void SetScriptFontListener(ScriptFontListener listener) { scriptFontListener_ = std::move(listener); }
  void SetBackgroundColourListener(BackgroundColourListener listener) { backgroundListener_ = std::move(listener); }

  const FormatControlsState& State() const { return state_; }
  // The font list: the five fixed names, then the installed fonts.
  std::vector<std::string> FontList() const { return fonts_.AllNames(); }

  // Shows line SelectedLine of the current question (only the up-down follows `Razmer` when none is selected).
  void LoadLineFormat();

  void FontChosen(int index);
  void StyleChosen(int index);
  void AlignmentChosen(int index);
  // The up-down's arrows; it wraps around, after 7 comes 1.
  void UpDownClicked(bool up);
  void ColourClicked(int foregroundIndex);
  // Either marker of the grid moved.
  void ColourChanged(int backgroundIndex);
  // The settings window's "Цвет фона" switch: the background marker is enabled and stands at `index`.
  void SetBackgroundMarker(bool enabled, int index);

  // "Русский шрифт" / "Казахский шрифт". Choosing the mode already in force changes nothing.
  void SwitchScriptFont(ScriptFontMode mode);

 private:
  template <typename Store>
  void Change(const std::string& caption, Store store);
  void Show() { view_.ShowFormat(state_); }

  TestDocument& doc_;
  const FontCatalog& fonts_;
  PictureEditor& editor_;
  FormatControlsView& view_;
  CommandHistory* history_;
  FormatControlsState state_;
  ScriptFontListener scriptFontListener_;
  BackgroundColourListener backgroundListener_;
};

}  // namespace kvizor::authoring
