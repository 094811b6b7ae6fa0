#pragma once
// The program's window messages and the handles of the windows that receive them. A window
// publishes its handle here when it is created and clears it when it is destroyed; senders read
// the handle at the moment they send. A null handle means the window does not exist (yet).
#include "platform/Messages.h"

#include <atomic>

constexpr UINT WM_TRACELINE = 0x8064;     // any thread to trace window, sent; lParam: std::string*
constexpr UINT WM_TRACEOPTIONS = 0x8065;  // any thread to trace window, posted: options changed
constexpr UINT WM_DISPLAYWIDTH = 0x812C;  // unit record display to its parent, posted
constexpr UINT WM_CPUREFRESH = 0x812D;    // processor and console to console, posted
constexpr UINT WM_CONSOLECOMMAND = 0x812E; // wParam: command code; lParam: argument
constexpr UINT WM_SCRIPTDISPLAY = 0x812F; // wParam: 0 show, 1 hide; posted
constexpr UINT WM_DEVICEREQUEST = 0x8130; // sent; lParam: TDeviceRequest*
constexpr UINT WM_CPUSUSPENDED = 0x8131;  // processor to console, posted
constexpr UINT WM_TAPEPATCH = 0x8132;     // script thread to tape window, sent; lParam: TTapePatch*

extern std::atomic<HWND> ConsoleWindow;
extern std::atomic<HWND> TraceWindow;
extern std::atomic<HWND> ReaderWindow;
extern std::atomic<HWND> PrinterWindow;
extern std::atomic<HWND> TapeWindow;
extern std::atomic<HWND> ScriptDisplayWindow;
