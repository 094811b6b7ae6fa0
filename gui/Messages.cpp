#include "gui/Messages.h"

#include "platform/Notice.h"

std::atomic<HWND> ConsoleWindow{nullptr};
std::atomic<HWND> TraceWindow{nullptr};
std::atomic<HWND> ScriptDisplayWindow{nullptr};

void PostNoticeAs(TNotice& notice, HWND window, UINT msg) {
  notice.Connect([window, msg] { PostMessage(window, msg, 0, 0); });
}
