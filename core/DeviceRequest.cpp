#include "core/DeviceRequest.h"

#include "core/Messages.h"

void SendDeviceRequest(HWND window, uint16_t op, uint16_t modifier, uint8_t flags,
                       const std::string& text) {
  TDeviceRequest request{op, modifier, flags, text.empty() ? nullptr : &text};
  SendMessage(window, WM_DEVICEREQUEST, 0, reinterpret_cast<LPARAM>(&request));
}

LRESULT SendTapePatch(HWND window, uint16_t unit, int32_t position, uint16_t value) {
  TTapePatch patch{unit, position, value};
  return SendMessage(window, WM_TAPEPATCH, 0, reinterpret_cast<LPARAM>(&patch));
}
