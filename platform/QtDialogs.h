#pragma once
// Qt message boxes behind MessageDlg and ShowErrorBox, for the windowed program.
//
// A box always runs on the window thread. Called there, the presenter shows it directly; from a
// worker thread it sends the request to the window thread with SendMessage and waits for the
// answer. A send rather than a blocking queued invoke: ShutdownMessages() releases a worker
// waiting for a box that will never be shown, where Qt's blocking invoke would hang the program's
// end. A box that is not shown prints its text on stderr and answers its default button.
#include "platform/Dialogs.h"

#include <QString>
#include <string>

// Window thread, once the QApplication exists; without one (a QCoreApplication only) it leaves
// boxes on stderr. Boxes are Qt message boxes until the application object is destroyed.
void InstallQtMessageBoxes();

// Window thread, once the application object exists: a presenter any thread may call, which runs
// `show` on the window thread. InstallQtMessageBoxes wraps the Qt box with it.
TMessageBoxPresenter OnWindowThread(TMessageBoxPresenter show);

// The text as a box shows it: lines separated by CR (or CR LF) become line breaks. UTF-8 when it
// is valid UTF-8, else one character per byte.
QString MessageBoxText(const std::string& text);
