/*
 * Drives the line format controls and the picture buttons against a real PictureEditor, while
 * small fakes take the place of the host, the glyph sizes and the views. Controls, buttons and
 * editor share one document and one command history, so a choice can be checked in the line it
 * changed, in what the recorder was shown and in what an undo brings back. The fixture lays out
 * question 1 before each test; a test that puts a picture into a line directly has to ask for the
 * layout again.
 */
#include <gtest/gtest.h>

#include "authoring/format_controls.h"
#include "authoring/line_change.h"
#include "authoring/picture_commands.h"
#include "document/cp1251.h"

namespace kvizor::authoring {
namespace {

class FixedMeasurer : public GlyphMeasurer {
 public:
  // A character is as wide as the point size and twice as high, so 12 points give 12 by 24 and the
  // layout does not depend on the fonts of the machine.
  GlyphSize Measure(unsigned char, const GlyphFormat& f) override { return {f.pointSize, 2 * f.pointSize}; }
};

class QuietHost : public PictureEditorHost {
 public:
  MainTab CurrentTab() const override { return MainTab::Graphics; }
  LayoutMarks& Marks() override { return marks; }
  LayoutMarks marks;
  std::optional<int> ScreenWidth() const override { return 1280; }
  void ResizeClientWidth(int) override {}
  void Progress(int, int) override {}
  void ShowMessage(const std::string&) override {}
  void ShowStatus(const std::string&) override {}
  // Nothing is set until the fixture's constructor body runs, and calling an empty std::function
  // would throw.
  void LineFormatChanged() override {
    if (formatChanged) formatChanged();
  }
  void LineSelected(int) override {}
  void PictureSelected(const PictureSlot&, bool) override {}
  void BackgroundChanged() override {}
  void GeometryChanged() override {}
  std::function<void()> formatChanged;
};

class Recorder : public FormatControlsView, public PictureButtonsView {
 public:
  void ShowFormat(const FormatControlsState& s) override { shown = s; }
  void SetRestoreDeleteEnabled(bool e) override { enabled = e; }
  void ShowPreview(const PicturePtr& p) override { preview = p; }
  void ShowStatus(const std::string& t) override { status = t; }
  void PaintBackground() override {}
  FormatControlsState shown;
  bool enabled = false;
  PicturePtr preview;
  std::string status;
};

PicturePtr Picture(int w, int h) {
  RasterImage r;
  r.width = w;
  r.height = h;
  // Three bytes a pixel: a 30 by 20 picture holds 1800 bytes.
  r.rgb.assign(static_cast<std::size_t>(w * h * 3), 90);
  return MakePicture(std::move(r));
}

class FormatAndButtonsTest : public ::testing::Test {
 protected:
  FormatAndButtonsTest()
      : fonts({"DejaVu Sans", "DejaVu Serif", "Liberation Mono"}),
        editor(doc, fonts, measurer, host, &history),
        controls(doc, fonts, editor, recorder, &history),
        buttons(doc, editor, recorder, &history) {
    host.formatChanged = [this] { controls.LoadLineFormat(); };
    doc.VoprMax = 1;
    for (int k = 0; k < kLinesPerQuestion; ++k) SetText(k, k == 2 ? "" : "abcd ");
    doc.Questions[0].VoprKolVariant = 5;
    // The mark asks for every line to be laid out. LayoutQuestion counts questions from 1, whereas
    // doc.Questions starts at 0.
    editor.Marks().relayoutAll = true;
    editor.LayoutQuestion(1);
  }
  TestLine& Line(int k) { return doc.Current().Lines[static_cast<std::size_t>(k)]; }
  void SetText(int k, const std::string& t) {
    Line(k).Text = t;
    Line(k).Pictures.assign(t.size());
  }

