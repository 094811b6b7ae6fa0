#pragma once
// Memory for large buffers (a deck of cards, a listing, a file read whole), taken in pieces of
// 2 MB advised for the system's huge pages. On a virtual machine a first touch of an ordinary 4 KB
// page can cost tens of microseconds, so a listing of a few megabytes spent more time in page
// faults than in the program; a huge page is one fault for 512 of them. Where the system offers
// no huge pages this is ordinary memory, mapped at once.
//
// Any thread. Small requests are not worth a piece of 2 MB: TBigAllocator sends them to the heap.
#include <cstddef>
#include <new>

constexpr size_t BigPieceSize = size_t{2} << 20;
// Below this a TBigAllocator uses the heap.
constexpr size_t BigThreshold = size_t{128} << 10;

// bytes rounded up to whole pieces; throws std::bad_alloc when the system has no memory.
void* BigAllocate(size_t bytes);
// bytes as given to BigAllocate.
void BigFree(void* memory, size_t bytes) noexcept;

// For containers that grow large: a vector of a million entries lands on huge pages.
template <class T> struct TBigAllocator {
  using value_type = T;
  TBigAllocator() = default;
  template <class U> TBigAllocator(const TBigAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
    if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    const size_t bytes = n * sizeof(T);
    if (bytes < BigThreshold) return static_cast<T*>(::operator new(bytes));
    return static_cast<T*>(BigAllocate(bytes));
  }
  void deallocate(T* p, size_t n) noexcept {
    const size_t bytes = n * sizeof(T);
    if (bytes < BigThreshold)
      ::operator delete(p);
    else
      BigFree(p, bytes);
  }
  template <class U> bool operator==(const TBigAllocator<U>&) const noexcept { return true; }
};
