#include "core/DeviceRequest.h"

#include "core/Exceptions.h"
#include "core/Registers.h"
#include "platform/Dialogs.h"

#include <new>

namespace {
// Runs one request under the device's lock and returns the message of its failure, if any. The
// error box is shown after the lock is released: the window may need the device while the box is
// up (to paint it), and the sender waits for the box either way.
std::string Carry(TDevice& device, const std::function<void()>& operation) {
  std::lock_guard guard(device.Lock());
  try {
    operation();
  } catch (const EProcessCheck& e) {
    // A storage check while the device moved data: the machine stops as for any device error.
    SetStop(MachineCheck, e.Message() + std::to_string(e.Address));
    return e.what();
  } catch (const std::bad_alloc&) {
    // Running on would fail the same way at every request: the machine stops, its output so far
    // kept.
    SetStop(MachineCheck, "Out of memory at: " + std::to_string(InstrAddr.Get()));
    return "Out of memory";
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

void Report(const std::string& failure) {
  if (!failure.empty()) ShowErrorBox(failure);
}
} // namespace

void OperateDevice(TDevice& device, const std::function<void()>& operation) {
  Report(Carry(device, operation));
}

void SendDeviceRequest(TDevice* device, uint16_t op, uint16_t modifier, uint8_t flags,
                       const std::string& text) {
  if (device == nullptr) return;
  const TDeviceRequest request{op, modifier, flags, text.empty() ? nullptr : &text};
  Report(Carry(*device, [&] { device->HandleRequest(request); }));
}

intptr_t SendTapePatch(TDevice* device, uint16_t unit, int32_t position, uint16_t value) {
  if (device == nullptr) return 0;
  const TTapePatch patch{unit, position, value};
  intptr_t result = 0;
  Report(Carry(*device, [&] { result = device->HandlePatch(patch); }));
  return result;
}
