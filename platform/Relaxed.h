#pragma once
// A value several threads read and write without a lock. Relaxed atomics compile to plain moves
// on x86, so the processor's hot loop pays nothing, and ThreadSanitizer reports only real races.
#include <atomic>

template <class T> class TRelaxed {
public:
  constexpr TRelaxed(T value = T()) noexcept : Value(value) {}
  TRelaxed(const TRelaxed&) = delete;
  // Copies the value (BAR = IAR), not the variable.
  TRelaxed& operator=(const TRelaxed& other) noexcept { return *this = other.Get(); }

  operator T() const noexcept { return Value.load(std::memory_order_relaxed); }
  T Get() const noexcept { return Value.load(std::memory_order_relaxed); }
  TRelaxed& operator=(T value) noexcept {
    Value.store(value, std::memory_order_relaxed);
    return *this;
  }

private:
  std::atomic<T> Value;
};
