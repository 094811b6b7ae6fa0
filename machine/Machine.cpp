#include "machine/Machine.h"

#include "core/CPU.h"
#include "core/DeviceRequest.h"
#include "core/Registers.h"
#include "core/Storage.h"

TMachine::TMachine(const std::string& cmcFileName, const std::string& programDirectory)
    : Map(cmcFileName), CardReadPunch(Map, programDirectory) {
  CreateCPUThread();
  TraceLog = &Log;
  ReaderDevice = &CardReadPunch;
  PrinterDevice = &Printer1403;
  TapeDevice = &TapeUnits;
  CoreSize = 8000;
  UseCMCFile = true;
  ClearCoreAndDevicesIdle();
  ResetProcessorState();
}

TMachine::~TMachine() {
  // The processor first: it may be in a request to a device about to go.
  DestroyCPUThread();
  ReaderDevice = nullptr;
  PrinterDevice = nullptr;
  TapeDevice = nullptr;
  TraceLog = nullptr;
}

bool TMachine::Start(bool step) {
  return StartBurst(step ? SingleStep : Running);
}

bool TMachine::Resume() {
  // Only an address, op-code or storage stop leaves an instruction fetched and not executed; after
  // any other stop Resume runs on as Start would.
  const uint8_t state = State;
  return StartBurst(Running, state == StopCondition || state == SingleStep);
}

bool TMachine::Stop() {
  return StopIfRunning();
}

bool TMachine::Busy() const {
  return ProcessorBusy();
}

bool TMachine::Reset() {
  return WhileProcessorIdle([this] {
    ClearCoreAndDevicesIdle();
    ResetProcessorState();
  });
}

bool TMachine::ClearCoreAndDevices() {
  return WhileProcessorIdle([this] { ClearCoreAndDevicesIdle(); });
}

void TMachine::ClearCoreAndDevicesIdle() {
  CoreClear();
  CoreChanged.Raise();
  SendDeviceRequest(ReaderDevice.load(), ReaderReset);
  SendDeviceRequest(PrinterDevice.load(), PrinterClear);
  SendDeviceRequest(TapeDevice.load(), TapeReset);
}

bool TMachine::ResetProcessor() {
  return WhileProcessorIdle([] { ResetProcessorState(); });
}

bool TMachine::LoadKey() {
  return WhileProcessorIdle([this] {
    OperateDevice(CardReadPunch, [this] { CardReadPunch.LoadKey(); });
    CardReadPunch.Changed.Raise();
  });
}

bool TMachine::SetCoreSize(unsigned size) {
  return WhileProcessorIdle([this, size] {
    if (size == 0 || size > MaxCoreSize || size == CoreSize) return;
    CoreSize = static_cast<uint16_t>(size);
    CoreClear();
    CoreChanged.Raise();
  });
}
