#pragma once
// The picture editor's geometry as plain data: where each item of a question stands, the eight size
// markers, the rectangle a marker drag draws, the drop target of a picture drag and the background tiles.
// Nothing here paints; the view paints what these say and the tests check them without a window.

#include <array>
#include <string>
#include <vector>

namespace kvizor::authoring {

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// One placed item. A line of n characters has 2n items: the picture of slot k at 2k, its glyph at 2k+1.
struct LayoutItem {
  int left = 0, top = 0, width = 0, height = 0;
  int rowHeight = 0;  // the height of the row it was placed in; items stand on the row's bottom line
  bool placed = false;

  Rect Bounds() const { return {left, top, left + width, top + height}; }
  int RowTop() const { return top + height - rowHeight; }
};

inline bool IsPictureItem(int index) { return index % 2 == 0; }

// "I_" line "_" question "_" index for a picture item, "L_" ... for a glyph item; question from 0. A picture
// item's name is the name of its file in the project (the same function the project writer uses).
std::string ItemNameOf(int line, int questionIndex, int itemIndex);

struct LineLayout {
  std::vector<LayoutItem> items;
};

struct QuestionLayout {
  int questionIndex = -1;  // from 0; -1 when nothing is laid out
  bool visible = false;
  std::array<LineLayout, 6> lines;
};

constexpr int kMarkerCount = 8;
constexpr int kMarkerSize = 5;
// The marker tags 1..8: top-left, top, top-right, right, bottom-right, bottom, bottom-left, left.
// The top-left corner of marker tag t is at index t-1.
std::array<Rect, kMarkerCount> MarkerRects(const Rect& item);

// The resize rectangle while marker `tag` is dragged; x and y are the mouse position relative to the
// marker's top-left corner, `pressed` the picture's bounds when the drag began. An edge that reaches or
// passes the opposite edge is held 3 pixels from it.
Rect TrackMarker(int tag, int x, int y, const Rect& pressed);

// The drop target while picture item `pictureIndex` of a line is dragged, with x and y relative to the
// picture: the index of the glyph under the mouse plus 1; 0 while the mouse is still over the picture.
// When no glyph is under the mouse the last glyph is taken. `caret` receives the caret mark.
int DropTargetOf(const std::vector<LayoutItem>& items, int pictureIndex, int x, int y, Rect* caret);

// Where the background picture is tiled and how big the backdrop is.
struct BackgroundTiling {
  int columns = 0;  // tiles at (i * picture width, j * picture height) for i < columns, j < rows
  int rows = 0;
  int backdropWidth = 0;
  int backdropHeight = 0;
};
struct BackgroundInput {
  bool hasPicture = false;
  int pictureWidth = 0, pictureHeight = 0;
  int windowWidth = 0, windowHeight = 0;  // the whole window, frame included
  int clientWidth = 0, clientHeight = 0;
  int contentHeight = 0;  // the bottom of the last laid-out line
};
BackgroundTiling TileBackground(const BackgroundInput& in);

}  // namespace kvizor::authoring
