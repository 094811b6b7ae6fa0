#include "platform/BigMemory.h"

#include <cstdint>
#include <sys/mman.h>

namespace {

size_t Rounded(size_t bytes) {
  return (bytes + BigPieceSize - 1) / BigPieceSize * BigPieceSize;
}

} // namespace

void* BigAllocate(size_t bytes) {
  const size_t size = Rounded(bytes == 0 ? 1 : bytes);
  if (size < bytes) throw std::bad_alloc();
  // A huge page must start on a 2 MB boundary: map a piece more and give back the ends.
  const size_t mapped = size + BigPieceSize;
  void* raw = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + BigPieceSize - 1) & ~(uintptr_t{BigPieceSize} - 1);
  if (aligned > start) ::munmap(raw, aligned - start);
  const uintptr_t end = start + mapped, used = aligned + size;
  if (end > used) ::munmap(reinterpret_cast<void*>(used), end - used);
  auto* memory = reinterpret_cast<void*>(aligned);
  // Advice only: without huge pages the memory is ordinary.
  ::madvise(memory, size, MADV_HUGEPAGE);
  return memory;
}

void BigFree(void* memory, size_t bytes) noexcept {
  if (memory != nullptr) ::munmap(memory, Rounded(bytes == 0 ? 1 : bytes));
}
