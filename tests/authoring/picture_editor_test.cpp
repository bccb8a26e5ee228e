/*
 * Drives a PictureEditor over one question and checks the pixel positions, window sizes, picture
 * slots and undo steps that come out, then tests background tiling and glyph formats on their own.
 * Fakes make the numbers exact: glyph sizes come from the point size alone, and the host records
 * what the editor asks of it. A test writes lines straight into the document, lays the question
 * out, then reads items or sends mouse events at coordinates taken from that layout. Document,
 * host and history are shared with the editor, so a change on either side is seen by the other.
 */
#include "authoring/picture_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "authoring/line_change.h"
#include "document/cp1251.h"

namespace kvizor::authoring {
namespace {

// Every character is as wide as the glyph's point size and twice as high: "10" gives 7 by 14.
class FixedMeasurer : public GlyphMeasurer {
 public:
  GlyphSize Measure(unsigned char, const GlyphFormat& format) override {
    return {format.pointSize, 2 * format.pointSize};
  }
};

class RecordingHost : public PictureEditorHost {
 public:
  MainTab CurrentTab() const override { return tab; }
  // Handed out by reference: the marks a test sets are the ones the editor reads at its next
  // layout.
  LayoutMarks& Marks() override { return marks; }
  std::optional<int> ScreenWidth() const override { return screen; }
  void ResizeClientWidth(int width) override { widths.push_back(width); }
  void Progress(int, int) override {}
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void ShowStatus(const std::string& text) override { status = text; }
  void LineFormatChanged() override { ++formatReloads; }
  void LineSelected(int line) override { selectedLines.push_back(line); }
  void PictureSelected(const PictureSlot&, bool left) override { pictureLeft.push_back(left); }
  void BackgroundChanged() override {}
  void GeometryChanged() override {}

  MainTab tab = MainTab::Text;
  LayoutMarks marks;
  // Wide enough to keep the zoom limit, the screen width minus 30, at 1250 and out of the way of
  // tests that do not lower it.
  std::optional<int> screen = 1280;
  std::vector<int> widths;
  std::vector<std::string> messages;
  std::string status;
  int formatReloads = 0;
  std::vector<int> selectedLines;
  std::vector<bool> pictureLeft;
};

PicturePtr Blank(int w, int h) {
  RasterImage r;
  r.width = w;
  r.height = h;
  r.rgb.assign(static_cast<std::size_t>(w * h * 3), 200);
  return MakePicture(std::move(r));
}

// The editor is built from references to the other members, so it is declared last: they exist
// before it and outlive it.
class PictureEditorTest : public ::testing::Test {
 protected:
  PictureEditorTest() : editor(doc, fonts, measurer, host, &history) {
    doc.VoprMax = 1;
    editor.Resized(633, 301);
  }

  TestLine& Line(int k) { return doc.Questions[0].Lines[static_cast<std::size_t>(k)]; }
  // Assigns the line one picture slot per character. The line count is only ever raised, so lines
  // may be set in any order.
  void SetText(int k, const std::string& text) {
    Line(k).Text = text;
    Line(k).Pictures.assign(text.size());
    doc.Questions[0].VoprKolVariant = std::max(doc.Questions[0].VoprKolVariant, k);
  }
  // Call this after SetText, which assigns the line's slots afresh.
  void PutPicture(int k, int slot, int w, int h) { SetSlot(Line(k), static_cast<std::size_t>(slot), {Blank(w, h), w, h}); }
  // Tests change lines behind the editor's back, so the whole question is marked before the
  // layout. A test of partial layout must call LayoutQuestion itself.
  void Layout() {
    editor.Marks().relayoutAll = true;
    editor.LayoutQuestion(1);
  }
  // Items alternate: item 2k is the picture slot before character k and item 2k + 1 is that
  // character's glyph. The reference points into the editor's current layout, so fetch it again
  // after a new one.
  const LayoutItem& Item(int line, int index) {
    return editor.Layout().lines[static_cast<std::size_t>(line)].items[static_cast<std::size_t>(index)];
  }
  // Returns plain numbers, which stay usable as mouse coordinates after the layout has changed.
  std::pair<int, int> Centre(int line, int index) {
    const LayoutItem& i = Item(line, index);
    return {i.left + i.width / 2, i.top + i.height / 2};
  }

