#include "authoring/format_controls.h"

#include <algorithm>
#include <charconv>

#include "authoring/line_change.h"
#include "document/text_util.h"
#include "document/cp1251.h"

namespace kvizor::authoring {
namespace {
constexpr int kUpDownSteps = 7;
constexpr int kScriptFontShift = 3;  // Kazakh lines use the fonts three places further down the list

// The questions a switch converts: 1..VoprMax, only question 1 when there is none.
int ConvertedSlots(const TestDocument& doc) { return std::min(std::max(doc.VoprMax, 1), doc.SlotCount()); }

// Sets the mode and moves every stored font index of the first `slots` questions by three places, down for
// Russian and up for Kazakh. Only a switch away from the mode in force moves them, so they never shift twice.
bool SwitchFonts(TestDocument& doc, ScriptFontMode mode, int slots) {
  if (doc.ScriptFont == mode) return false;
  doc.ScriptFont = mode;
  const int delta = mode == ScriptFontMode::Kazakh ? kScriptFontShift : -kScriptFontShift;
  slots = std::min(slots, doc.SlotCount());
  for (int q = 0; q < slots; ++q)
    for (TestLine& line : doc.Questions[static_cast<std::size_t>(q)].Lines) line.Format.Shrift += delta;
  return true;
}

// "Times New Roman" / "TimesKaz": the font the single-page tests name in each mode.
const char* ScriptFontFieldText(ScriptFontMode mode) {
  return mode == ScriptFontMode::Kazakh ? "TimesKaz" : "Times New Roman";
}

class ScriptFontCommand : public UndoCommand {
 public:
  ScriptFontCommand(TestDocument& doc, ScriptFontMode to, int slots, std::function<void()> applied)
      : doc_(doc), to_(to), slots_(slots), applied_(std::move(applied)) {}
  void Undo() override { Apply(to_ == ScriptFontMode::Kazakh ? ScriptFontMode::Russian : ScriptFontMode::Kazakh); }
  void Redo() override { Apply(to_); }
  std::string Caption() const override { return Win("Шрифт скрипта"); }

 private:
  void Apply(ScriptFontMode mode) {
    if (SwitchFonts(doc_, mode, slots_) && applied_) applied_();
  }
  TestDocument& doc_;
  ScriptFontMode to_;
  int slots_;
  std::function<void()> applied_;
};
}  // namespace

const std::string& RazmerOfUpDown(int position) {
  if (position >= 1 && position <= kUpDownSteps) return RazmerOfStep(position);
  return RazmerOfStep(2);
}

FormatControls::FormatControls(TestDocument& doc, const FontCatalog& fonts, PictureEditor& editor,
                               FormatControlsView& view, CommandHistory* history)
    : doc_(doc), fonts_(fonts), editor_(editor), view_(view), history_(history) {
  state_.scriptFont = doc.ScriptFont;
}

void FormatControls::LoadLineFormat() {
  const int line = doc_.SelectedLine;
  if (line >= 0 && line < kLinesPerQuestion) {
    const LineFormat& f = doc_.Current().Lines[static_cast<std::size_t>(line)].Format;
    state_.colorForeground = f.ColorShrift;
    // "08" shows as the size it means; anything that is not a size in points shows as the file has it.
    const auto points = ParseWholeNumber(f.Razmer);
    state_.razmer = points ? std::to_string(*points) : f.Razmer;
    state_.nachert = f.Nachert;
    state_.vyravniv = f.Vyravniv;
    state_.shrift = f.Shrift;
    state_.shriftText = fonts_.FontNameOf(f.Shrift);
  }
  if (const int step = SizeStep(state_.razmer)) state_.upDown = step;
  state_.scriptFont = doc_.ScriptFont;
  Show();
}

template <typename Store>
void FormatControls::Change(const std::string& caption, Store store) {
  const int line = doc_.SelectedLine;
  const bool selected = line >= 0 && line < kLinesPerQuestion;
  LineState before;
  if (selected) before = CaptureLine(doc_, doc_.VoprTek - 1, line);
  store();
  // The layout may step the size back when a word grows wider than the screen; the step keeps that too.
  editor_.LayoutQuestion(doc_.VoprTek);
  if (selected)
    PushLineChange(history_, doc_, caption, before, [this](int question) { editor_.ChangedByHistory(question); });
  if (selected) LoadLineFormat();
  else Show();
}

void FormatControls::FontChosen(int index) {
  state_.shrift = index;
  state_.shriftText = fonts_.FontNameOf(index);
  Change(Win("Шрифт"), [&] { SetLineFormatValue(doc_, LineFormatField::Shrift, index); });
}

void FormatControls::StyleChosen(int index) {
  state_.nachert = index;
  Change(Win("Начертание"), [&] { SetLineFormatValue(doc_, LineFormatField::Nachert, index); });
}

void FormatControls::AlignmentChosen(int index) {
  state_.vyravniv = index;
  Change(Win("Выравнивание"), [&] { SetLineFormatValue(doc_, LineFormatField::Vyravniv, index); });
}

void FormatControls::UpDownClicked(bool up) {
  int p = state_.upDown;
  if (up) p = p >= kUpDownSteps ? 1 : p + 1;
  else p = p <= 1 ? kUpDownSteps : p - 1;
  state_.upDown = p;
  state_.razmer = RazmerOfUpDown(p);
  Change(Win("Размер"), [&] { SetLineFormatValue(doc_, LineFormatField::Razmer, state_.razmer); });
}

void FormatControls::ColourClicked(int foreground) {
  state_.colorForeground = foreground;
  Change(Win("Цвет"), [&] { SetLineFormatValue(doc_, LineFormatField::ColorShrift, foreground); });
}

void FormatControls::ColourChanged(int background) {
  if (!state_.backgroundMarkerEnabled) return;
  state_.colorBackground = background;
  if (backgroundListener_) backgroundListener_(background);
  Show();
}

void FormatControls::SetBackgroundMarker(bool enabled, int index) {
  state_.backgroundMarkerEnabled = enabled;
  if (enabled) state_.colorBackground = index;
  Show();
}

void FormatControls::SwitchScriptFont(ScriptFontMode mode) {
  const int slots = ConvertedSlots(doc_);
  if (!SwitchFonts(doc_, mode, slots)) return;
  auto applied = [this] {
    state_.scriptFont = doc_.ScriptFont;
    state_.shriftText = ScriptFontFieldText(doc_.ScriptFont);
    if (scriptFontListener_) scriptFontListener_(doc_.ScriptFont);
    editor_.Marks().relayoutAll = true;
    editor_.LayoutQuestion(doc_.VoprTek);
    LoadLineFormat();
    // The field names the mode's page font, as it did before any line was chosen again.
    state_.shriftText = ScriptFontFieldText(doc_.ScriptFont);
    Show();
  };
  applied();
  if (history_) history_->Push(std::make_unique<ScriptFontCommand>(doc_, mode, slots, applied));
}

}  // namespace kvizor::authoring