  // Members are built in this order and destroyed in reverse, so what the editor, the controls and
  // the buttons are given must stand above them.
  TestDocument doc;
  FontCatalog fonts;
  FixedMeasurer measurer;
  QuietHost host;
  CommandHistory history;
  PictureEditor editor;
  Recorder recorder;
  FormatControls controls;
  PictureCommands buttons;
};

TEST_F(FormatAndButtonsTest, UpDownWrapsAndLoadingShowsTheStep) {
  Line(0).Format.Razmer = "36";
  controls.LoadLineFormat();
  // Size 36 is step 7, the last one: a step up goes round to step 1, size 7, and a step down from
  // there returns to 36.
  EXPECT_EQ(controls.State().upDown, 7);
  controls.UpDownClicked(true);
  EXPECT_EQ(controls.State().upDown, 1);
  EXPECT_EQ(controls.State().razmer, "7");
  EXPECT_EQ(Line(0).Format.Razmer, "7");
  controls.UpDownClicked(false);
  EXPECT_EQ(Line(0).Format.Razmer, "36");

  doc.SelectedLine = 3;
  Line(3).Format.Razmer = "24";
  controls.LoadLineFormat();
  EXPECT_EQ(recorder.shown.razmer, "24");
  EXPECT_EQ(recorder.shown.upDown, 6);
  // A size the file spells with a leading zero shows as the size it means, a signed one is no size at all.
  Line(3).Format.Razmer = "08";
  controls.LoadLineFormat();
  EXPECT_EQ(recorder.shown.razmer, "8");
  Line(3).Format.Razmer = "-3";
  controls.LoadLineFormat();
  EXPECT_EQ(recorder.shown.razmer, "-3");
  Line(3).Format.Razmer = "24";
  controls.LoadLineFormat();
  // With no line selected only the up-down follows the field, and nothing is stored.
  doc.SelectedLine = -1;
  controls.StyleChosen(2);
  for (int k = 0; k < kLinesPerQuestion; ++k) EXPECT_EQ(Line(k).Format.Nachert, 0);
}

TEST_F(FormatAndButtonsTest, ChoicesStoreIntoTheSelectedLineOnlyAndUndo) {
  doc.SelectedLine = 4;
  controls.StyleChosen(3);
  controls.FontChosen(7);
  for (int k = 0; k < kLinesPerQuestion; ++k) EXPECT_EQ(Line(k).Format.Nachert, k == 4 ? 3 : 0) << k;
  EXPECT_EQ(Line(4).Format.Shrift, 7);
  // Font 7 is the third name the fixture gave the catalog.
  EXPECT_EQ(fonts.FontNameOf(7), "Liberation Mono");
  EXPECT_EQ(controls.State().shriftText, "Liberation Mono");

  // Style and font are two steps, undone newest first: the font returns to 0, then the style.
  ASSERT_TRUE(history.Undo());
  EXPECT_EQ(Line(4).Format.Shrift, 0);
  ASSERT_TRUE(history.Undo());
  EXPECT_EQ(Line(4).Format.Nachert, 0);
  EXPECT_EQ(recorder.shown.nachert, 0);
  ASSERT_TRUE(history.Redo());
  EXPECT_EQ(Line(4).Format.Nachert, 3);
}

TEST_F(FormatAndButtonsTest, ScriptFontThereAndBackRestoresEveryCommittedLine) {
  AppendQuestion(doc);  // question 2 is pending: not converted
  doc.Questions[0].Lines[1].Format.Shrift = 1;
  ScriptFontMode heard = ScriptFontMode::Russian;
  controls.SetScriptFontListener([&](ScriptFontMode m) { heard = m; });
  controls.SwitchScriptFont(ScriptFontMode::Kazakh);
  EXPECT_EQ(heard, ScriptFontMode::Kazakh);
  EXPECT_EQ(doc.Questions[0].Lines[1].Format.Shrift, 4);
  EXPECT_EQ(doc.Questions[0].Lines[0].Format.Shrift, 3);
  EXPECT_EQ(doc.Questions[1].Lines[0].Format.Shrift, 0);
  EXPECT_EQ(recorder.shown.shriftText, "TimesKaz");
  // A second conversion would turn font 4 into 7, another font altogether.
  controls.SwitchScriptFont(ScriptFontMode::Kazakh);  // already Kazakh: nothing moves again
  EXPECT_EQ(doc.Questions[0].Lines[1].Format.Shrift, 4);
  controls.SwitchScriptFont(ScriptFontMode::Russian);
  EXPECT_EQ(doc.Questions[0].Lines[1].Format.Shrift, 1);
  EXPECT_EQ(doc.Questions[0].Lines[0].Format.Shrift, 0);
  EXPECT_EQ(recorder.shown.shriftText, "Times New Roman");
  // One undo takes back the whole switch to Russian, so the mode and the fonts of the lines return
  // together.
  ASSERT_TRUE(history.Undo());
  EXPECT_EQ(doc.ScriptFont, ScriptFontMode::Kazakh);
  EXPECT_EQ(doc.Questions[0].Lines[0].Format.Shrift, 3);
}

TEST_F(FormatAndButtonsTest, InsertReplacesTheFirstSlotAndFailsOnAnEmptyLine) {
  doc.SelectedLine = 1;
  buttons.Insert(nullptr);  // the clipboard holds text: nothing at all
  EXPECT_TRUE(recorder.status.empty());
  buttons.Insert(Picture(30, 20));
  buttons.Insert(Picture(50, 40));
  EXPECT_EQ(Line(1).Pictures[0].Width, 50);
  EXPECT_TRUE(recorder.enabled);
  EXPECT_EQ(editor.SelectedPicture(), 0);
  EXPECT_TRUE(editor.MarkersShown());

  doc.SelectedLine = 2;
  buttons.Insert(Picture(30, 20));
  EXPECT_EQ(recorder.status, InsertFailedStatus());
  EXPECT_FALSE(recorder.enabled);
  buttons.Open(nullptr);
  EXPECT_EQ(recorder.status, OpenFailedStatus());
  ASSERT_TRUE(history.Undo());
  EXPECT_EQ(Line(1).Pictures[0].Width, 30);
}

TEST_F(FormatAndButtonsTest, DeleteAndRestoreActOnTheSelectedPicture) {
  // No picture is selected yet, so both buttons only report their failure.
  buttons.Delete();
  EXPECT_EQ(recorder.status, DeleteFailedStatus());
  buttons.Restore();
  EXPECT_EQ(recorder.status, RestoreFailedStatus());

  doc.SelectedLine = 0;
  const PicturePtr p = Picture(60, 45);
  // Set past the history: the two undo steps at the end are then the restore and the delete alone.
  SetSlot(Line(0), 2, PictureSlot{p, 40, 30});  // dragged before the third character and made smaller
  editor.Marks().relayoutAll = true;
  editor.LayoutQuestion(1);
  editor.SelectPicture(0, 2);
  // Restore goes back to the picture's own size, from 40 by 30 to 60 by 45.
  buttons.Restore();
  EXPECT_EQ(Line(0).Pictures[2].Width, 60);
  EXPECT_EQ(Line(0).Pictures[2].Height, 45);
  EXPECT_FALSE(editor.MarkersShown());

  // Restoring took the markers away, so the picture is selected again for the delete.
  editor.SelectPicture(0, 2);
  buttons.Delete();
  EXPECT_FALSE(Line(0).Pictures[2].HasPicture());
  // Only the slot is emptied; the character it stood before remains.
  EXPECT_EQ(Line(0).Text, "abcd ");
  EXPECT_FALSE(recorder.preview);
  EXPECT_FALSE(recorder.enabled);
  // The first undo brings the picture back at its restored width of 60, the second at the width of
  // 40 it had before.
  ASSERT_TRUE(history.Undo());
  EXPECT_EQ(Line(0).Pictures[2].Width, 60);
  ASSERT_TRUE(history.Undo());
  EXPECT_EQ(Line(0).Pictures[2].Width, 40);
}

}  // namespace
}  // namespace kvizor::authoring
