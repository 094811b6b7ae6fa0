#include "console/WindowRegistry.h"

#include <array>

namespace {
std::array<QPointer<QWidget>, static_cast<size_t>(TWindowId::Count)>& Windows() {
  static std::array<QPointer<QWidget>, static_cast<size_t>(TWindowId::Count)> windows;
  return windows;
}
} // namespace

void RegisterWindow(TWindowId id, QWidget* window) {
  Windows()[static_cast<size_t>(id)] = window;
}

QWidget* FindWindow(TWindowId id) {
  return Windows()[static_cast<size_t>(id)].data();
}
