/*
 * Holds the compact picture-slot list to the behaviour of a plain vector that receives the same
 * edits, then checks a forty-million-slot list through its size and filled entries. Slots here
 * carry no bitmap, so a width above zero is what makes one count as filled.
 */
#include "document/slot_list.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace kvizor {
namespace {

PictureSlot Slot(int w) { return PictureSlot{nullptr, w, w}; }

// Every operation checked against a plain vector of slots, the layout the compact list stands in for.
TEST(SlotList, BehavesAsOneSlotPerCharacterUnderRandomEdits) {
  // The fixed seed lets a failing round and step be reproduced with the same standard library.
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    SlotList list;
    std::vector<PictureSlot> model;
    for (int step = 0; step < 200; ++step) {
      const std::size_t size = model.size();
      // The position may equal the size, so inserts can land at the very end; erasing and setting
      // skip that value.
      const std::size_t at = std::uniform_int_distribution<std::size_t>(0, size)(rng);
      const std::size_t n = std::uniform_int_distribution<std::size_t>(1, 4)(rng);
      switch (std::uniform_int_distribution<int>(0, 5)(rng)) {
        case 0:
          list.Insert(at, n);
          model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), n, PictureSlot{});
          break;
        case 1:
          if (at < size) {
            // The vector needs a clipped count, but the list is given the raw one and must clip it
            // itself: with size 5, at 4 and n 3, one slot goes.
            const std::size_t m = std::min(n, size - at);
            list.Erase(at, n);
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(at),
                        model.begin() + static_cast<std::ptrdiff_t>(at + m));
          }
          break;
        case 2:
        case 3:
          if (at < size) {
            const int w = std::uniform_int_distribution<int>(0, 3)(rng);  // 0 frees the slot
            list.Set(at, Slot(w));
            model[at] = Slot(w);
          }
          break;
        case 4:
          list.push_back(Slot(5));
          model.push_back(Slot(5));
          break;
        case 5:
          list.resize(at);
          model.resize(at);
          break;
      }
      ASSERT_EQ(list.size(), model.size());
      std::size_t filled = 0;
      for (std::size_t i = 0; i < model.size(); ++i) {
        ASSERT_EQ(list[i], model[i]) << "round " << round << " step " << step << " slot " << i;
        filled += model[i].IsEmpty() ? 0 : 1;
      }
      ASSERT_EQ(list.FilledCount(), filled);
    }
  }
}

TEST(SlotList, AHugeEmptyLineStoresNothing) {
  SlotList list(40'000'000);
  list.Set(39'999'999, Slot(2));
  // One slot inserted in front moves the filled slot from index 39,999,999 to 40,000,000.
  list.Insert(0);
  EXPECT_EQ(list.size(), 40'000'001u);
  ASSERT_EQ(list.FilledCount(), 1u);
  EXPECT_EQ(list.Filled()[0].index, 40'000'000u);
  EXPECT_TRUE(list[40'000'000].HasPicture());
  EXPECT_FALSE(list[5].HasPicture());
  // Out of range is an empty slot, never a stray write.
  list.Set(list.size(), Slot(1));
  EXPECT_EQ(list.FilledCount(), 1u);
  EXPECT_TRUE(list[list.size()].IsEmpty());
}

}  // namespace
}  // namespace kvizor
