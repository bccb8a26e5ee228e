/*
 * Turns item rectangles and mouse offsets into item names, marker squares, resized bounds, drop
 * targets and background tile counts. The functions keep no state between calls, so the caller
 * passes everything in again each time. During a resize that means the bounds from the start of
 * the drag: offsets are added to them afresh and would pile up on bounds already changed.
 */
#include "authoring/picture_geometry.h"

#include <algorithm>

#include "document/model.h"

namespace kvizor::authoring {

std::string ItemNameOf(int line, int questionIndex, int itemIndex) {
  // A picture is named by its slot, a glyph by its raw item index: item 4 asks for slot 2, item 5
  // keeps the 5.
  if (IsPictureItem(itemIndex)) return PictureNameOf(line, questionIndex, itemIndex / 2);
  return "L_" + std::to_string(line) + "_" + std::to_string(questionIndex) + "_" + std::to_string(itemIndex);
}

std::array<Rect, kMarkerCount> MarkerRects(const Rect& item) {
  const int l = item.left, t = item.top, w = item.Width(), h = item.Height();
  // For a 100 by 60 item at 0,0 the top middle square starts at 48,0 and the bottom right one at
  // 95,55, so both end inside the item.
  const int lefts[kMarkerCount] = {l, l + w / 2 - 2, l + w - 5, l + w - 5, l + w - 5, l + w / 2 - 2, l, l};
  const int tops[kMarkerCount] = {t, t, t, t + h / 2 - 2, t + h - 5, t + h - 5, t + h - 5, t + h / 2 - 2};
  std::array<Rect, kMarkerCount> rects;
  for (int i = 0; i < kMarkerCount; ++i)
    rects[static_cast<std::size_t>(i)] = {lefts[i], tops[i], lefts[i] + kMarkerSize, tops[i] + kMarkerSize};
  return rects;
}

Rect TrackMarker(int tag, int x, int y, const Rect& pressed) {
  Rect r = pressed;
  bool left = false, top = false, right = false, bottom = false;
  switch (tag) {
    case 1: {
      // A corner moves both its edges by one pixel count, taken from the axis that enlarges more:
      // x -10 and y -4 give -10, so width and height each grow by 10.
      const int d = std::min(x, y);
      r.left += d;
      r.top += d;
      left = top = true;
      break;
    }
    case 2: r.top += y; top = true; break;
    case 3: {
      const int d = std::max(x, -y);
      r.right += d;
      r.top -= d;
      right = top = true;
      break;
    }
    case 4: r.right += x; right = true; break;
    case 5: {
      const int d = std::max(x, y);
      r.right += d;
      r.bottom += d;
      right = bottom = true;
      break;
    }
    case 6: r.bottom += y; bottom = true; break;
    case 7: {
      const int d = std::max(-x, y);
      r.left -= d;
      r.bottom += d;
      left = bottom = true;
      break;
    }
    case 8: r.left += x; left = true; break;
    default: break;
  }
  constexpr int kHeld = 3;
  // Only a dragged edge is put back; the opposite one stays where it was.
  if (left && r.left >= r.right) r.left = r.right - kHeld;
  if (right && r.right <= r.left) r.right = r.left + kHeld;
  if (top && r.top >= r.bottom) r.top = r.bottom - kHeld;
  if (bottom && r.bottom <= r.top) r.bottom = r.top + kHeld;
  return r;
}

int DropTargetOf(const std::vector<LayoutItem>& items, int pictureIndex, int x, int y, Rect* caret) {
  if (pictureIndex < 0 || pictureIndex >= static_cast<int>(items.size())) return 0;
  const LayoutItem& picture = items[static_cast<std::size_t>(pictureIndex)];
  if (x >= 0 && x <= picture.width && y >= 0 && y <= picture.height) return 0;
  const int rowHeight = picture.rowHeight;
  const int mx = picture.left + x;
  const int my = y + (picture.top + picture.height - rowHeight);
  int found = -1;
  for (int g = 1; g < static_cast<int>(items.size()); g += 2) {
    const LayoutItem& glyph = items[static_cast<std::size_t>(g)];
    found = g;  // when nothing matches, the last glyph stays
    const int bottom = glyph.top + glyph.height;
    if (glyph.left <= mx && mx <= glyph.left + glyph.width && bottom - rowHeight <= my && my <= bottom) break;
  }
  if (found < 0) return 0;
  // The caret is written only when a target is found; on a return of 0 it keeps its old value.
  if (caret) {
    const LayoutItem& g = items[static_cast<std::size_t>(found)];
    *caret = {g.left, g.top + g.height - rowHeight, g.left + 2, g.top + g.height};
  }
  // Glyph item 3 gives 4, so 0 stays free to mean no target. The last glyph gives a number past
  // the last item.
  return found + 1;
}

BackgroundTiling TileBackground(const BackgroundInput& in) {
  BackgroundTiling t;
  if (in.hasPicture && in.pictureWidth > 0 && in.pictureHeight > 0) {
    const int h = std::max(in.contentHeight, in.windowHeight - 25);
    const int w = std::max(0, in.windowWidth - 9);
    // The added tile covers the remainder: 640 over 200 gives 4 columns. An exact fit such as 600
    // also gets 4.
    t.columns = w / in.pictureWidth + 1;
    t.rows = std::max(0, h) / in.pictureHeight + 1;
    t.backdropWidth = w;
    t.backdropHeight = h;
  } else {
    t.backdropWidth = in.clientWidth;
    t.backdropHeight = in.clientHeight;
  }
  return t;
}

}  // namespace kvizor::authoring
