#pragma once
// The program's windows by role. Each window registers itself when it is created; the console
// shows, hides and places them through here, so a window that a later part of the program adds
// joins the console's Windows box and commands without the console knowing its class, and a
// command naming a window that does not exist changes nothing.
#include "gui/WindowIds.h"

#include <QPointer>
#include <QWidget>

#include <optional>

// Window thread only. A destroyed window unregisters itself (the entry is a guarded pointer).
void RegisterWindow(TWindowId id, QWidget* window);
QWidget* FindWindow(TWindowId id);

template <class T> T* FindForm(TWindowId id) {
  return qobject_cast<T*>(FindWindow(id));
}

// The window a show or hide command names (1 core, 2 card read-punch, 3 printer, 4 tape units,
// 5 trace); none for any other number.
std::optional<TWindowId> CommandWindow(long number);
// The window a label of the Windows box names by its tag (1 trace, 2 core, 3 card read-punch,
// 4 printer, 5 tape units, 6 character set processor); none for any other tag.
std::optional<TWindowId> LabelWindow(int tag);
