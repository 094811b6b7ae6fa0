#pragma once
// Runs an event handler as the window thread's default error handling does: an exception that
// escapes it is shown in the standard error box, and the program goes on.
#include "platform/Dialogs.h"

#include <exception>

template <class F> void Guarded(F&& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    ShowErrorBox(e.what());
  }
}
