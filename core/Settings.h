#pragma once
// What the run loop looks at before every instruction: the processor state and the Resume flag,
// the console stops, Turbo, the uninitialised-read check, the core size and the Instructions and
// Details trace options. Every store counts in SettingsGeneration, so the loop reads one word per
// instruction and the settings themselves only after one of them has changed.
#include <atomic>
#include <cstdint>

extern std::atomic<uint32_t> SettingsGeneration;

template <class T> class TSetting {
public:
  constexpr TSetting(T value = T()) noexcept : Value(value) {}
  TSetting(const TSetting&) = delete;
  TSetting& operator=(const TSetting&) = delete;

  operator T() const noexcept { return Value.load(std::memory_order_relaxed); }
  T Get() const noexcept { return Value.load(std::memory_order_relaxed); }
  // The value first, then the count: a reader that sees the new count sees the new value.
  TSetting& operator=(T value) noexcept {
    Value.store(value, std::memory_order_relaxed);
    SettingsGeneration.fetch_add(1, std::memory_order_release);
    return *this;
  }

private:
  std::atomic<T> Value;
};
