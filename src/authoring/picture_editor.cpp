/*
 * Lays out one question as rows of characters and pictures and turns mouse events into selecting,
 * exchanging and resizing pictures. A line has two items per character, the picture slot at 2*i
 * and the character after it, and layout_ holds their places for a single question. LayoutQuestion
 * goes through the lines from the top, measuring the marked ones and shifting the others. Press
 * starts a drag, Move tracks it and Release stores the result, pushes an undo step and lays out
 * again. The selection is the document's SelectedLine together with selectedPicture_, and both
 * must be set for SelectedSlot to find a picture.
 */
#include "authoring/picture_editor.h"

#include <algorithm>

#include "authoring/line_change.h"
#include "document/cp1251.h"

namespace kvizor::authoring {
namespace {
// Without a known screen the window may still grow to a width every screen of the time had.
constexpr int kUnknownZoomLimit = 640;
constexpr int kScreenMargin = 30;
// After a refusal the window stays this much wider than the limit, so the refused word's row shows.
constexpr int kRefusedWindowExtra = 25;
}  // namespace

const std::string& ZoomRefusalMessage() {
  static const std::string text = Win(
      "Извините, дальнейшее увеличение не возможно. Если позволяет система - переключитесь в режим экрана с "
      "большим разрешением.");
  return text;
}

const std::string& LineSelectedStatus(int line) {
  static const std::array<std::string, kLinesPerQuestion> texts = {
      Win("Выбрана строка вопроса."),          Win("Выбрана первая строка ответа."),
      Win("Выбрана вторая строка ответа."),    Win("Выбрана третья строка ответа."),
      Win("Выбрана четвёртая строка ответа."), Win("Выбрана пятая строка ответа.")};
  // Out of range is clamped, not refused: -1 gives the text for the question line and 9 the one
  // for the fifth answer.
  return texts[static_cast<std::size_t>(std::clamp(line, 0, kLinesPerQuestion - 1))];
}

const std::string& PictureSelectedStatus(int line) {
  static const std::array<std::string, kLinesPerQuestion> texts = {
      Win("Выбран рисунок строки вопроса."),          Win("Выбран рисунок первой строки ответа."),
      Win("Выбран рисунок второй строки ответа."),    Win("Выбран рисунок третьей строки ответа."),
      Win("Выбран рисунок четвёртой строки ответа."), Win("Выбран рисунок пятой строки ответа.")};
  return texts[static_cast<std::size_t>(std::clamp(line, 0, kLinesPerQuestion - 1))];
}

int ZoomLimit(std::optional<int> screenWidth) {
  if (!screenWidth || *screenWidth <= 0) return kUnknownZoomLimit;
  // A screen 1024 wide allows a window of 994.
  return *screenWidth - kScreenMargin;
}

PictureEditor::PictureEditor(TestDocument& doc, const FontCatalog& fonts, GlyphMeasurer& measurer,
                             PictureEditorHost& host, CommandHistory* history)
    : doc_(doc), fonts_(fonts), measurer_(measurer), host_(host), history_(history) {}

// Tells whether a line's stored places can be reused: they must belong to this question, match the
// text's length and all be placed. An empty text counts as laid out, as it has no items.
bool PictureEditor::LaidOut(int questionIndex, int line) const {
  const TestLine* l = LineOf(doc_, questionIndex, line);
  if (!l || layout_.questionIndex != questionIndex) return false;
  const auto& items = layout_.lines[static_cast<std::size_t>(line)].items;
  if (items.size() != 2 * l->Text.size()) return false;
  return std::all_of(items.begin(), items.end(), [](const LayoutItem& i) { return i.placed; });
}

void PictureEditor::SetClientWidth(int width) {
  // Set before the host resizes, so that the layout goes on with the new width, and a Resized call
  // coming back with the same size is ignored unless overflow_ is set.
  clientWidth_ = width;
  host_.ResizeClientWidth(width);
}

// Called when a word needs more than the zoom limit. True means the line's size went down a step
// and the layout should be tried again; false means it was at the smallest step already.
bool PictureEditor::RefuseZoom(TestLine& line) {
  SetClientWidth(ZoomLimit(host_.ScreenWidth()) + kRefusedWindowExtra);
  // One layout can be refused several times while the size steps down; the flag keeps that to a
  // single message.
  if (!zoomMessageShown_) {
    zoomMessageShown_ = true;
    host_.ShowMessage(ZoomRefusalMessage());
  }
  // The size that made the word too wide steps back; at the smallest size there is nothing left to try.
  const int step = SizeStep(line.Format.Razmer);
  if (step <= 1) return false;
  line.Format.Razmer = RazmerOfStep(step - 1);
  // The size was changed in the document itself, so the host has to hear that the line's format is
  // no longer the one it last saw.
  host_.LineFormatChanged();
  return true;
}

// Places a line's items from height y0 and returns the height where the next line starts. It takes
// one word at a time, adds it to the row while it fits, and places the row once a word does not
// fit or the text ends.
int PictureEditor::LayoutLine(int questionIndex, int lineIndex, int y0) {
  TestLine* found = LineOf(doc_, questionIndex, lineIndex);
  if (!found) return y0;
  TestLine& line = *found;
  // Places of another question are dropped whole, because layout_ holds one question at a time.
  if (layout_.questionIndex != questionIndex) {
    layout_ = QuestionLayout{};
    layout_.questionIndex = questionIndex;
  }
  auto& items = layout_.lines[static_cast<std::size_t>(lineIndex)].items;
  const int count = static_cast<int>(2 * line.Text.size());
  items.resize(static_cast<std::size_t>(count));
  // An empty line takes no height, so the next one starts at the same y0.
  if (count == 0) return y0;

  // Each pass starts from the first item: a new window width or font size makes the rows placed so
  // far wrong.
  for (;;) {
    const GlyphFormat format = GlyphFormatOf(line.Format, fonts_);
    // W is the row's width including the word being tried, F the width of the words that fit, H
    // the greatest item height met so far in the line. `next` is the first item not yet accepted
    // and rowFirst the first one of the row.
    int y = y0, H = 0, next = 0, rowFirst = 0, W = 0, F = 0;
    int avail = clientWidth_;
    bool first = true;
    bool restart = false;
    while (next < count) {
      int n = 0;
      for (;;) {
        const int index = next + n;
        LayoutItem& item = items[static_cast<std::size_t>(index)];
        bool space = false;
        if (IsPictureItem(index)) {
          const PictureSlot& slot = line.Pictures[static_cast<std::size_t>(index / 2)];
          const bool has = slot.HasPicture();
          // A slot without a picture keeps its item at zero size, so the indexes stay in pairs
          // while the row gets no wider.
          item.width = has ? slot.Width : 0;
          item.height = has ? slot.Height : 0;
        } else {
          const unsigned char ch = static_cast<unsigned char>(line.Text[static_cast<std::size_t>(index / 2)]);
          const GlyphSize size = measurer_.Measure(ch, format);
          item.width = size.width;
          item.height = size.height;
          space = ch == ' ';
        }
        W += item.width;
        H = std::max(H, item.height);
        ++n;
        host_.Progress(next + n, count);
        // The space belongs to the word before it. In "ab cd" the first word takes 6 of the 10
        // items, three slots and three characters.
        if (space || next + n >= count) break;
      }
      if (W > avail && first) {
        // The first word of a row is wider than the window: the window grows to hold it, up to the limit.
        SetClientWidth(W);
        avail = W;
        // The window has already been widened to W; past the limit RefuseZoom sets it back to the
        // limit plus its extra.
        if (W > ZoomLimit(host_.ScreenWidth())) {
          if (RefuseZoom(line)) {
            restart = true;
            break;
          }
          // Even the smallest size is too wide. The line is given up, and the next one starts
          // below the rows finished so far.
          host_.Progress(0, count);
          return y;
        }
        // The window could grow, so earlier rows may now hold more words and the line starts over.
        host_.BackgroundChanged();
        restart = true;
        break;
      }
      first = false;
      // A row that fills the window exactly still counts its last word: aligning by the words before it
      // would push that word past the edge.
      if (W <= avail) F = W;
      // With 300 available and 250 taken, a word of 80 makes W 330. F stays 250 and n goes back to
      // 0, so the row is placed without the word, which is measured again as the first of the next
      // row.
      const bool wrapped = W > avail;
      if (wrapped) {
        // Makes Resized lay the question out again even when it reports an unchanged size.
        overflow_ = true;
        n = 0;
      }
      if (wrapped || next + n >= count) {
        first = true;
        int x = 0;
        // 1 centres, 2 aligns right and other values align left. A row of 250 in 300 starts at 25,
        // 50 or 0.
        const int align = line.Format.Vyravniv;
        if (align == 1) x = avail / 2 - F / 2;
        else if (align == 2) x = avail - F;
        // After a wrap n is 0, so the word that did not fit is left out; at the end of the text
        // its last word is included.
        for (int i = rowFirst; i < next + n; ++i) {
          LayoutItem& item = items[static_cast<std::size_t>(i)];
          item.left = x;
          // Items stand on the bottom of the row: with the row at 40 and 30 high, an item 12 high
          // gets top 58.
          item.top = y + H - item.height;
          item.rowHeight = H;
          item.placed = true;
          x = item.left + item.width;
        }
        W = 0;
        F = 0;
        y += H;
        // After a wrap `next` is still the word that did not fit, and that word opens the new row.
        rowFirst = next;
      }
      next += n;
      avail = clientWidth_;
    }
    if (restart) continue;
    if (markersShown_) PlaceMarkers();
    host_.Progress(0, count);
    return y;
  }
}

// Moves a line whose places still hold without measuring it again. A line that now starts at 80
// instead of 60 gets 20 added to each top; one without usable places is laid out in full.
int PictureEditor::ShiftLine(int questionIndex, int lineIndex, int y0) {
  if (!LaidOut(questionIndex, lineIndex)) return LayoutLine(questionIndex, lineIndex, y0);
  auto& items = layout_.lines[static_cast<std::size_t>(lineIndex)].items;
  if (items.empty()) return y0;
  const int d = y0 - items.front().RowTop();
  const int count = static_cast<int>(items.size());
  for (int i = 0; i < count; ++i) {
    items[static_cast<std::size_t>(i)].top += d;
    host_.Progress(i + 1, count);
  }
  host_.Progress(0, count);
  const LayoutItem& last = items.back();
  // Items stand on the bottom of their row, so the last one's lower edge is the lower edge of the
  // line.
  return last.top + last.height;
}

void PictureEditor::LayoutQuestion(int number) {
  const int q = number - 1;
  if (q < 0 || q >= doc_.SlotCount()) return;
  // The host may answer a width change by calling Resized, which can come back here. Just the
  // outermost call rearms the message, so nested layouts do not repeat it.
  if (layoutDepth_ == 0) zoomMessageShown_ = false;
  ++layoutDepth_;
  if (layout_.questionIndex != q) {
    layout_ = QuestionLayout{};
    layout_.questionIndex = q;
    // The selected index refers to items of the question that was just dropped.
    ClearPictureSelection();
  }
  const Question& question = doc_.Questions[static_cast<std::size_t>(q)];
  const int answers = std::clamp(question.VoprKolVariant, 0, kMaxAnswerLines);
  const MainTab tab = host_.CurrentTab();
  LayoutMarks& marks = host_.Marks();
  if (marks.relayoutAll || (tab != MainTab::Data && doc_.CheckBox0)) {
    marks.SetAllLines();
  } else if (doc_.SelectedLine >= 0 && doc_.SelectedLine < kLinesPerQuestion) {
    // The selected line is measured again even without a mark, so a change to its format or
    // pictures shows.
    marks.lines[static_cast<std::size_t>(doc_.SelectedLine)] = true;
  }
  int y = 0;
  for (int line = 0; line <= answers; ++line) {
    // Each line starts where the one above ended, so a line that grew pushes down the rest,
    // measured or not.
    y = marks.lines[static_cast<std::size_t>(line)] ? LayoutLine(q, line, y) : ShiftLine(q, line, y);
  }
  // Lines past the answer count are not part of the question.
  for (int line = answers + 1; line < kLinesPerQuestion; ++line) layout_.lines[static_cast<std::size_t>(line)].items.clear();
  layout_.visible = true;
  if (y != contentHeight_) {
    contentHeight_ = y;
    // The background depends on the content's height here, so it is left alone when that stays the
    // same.
    if (doc_.Background.PicturePresent) host_.BackgroundChanged();
  }
  // On other tabs no line stays selected; -1 makes the range checks in SelectedSlot, HitTest and
  // PlaceMarkers fail.
  if (tab != MainTab::Text && tab != MainTab::Graphics) doc_.SelectedLine = -1;
  // The marks are used up. Whoever wants another full layout has to set relayoutAll again before
  // calling.
  marks.ClearAll();
  // The slot may have been emptied or the text shortened since the picture was selected.
  if (selectedPicture_ >= 0 && !SelectedSlot()) ClearPictureSelection();
  if (markersShown_) PlaceMarkers();
  --layoutDepth_;
  host_.GeometryChanged();
}

void PictureEditor::ShowQuestionItems(int number) {
  const int q = number - 1;
  if (q < 0 || q >= doc_.SlotCount()) return;
  // Only the question on screen keeps its geometry; another one is laid out afresh when it is shown.
  if (layout_.questionIndex != q) {
    host_.Marks().relayoutAll = true;
    LayoutQuestion(number);
  }
  layout_.visible = true;
  host_.Marks().ClearAll();
  host_.GeometryChanged();
}

void PictureEditor::HideQuestionItems(int number) {
  // Hiding a question that is not the one held does nothing, so the old question can be hidden
  // after the next one has been laid out.
  if (layout_.questionIndex != number - 1) return;
  layout_.visible = false;
  caret_.reset();
  host_.GeometryChanged();
}

void PictureEditor::Resized(int clientWidth, int clientHeight) {
  // The first report just records the size, without laying anything out.
  if (!sizeKnown_) {
    sizeKnown_ = true;
    clientWidth_ = clientWidth;
    clientHeight_ = clientHeight;
    return;
  }
  if (clientWidth == clientWidth_ && clientHeight == clientHeight_ && !overflow_) return;
  clientWidth_ = clientWidth;
  clientHeight_ = clientHeight;
  // With no question on screen the new width is kept for the next layout.
  if (layout_.questionIndex < 0 || !layout_.visible) return;
  host_.Marks().relayoutAll = true;
  LayoutQuestion(layout_.questionIndex + 1);
  if (doc_.Background.PicturePresent) host_.BackgroundChanged();
  host_.Marks().ClearAll();
}

void PictureEditor::Forget() {
  layout_ = QuestionLayout{};
  ClearPictureSelection();
  moving_ = resizing_ = false;
  caret_.reset();
}

// Returns null unless the selected slot still holds a picture. The pointer leads into the
// document's own slot list, so copy the slot before writing to that line.
const PictureSlot* PictureEditor::SelectedSlot() const {
  if (selectedPicture_ < 0) return nullptr;
  const TestLine* line = LineOf(doc_, layout_.questionIndex, doc_.SelectedLine);
  const std::size_t slot = static_cast<std::size_t>(selectedPicture_ / 2);
  if (!line || slot >= line->Pictures.size() || !line->Pictures[slot].HasPicture()) return nullptr;
  return &line->Pictures[slot];
}

PictureEditor::Hit PictureEditor::HitTest(int x, int y) const {
  Hit hit;
  if (!layout_.visible) return hit;
  // Markers are tested first because they lie over the picture's edge. Their index counts from 1,
  // and Press takes 1 off again to find the rectangle.
  if (markersShown_) {
    for (int i = 0; i < kMarkerCount; ++i)
      if (markers_[static_cast<std::size_t>(i)].Contains(x, y)) return {Hit::Kind::Marker, doc_.SelectedLine, i + 1};
  }
  // The selected picture was brought to the front.
  if (selectedPicture_ >= 0 && doc_.SelectedLine >= 0 && doc_.SelectedLine < kLinesPerQuestion) {
    const auto& items = layout_.lines[static_cast<std::size_t>(doc_.SelectedLine)].items;
    if (selectedPicture_ < static_cast<int>(items.size()) &&
        items[static_cast<std::size_t>(selectedPicture_)].Bounds().Contains(x, y))
      return {Hit::Kind::Picture, doc_.SelectedLine, selectedPicture_};
  }
  for (int line = kLinesPerQuestion - 1; line >= 0; --line) {
    const auto& items = layout_.lines[static_cast<std::size_t>(line)].items;
    // Going backwards lets the later item win where two overlap.
    for (int i = static_cast<int>(items.size()) - 1; i >= 0; --i) {
      const LayoutItem& item = items[static_cast<std::size_t>(i)];
      // Empty slots have zero size and must not be hit in place of their neighbours.
      if (!item.placed || item.width <= 0 || item.height <= 0 || !item.Bounds().Contains(x, y)) continue;
      return {IsPictureItem(i) ? Hit::Kind::Picture : Hit::Kind::Glyph, line, i};
    }
  }
  return hit;
}

void PictureEditor::PlaceMarkers() {
  const int line = doc_.SelectedLine;
  if (selectedPicture_ < 0 || line < 0 || line >= kLinesPerQuestion) return;
  const auto& items = layout_.lines[static_cast<std::size_t>(line)].items;
  // The line may have been laid out with fewer items since; the markers then stay where they were.
  if (selectedPicture_ >= static_cast<int>(items.size())) return;
  markers_ = MarkerRects(items[static_cast<std::size_t>(selectedPicture_)].Bounds());
  markersShown_ = true;
  host_.GeometryChanged();
}

void PictureEditor::HideMarkers() {
  if (!markersShown_) return;
  markersShown_ = false;
  host_.GeometryChanged();
}

void PictureEditor::SelectPicture(int line, int slot) {
  if (!LineOf(doc_, doc_.VoprTek - 1, line)) return;
  doc_.SelectedLine = line;
  // Slot 3 is item 6. It must be set before the SelectedSlot call below, which reads it together
  // with SelectedLine.
  selectedPicture_ = 2 * slot;
  if (SelectedSlot()) PlaceMarkers();
  else ClearPictureSelection();
}

void PictureEditor::ClearPictureSelection() {
  selectedPicture_ = -1;
  moving_ = resizing_ = false;
  caret_.reset();
  HideMarkers();
}

void PictureEditor::ChangedByHistory(int questionIndex) {
  // A step in another question changes nothing on screen; ShowQuestionItems lays that question out
  // afresh when it is next shown.
  if (questionIndex != doc_.VoprTek - 1) return;
  // Undo or redo may have emptied or resized the selected slot, so the markers cannot be trusted
  // to fit.
  ClearPictureSelection();
  host_.Marks().relayoutAll = true;
  LayoutQuestion(doc_.VoprTek);
  host_.LineFormatChanged();
}

void PictureEditor::Press(int x, int y, MouseButton button) {
  const Hit hit = HitTest(x, y);
  const int q = layout_.questionIndex;
  switch (hit.kind) {
    case Hit::Kind::None: return;
    case Hit::Kind::Glyph:
      host_.ShowStatus(LineSelectedStatus(hit.line));
      doc_.SelectedLine = hit.line;
      // Clicking a character selects its line and drops the picture selection, which also takes
      // the markers away.
      selectedPicture_ = -1;
      HideMarkers();
      host_.LineSelected(hit.line);
      return;
    case Hit::Kind::Picture: {
      doc_.SelectedLine = hit.line;
      selectedPicture_ = hit.index;
      const PictureSlot& slot = LineOf(doc_, q, hit.line)->Pictures[static_cast<std::size_t>(hit.index / 2)];
      host_.PictureSelected(slot, button == MouseButton::Left);
      PlaceMarkers();
      host_.ShowStatus(PictureSelectedStatus(hit.line));
      // Other buttons select the picture without starting a drag.
      if (button == MouseButton::Left) {
        moving_ = true;
        dropTarget_ = 0;  // a click without a move must not reuse an earlier drag's target
        caret_.reset();
      }
      return;
    }
    case Hit::Kind::Marker: {
      PlaceMarkers();
      if (button != MouseButton::Left) return;
      const auto& items = layout_.lines[static_cast<std::size_t>(doc_.SelectedLine)].items;
      const Rect& marker = markers_[static_cast<std::size_t>(hit.index - 1)];
      resizing_ = true;
      markerTag_ = hit.index;
      markerLeft_ = marker.left;
      markerTop_ = marker.top;
      // The bounds at the press are kept for the whole drag. Move works out each new rectangle
      // from them, so rounding and limits do not add up from one mouse event to the next.
      pressedBounds_ = resizeRect_ = items[static_cast<std::size_t>(selectedPicture_)].Bounds();
      host_.GeometryChanged();
      return;
    }
  }
}

void PictureEditor::Move(int x, int y) {
  if (moving_) {
    const auto& items = layout_.lines[static_cast<std::size_t>(doc_.SelectedLine)].items;
    const LayoutItem& picture = items[static_cast<std::size_t>(selectedPicture_)];
    Rect caret;
    // The offset is measured from the picture's own corner. The picture stays in place during the
    // drag and just the caret shows the target; 0 means there is none.
    dropTarget_ = DropTargetOf(items, selectedPicture_, x - picture.left, y - picture.top, &caret);
    std::optional<Rect> next = dropTarget_ ? std::optional<Rect>(caret) : std::nullopt;
    // The host is told when the caret changes, not on each mouse event.
    if (next != caret_) {
      caret_ = next;
      host_.GeometryChanged();
    }
  } else if (resizing_) {
    const Rect next = TrackMarker(markerTag_, x - markerLeft_, y - markerTop_, pressedBounds_);
    if (!(next == resizeRect_)) {
      resizeRect_ = next;
      host_.GeometryChanged();
    }
  }
}

void PictureEditor::Release(int x, int y) {
  (void)x;
  (void)y;
  if (moving_) {
    moving_ = false;
    caret_.reset();
    host_.GeometryChanged();
    if (dropTarget_ == 0) return;
    const int from = selectedPicture_ / 2;
    // Targets are one slot higher than the slot they mean, which frees 0 for "none": 2 is slot 0
    // and 8 is slot 3.
    const int to = dropTarget_ / 2 - 1;
    dropTarget_ = 0;
    Exchange(doc_.SelectedLine, from, to);
  } else if (resizing_) {
    FinishResize();
  }
}

// Swaps two slots of a line, so an occupied target sends its picture to the place the dragged one
// left, and an empty target leaves that place empty.
void PictureEditor::Exchange(int lineIndex, int from, int to) {
  const int q = layout_.questionIndex;
  TestLine* found = LineOf(doc_, q, lineIndex);
  if (!found) return;
  TestLine& line = *found;
  const int size = static_cast<int>(line.Pictures.size());
  if (from < 0 || to < 0 || from >= size || to >= size) return;
  // Dropping a picture on its own slot leaves no undo step, but the selection and layout below are
  // still renewed.
  if (from != to) {
    const LineState before = CaptureLine(doc_, q, lineIndex);
    // Both are copied first, since the first SetSlot overwrites one of them.
    const PictureSlot a = line.Pictures[static_cast<std::size_t>(from)];
    const PictureSlot b = line.Pictures[static_cast<std::size_t>(to)];
    SetSlot(line, static_cast<std::size_t>(from), b);
    SetSlot(line, static_cast<std::size_t>(to), a);
    PushLineChange(history_, doc_, Win("Перемещение рисунка"), before,
                   [this](int question) { ChangedByHistory(question); });
  }
  // The selection follows the picture to its new slot.
  selectedPicture_ = 2 * to;
  doc_.SelectedLine = lineIndex;
  host_.Marks().relayoutAll = true;
  LayoutQuestion(doc_.VoprTek);
  // Placed after the layout, which gives the picture its new bounds.
  PlaceMarkers();
}

void PictureEditor::FinishResize() {
  resizing_ = false;
  const int q = layout_.questionIndex;
  const int lineIndex = doc_.SelectedLine;
  TestLine* found = LineOf(doc_, q, lineIndex);
  if (!found || selectedPicture_ < 0) return;
  TestLine& line = *found;
  const std::size_t slotIndex = static_cast<std::size_t>(selectedPicture_ / 2);
  if (slotIndex >= line.Pictures.size()) return;
  PictureSlot slot = line.Pictures[slotIndex];
  // A press on a marker that ends at the old size adds no undo step.
  if (slot.Width != resizeRect_.Width() || slot.Height != resizeRect_.Height()) {
    const LineState before = CaptureLine(doc_, q, lineIndex);
    slot.Width = resizeRect_.Width();
    slot.Height = resizeRect_.Height();
    SetSlot(line, slotIndex, slot);
    PushLineChange(history_, doc_, Win("Размер рисунка"), before, [this](int question) { ChangedByHistory(question); });
  }
  // This line alone needs measuring; LayoutQuestion shifts the ones below by the change in height.
  host_.Marks().lines[static_cast<std::size_t>(lineIndex)] = true;
  LayoutQuestion(doc_.VoprTek);
  PlaceMarkers();
}

}  // namespace kvizor::authoring
