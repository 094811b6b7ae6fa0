// Memory for large buffers: pieces a huge page can back, and containers that move onto them.
#include "platform/BigMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {
TEST(BigMemory, PiecesStartOnAHugePageBoundaryAndHoldWhatWasAsked) {
  for (size_t bytes : {size_t{1}, BigPieceSize - 1, BigPieceSize, 3 * BigPieceSize + 7}) {
    auto* memory = static_cast<unsigned char*>(BigAllocate(bytes));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(memory) % BigPieceSize, 0u) << bytes;
    std::memset(memory, 0xA5, bytes);
    EXPECT_EQ(memory[0], 0xA5);
    EXPECT_EQ(memory[bytes - 1], 0xA5);
    BigFree(memory, bytes);
  }
}

TEST(BigMemory, AVectorGrowsFromTheHeapOntoPiecesAndKeepsItsContents) {
  std::vector<uint32_t, TBigAllocator<uint32_t>> values;
  const uint32_t count = 3 * BigPieceSize / sizeof(uint32_t);
  for (uint32_t i = 0; i < count; ++i)
    values.push_back(i * 2654435761u);
  ASSERT_EQ(values.size(), count);
  for (uint32_t i = 0; i < count; i += 4099)
    EXPECT_EQ(values[i], i * 2654435761u) << i;
  EXPECT_EQ(reinterpret_cast<uintptr_t>(values.data()) % BigPieceSize, 0u);
  values.resize(10);
  values.shrink_to_fit(); // back to the heap
  EXPECT_EQ(values[9], 9 * 2654435761u);
}
} // namespace
