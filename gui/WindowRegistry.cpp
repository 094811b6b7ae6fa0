#include "gui/WindowRegistry.h"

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

std::optional<TWindowId> CommandWindow(long number) {
  switch (number) {
  case 1: return TWindowId::CoreDisplay;
  case 2: return TWindowId::Reader;
  case 3: return TWindowId::Printer;
  case 4: return TWindowId::Tape;
  case 5: return TWindowId::Trace;
  default: return std::nullopt;
  }
}

std::optional<TWindowId> LabelWindow(int tag) {
  switch (tag) {
  case 1: return TWindowId::Trace;
  case 2: return TWindowId::CoreDisplay;
  case 3: return TWindowId::Reader;
  case 4: return TWindowId::Printer;
  case 5: return TWindowId::Tape;
  case 6: return TWindowId::CharMap;
  default: return std::nullopt;
  }
}
