/*
 * Keeps the filled slots as a vector sorted by index, beside a separate count of all slots.
 * Lookups and edits find their place by binary search, and edits that move slots renumber the
 * entries behind them, so the order holds without sorting.
 */
#include "document/slot_list.h"

#include <algorithm>

namespace kvizor {

std::vector<SlotList::Entry>::iterator SlotList::LowerBound(std::size_t i) {
  return std::lower_bound(filled_.begin(), filled_.end(), i,
                          [](const Entry& e, std::size_t index) { return e.index < index; });
}

std::vector<SlotList::Entry>::const_iterator SlotList::LowerBound(std::size_t i) const {
  return std::lower_bound(filled_.begin(), filled_.end(), i,
                          [](const Entry& e, std::size_t index) { return e.index < index; });
}

const PictureSlot& SlotList::operator[](std::size_t i) const {
  // An index without an entry, even one past size(), gets this one shared empty slot.
  static const PictureSlot kEmpty;
  auto it = LowerBound(i);
  return it != filled_.end() && it->index == i ? it->slot : kEmpty;
}

void SlotList::Set(std::size_t i, PictureSlot slot) {
  if (i >= size_) return;
  auto it = LowerBound(i);
  const bool present = it != filled_.end() && it->index == i;
  if (slot.IsEmpty()) {
    if (present) filled_.erase(it);
  } else if (present) {
    it->slot = std::move(slot);
  } else {
    filled_.insert(it, Entry{i, std::move(slot)});
  }
}

void SlotList::Insert(std::size_t i, std::size_t n) {
  if (i > size_) i = size_;
  // Adding the same n to the whole tail keeps it sorted.
  for (auto it = LowerBound(i); it != filled_.end(); ++it) it->index += n;
  size_ += n;
}

void SlotList::Erase(std::size_t i, std::size_t n) {
  if (i >= size_) return;
  n = std::min(n, size_ - i);
  auto first = LowerBound(i);
  auto last = LowerBound(i + n);
  // Renumber before erasing, which would invalidate last: with entries 2, 5 and 9, Erase(4, 3)
  // turns 9 into 6, then drops 5.
  for (auto it = last; it != filled_.end(); ++it) it->index -= n;
  filled_.erase(first, last);
  size_ -= n;
}

void SlotList::resize(std::size_t n) {
  if (n < size_) filled_.erase(LowerBound(n), filled_.end());
  size_ = n;
}

void SlotList::assign(std::size_t n) {
  filled_.clear();
  size_ = n;
}

void SlotList::push_back(PictureSlot slot) {
  // Grow first, since Set ignores an index at or past size_.
  ++size_;
  Set(size_ - 1, std::move(slot));
}

void SlotList::clear() {
  filled_.clear();
  size_ = 0;
}

}  // namespace kvizor