  TestDocument doc;
  FontCatalog fonts;
  FixedMeasurer measurer;
  RecordingHost host;
  CommandHistory history;
  PictureEditor editor;
};

TEST_F(PictureEditorTest, OneRowLeftToRightInAWideWindow) {
  SetText(0, "ab cd ");
  Layout();
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(Item(0, 2 * k + 1).left, 7 * k) << k;
    EXPECT_EQ(Item(0, 2 * k + 1).top, 0);
    EXPECT_EQ(Item(0, 2 * k + 1).rowHeight, 14);
  }
  EXPECT_EQ(editor.ContentHeight(), 14);
  EXPECT_EQ(ItemNameOf(0, 0, 3), "L_0_0_3");
  // Even item 6 is picture slot 3, so both naming functions must agree on it.
  EXPECT_EQ(ItemNameOf(2, 4, 6), PictureNameOf(2, 4, 3));
}

TEST_F(PictureEditorTest, AlignmentUsesTheWidthOfTheWordsThatFitted) {
  SetText(0, "ab cd ");
  // Six glyphs of 7 make a row of 42: centred it starts at 316 - 21 = 295, right-aligned at 633 -
  // 42 = 591.
  struct Case { int align; int firstLeft; } cases[] = {{1, 633 / 2 - 42 / 2}, {2, 633 - 42}};
  for (const Case& c : cases) {
    Line(0).Format.Vyravniv = c.align;
    Layout();
    EXPECT_EQ(Item(0, 1).left, c.firstLeft) << c.align;
  }
  // Centring halves the window and the row each, rounding each down: an even window and an odd row (three
  // glyphs of 7) stand one pixel further right than halving their difference would put them.
  SetText(0, "ab ");
  Line(0).Format.Vyravniv = 1;
  for (auto [window, left] : {std::pair{632, 316 - 10}, std::pair{633, 316 - 10}, std::pair{631, 315 - 10}}) {
    editor.Resized(window, 301);
    Layout();
    EXPECT_EQ(Item(0, 1).left, left) << window;
  }
  SetText(0, "ab cd ");
  Line(0).Format.Vyravniv = 2;
  // A row that fills the window exactly ends at its right edge.
  editor.Resized(42, 301);
  Layout();
  EXPECT_EQ(Item(0, 11).left + Item(0, 11).width, 42);
}

TEST_F(PictureEditorTest, SecondWordWrapsUnderTheHighestItemMetSoFar) {
  SetText(0, "ab cd ");
  PutPicture(0, 3, 4, 30);  // before "c": met while the second word is measured
  // "ab " takes 21 pixels, and the picture with "cd " takes 4 + 21 = 25, so the second word fills
  // a row of its own exactly.
  editor.Resized(25, 301);
  Layout();
  EXPECT_EQ(Item(0, 1).top, 30 - 14);  // the first row already stands on a 30-pixel bottom line
  EXPECT_EQ(Item(0, 7).left, 4);       // "c" after its picture, on the second row
  // The second row spans 30 to 60, and the 14-pixel glyph stands on its bottom line.
  EXPECT_EQ(Item(0, 7).top, 30 + 30 - 14);
  EXPECT_TRUE(editor.Overflow());
}

TEST_F(PictureEditorTest, TallPictureRaisesEveryLaterRowAndTheNextLine) {
  SetText(0, "ab cd ef ");
  SetText(1, "x ");
  PutPicture(0, 0, 10, 300);
  // The first row is 10 + 21 = 31 wide. Another word of 21 would pass 40 each time, which gives
  // three rows, and each takes the picture's height of 300.
  editor.Resized(40, 301);
  Layout();
  EXPECT_EQ(Item(0, 0).top, 0);
  EXPECT_EQ(Item(0, 7).top, 300 + 300 - 14);  // "c"
  EXPECT_EQ(Item(0, 13).top, 600 + 300 - 14);  // "e"
  EXPECT_EQ(Item(1, 1).top, 900);
  EXPECT_EQ(editor.ContentHeight(), 914);
}

TEST_F(PictureEditorTest, WideWordWidensTheWindowUpToTheZoomLimit) {
  SetText(0, "abcdefgh ");
  editor.Resized(30, 301);
  Layout();
  // Nine glyphs of 7 need 63 pixels, and a word is not broken, so the window grows from 30 to 63.
  EXPECT_EQ(host.widths, std::vector<int>{63});
  EXPECT_EQ(Item(0, 17).left, 56);
  EXPECT_TRUE(host.messages.empty());

  // Past the screen's width minus 30 the size steps back and the window stays at the limit plus 25.
  host.widths.clear();
  host.screen = 150;
  Line(0).Format.Razmer = "24";  // 9 glyphs of 18: 162 > 120
  Layout();
  // The limit is 150 - 30 = 120. The window is first widened to 162, then the size drops to "18",
  // where nine glyphs of 13 take 117 and fit, and the window is set to 120 + 25 = 145.
  EXPECT_EQ(host.widths, (std::vector<int>{162, 145}));
  EXPECT_EQ(Line(0).Format.Razmer, "18");
  EXPECT_EQ(host.messages, std::vector<std::string>{ZoomRefusalMessage()});
  EXPECT_EQ(editor.ClientWidth(), 145);
  EXPECT_EQ(Item(0, 17).left, 8 * 13);

  // With no screen width known, a fixed limit applies.
  EXPECT_EQ(ZoomLimit(std::nullopt), 640);
}

TEST_F(PictureEditorTest, ZoomRefusalAtTheSmallestSizeEndsTheLine) {
  SetText(0, "abcdefghijklmnopqrstuvwxyz ");
  host.screen = 60;
  // 27 glyphs of 5 need 135 pixels against a limit of 30, and there is no smaller size to step
  // back to. The layout must still finish, with a single message and the window at 30 + 25 = 55.
  Line(0).Format.Razmer = "7";
  editor.Resized(30, 301);
  Layout();
  EXPECT_EQ(Line(0).Format.Razmer, "7");
  EXPECT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(editor.ClientWidth(), 55);
}

TEST_F(PictureEditorTest, DraggingAPictureExchangesSlotsAndUndoPutsThemBack) {
  SetText(0, "abcdef ");
  PutPicture(0, 0, 10, 10);
  PutPicture(0, 3, 20, 12);
  Layout();
  auto [px, py] = Centre(0, 0);
  editor.Press(px, py, MouseButton::Left);
  EXPECT_EQ(host.status, Win("Выбран рисунок строки вопроса."));
  EXPECT_TRUE(editor.MarkersShown());
  auto [gx, gy] = Centre(0, 7);  // the glyph of character 4
  editor.Move(gx, gy);
  ASSERT_TRUE(editor.CaretMark());
  // The caret stands at the left edge of the glyph under the mouse, because the drop goes into the
  // slot before that glyph.
  EXPECT_EQ(editor.CaretMark()->left, Item(0, 7).left);
  editor.Release(gx, gy);
  EXPECT_EQ(Line(0).Pictures[3].Width, 10);
  EXPECT_EQ(Line(0).Pictures[0].Width, 20);
  // The selection follows the picture to its new place: slot 3 is item 6.
  EXPECT_EQ(editor.SelectedPicture(), 6);
  EXPECT_EQ(Item(0, 7).left, Item(0, 6).left + 10);  // the picture now stands before "d"

  ASSERT_TRUE(history.Undo());
  EXPECT_EQ(Line(0).Pictures[0].Width, 10);
  EXPECT_EQ(Line(0).Pictures[3].Width, 20);
  ASSERT_TRUE(history.Redo());
  EXPECT_EQ(Line(0).Pictures[3].Width, 10);

  // A line changed outside the history since (here: a question made anew in the slot) is left alone.
  ASSERT_TRUE(history.Undo());
  ASSERT_TRUE(history.Redo());
  Line(0).Format.Nachert = 2;
  // The undo step still counts as taken, but it finds the line different from what it left and
  // does not touch the pictures.
  ASSERT_TRUE(history.Undo());
  EXPECT_EQ(Line(0).Pictures[3].Width, 10);
}

TEST_F(PictureEditorTest, ReleaseOutsideEveryGlyphGoesBeforeTheFinalSpaceAndAClickChangesNothing) {
  SetText(0, "abc ");
  PutPicture(0, 0, 30, 30);
  Layout();
  auto [px, py] = Centre(0, 0);
  editor.Press(px, py, MouseButton::Left);
  editor.Release(px, py);
  EXPECT_TRUE(Line(0).Pictures[0].HasPicture());
  // A press and release on the same picture must not leave an empty step in the history.
  EXPECT_FALSE(history.CanUndo());

  editor.Press(px, py, MouseButton::Left);
  editor.Move(500, 200);
  editor.Release(500, 200);
  EXPECT_FALSE(Line(0).Pictures[0].HasPicture());
  // Slot 3 lies before the space that ends "abc ".
  EXPECT_TRUE(Line(0).Pictures[3].HasPicture());
}

TEST_F(PictureEditorTest, MarkersFramePictureAndTrackTheirEdges) {
  // The frame is 41 by 31, and halves are rounded down: the top marker starts at 10 + 20 - 2 = 28.
  // Markers run clockwise from the top-left corner, so marker m[i] has tag i + 1 in TrackMarker.
  const auto m = MarkerRects({10, 20, 10 + 41, 20 + 31});
  EXPECT_EQ(m[1].left, 10 + 20 - 2);  // top
  EXPECT_EQ(m[3].left, 10 + 41 - 5);  // right
  EXPECT_EQ(m[3].top, 20 + 15 - 2);
  EXPECT_EQ(m[4].top, 20 + 31 - 5);  // bottom-right

  const Rect r{0, 0, 100, 50};
  // The x and y are mouse displacements. A corner moves both its edges by the larger outward
  // displacement: for tag 7, 4 to the right is inward and 2 down is outward, so left becomes -2
  // and bottom 52. A dragged edge stops 3 pixels short of the opposite one, as with tag 6 (bottom
  // 3) and tag 8 (left 97).
  struct Case { int tag, x, y; Rect expected; } cases[] = {
      {1, -10, -4, {-10, -10, 100, 50}}, {2, 0, 7, {0, 7, 100, 50}},   {3, 5, -2, {0, -5, 105, 50}},
      {4, 12, 0, {0, 0, 112, 50}},       {5, 3, 9, {0, 0, 109, 59}},    {6, 0, -60, {0, 0, 100, 3}},
      {7, 4, 2, {-2, 0, 100, 52}},       {8, 130, 0, {97, 0, 100, 50}},
  };
  for (const Case& c : cases) EXPECT_EQ(TrackMarker(c.tag, c.x, c.y, r), c.expected) << c.tag;
}

TEST_F(PictureEditorTest, RightMarkerDraggedPastTheLeftEdgeLeavesThreePixels) {
  SetText(0, "ab ");
  PutPicture(0, 0, 60, 20);
  Layout();
  auto [px, py] = Centre(0, 0);
  editor.Press(px, py, MouseButton::Left);
  // This first click only selects the picture, which brings up the markers that the second press
  // needs.
  editor.Release(px, py);
  const Rect right = editor.Markers()[3];
  editor.Press(right.left + 2, right.top + 2, MouseButton::Left);
  editor.Move(Item(0, 0).left - 40, right.top + 2);
  ASSERT_TRUE(editor.ResizeMark());
  EXPECT_EQ(editor.ResizeMark()->Width(), 3);
  editor.Release(Item(0, 0).left - 40, right.top + 2);
  EXPECT_EQ(Line(0).Pictures[0].Width, 3);
  EXPECT_EQ(Line(0).Pictures[0].Height, 20);
  // The line is laid out again after the release, so the first glyph closes up to the narrowed
  // picture.
  EXPECT_EQ(Item(0, 1).left, 3);
  ASSERT_TRUE(history.Undo());
  EXPECT_EQ(Line(0).Pictures[0].Width, 60);
}

TEST_F(PictureEditorTest, PressingAGlyphOfLineThreeSelectsTheLine) {
  for (int k = 0; k <= 3; ++k) SetText(k, "ab ");
  Layout();
  auto [gx, gy] = Centre(3, 3);
  editor.Press(gx, gy, MouseButton::Left);
  EXPECT_EQ(host.status, Win("Выбрана третья строка ответа."));
  EXPECT_EQ(doc.SelectedLine, 3);
  EXPECT_EQ(host.selectedLines, std::vector<int>{3});
  EXPECT_FALSE(editor.MarkersShown());
  EXPECT_EQ(editor.SelectedPicture(), -1);
}

TEST_F(PictureEditorTest, OnlyMarkedLinesReflowTheOthersMoveAsABlock) {
  SetText(0, "ab ");
  SetText(1, "cd ");
  Layout();
  EXPECT_EQ(Item(1, 1).top, 14);
  Line(0).Format.Razmer = "24";  // line 0 grows to 36 high
  doc.SelectedLine = 0;
  editor.LayoutQuestion(1);
  EXPECT_EQ(Item(0, 1).height, 36);
  EXPECT_EQ(Item(1, 1).top, 36);
  EXPECT_EQ(Item(1, 1).height, 14);
  // Outside the text tabs the selection is dropped.
  host.tab = MainTab::Data;
  editor.LayoutQuestion(1);
  EXPECT_EQ(doc.SelectedLine, -1);
}

TEST(BackgroundTiles, CoverTheWindowAndTheContent) {
  // Rows are the backdrop height divided by the tile height, plus one: 400 / 50 + 1 = 9 and 276 /
  // 50 + 1 = 6. An exact fit still gets the extra one, so a 624 by 276 tile gives 2 by 2. Without
  // a picture there are no tiles, and the backdrop is 625 by 274.
  struct Case { BackgroundInput in; BackgroundTiling out; } cases[] = {
      {{true, 100, 50, 633, 301, 625, 274, 400}, {7, 9, 624, 400}},
      {{true, 100, 50, 633, 301, 625, 274, 10}, {7, 6, 624, 276}},
      {{true, 624, 276, 633, 301, 625, 274, 0}, {2, 2, 624, 276}},
      {{false, 0, 0, 633, 301, 625, 274, 400}, {0, 0, 625, 274}},
  };
  for (const Case& c : cases) {
    const BackgroundTiling t = TileBackground(c.in);
    EXPECT_EQ(t.columns, c.out.columns);
    EXPECT_EQ(t.rows, c.out.rows);
    EXPECT_EQ(t.backdropWidth, c.out.backdropWidth);
    EXPECT_EQ(t.backdropHeight, c.out.backdropHeight);
  }
}

TEST(GlyphFormat, SizeColourAndStyle) {
  // Points are three quarters of the size, rounded down: "14" gives 10.5, hence 10.
  const std::pair<const char*, int> sizes[] = {{"7", 5}, {"10", 7}, {"12", 9}, {"14", 10}, {"18", 13}, {"24", 18}, {"36", 27}};
  for (auto [razmer, points] : sizes) EXPECT_EQ(GlyphPointSize(razmer), points) << razmer;
  // Text that is not a number falls back to 7 points, the same as "10".
  EXPECT_EQ(GlyphPointSize("x"), 7);
  EXPECT_EQ(ColorFromIndex(16).red, 0);
  EXPECT_EQ(ColorFromIndex(9).red, 255);
  FontCatalog fonts({"DejaVu Sans", "Liberation Serif", "Noto"});
  const GlyphFormat f = GlyphFormatOf(LineFormat{7, 3, 0, "24", 12}, fonts);
  EXPECT_EQ(f.fontName, "Noto");
  EXPECT_TRUE(f.bold && f.italic);
  EXPECT_EQ(f.blue, 255);
}

}  // namespace
}  // namespace kvizor::authoring
