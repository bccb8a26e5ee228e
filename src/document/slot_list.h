#pragma once
// The picture slots of one line: one per character, but stored only where a slot holds something.
// A 40-million-character line with no picture must not cost 24 bytes per character; most lines hold no
// picture at all, and the few that do hold a handful.

#include <cstddef>
#include <vector>

#include "document/picture.h"

namespace kvizor {

struct PictureSlot {
  PicturePtr Bitmap;  // may be null, or present with an empty raster (a picture the user must supply again)
  int Width = 0;      // displayed size; 0 and 0 when the slot holds no picture
  int Height = 0;
  // A slot has no stored name: its name is its place, PictureNameOf(line, question, slot). A stored name
  // would go stale whenever questions or characters move, and files would be written under old names.

  bool HasPicture() const { return Width != 0 && Height != 0; }
  bool IsEmpty() const { return !Bitmap && Width == 0 && Height == 0; }
  friend bool operator==(const PictureSlot&, const PictureSlot&) = default;
};

class SlotList {
 public:
  struct Entry {
    std::size_t index;
    PictureSlot slot;
    friend bool operator==(const Entry&, const Entry&) = default;
  };

  SlotList() = default;
  explicit SlotList(std::size_t n) : size_(n) {}

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // An empty slot where nothing is stored. There is deliberately no mutable access: a reference that could
  // be written through would have to store every slot it was taken for.
  const PictureSlot& operator[](std::size_t i) const;
  // Storing an empty slot frees it. i must be below size().
  void Set(std::size_t i, PictureSlot slot);
  // n empty slots before slot i (i <= size()); the slots from i on move up with their characters.
  void Insert(std::size_t i, std::size_t n = 1);
  // Removes slots i .. i+n-1 (clipped to size()); later slots move down.
  void Erase(std::size_t i, std::size_t n = 1);
  void resize(std::size_t n);
  void assign(std::size_t n);
  void push_back(PictureSlot slot);
  void clear();

  std::size_t FilledCount() const { return filled_.size(); }
  const std::vector<Entry>& Filled() const { return filled_; }

  friend bool operator==(const SlotList&, const SlotList&) = default;

 private:
  // First stored entry whose index is at least i.
  std::vector<Entry>::iterator LowerBound(std::size_t i);
  std::vector<Entry>::const_iterator LowerBound(std::size_t i) const;

  std::size_t size_ = 0;
  std::vector<Entry> filled_;  // sorted by index, no empty slot
};

}  // namespace kvizor
