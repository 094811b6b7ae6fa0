#pragma once
// The machine without its windows: what the operator's console works, and what the windows show.
//
// Who owns what.
// - Core storage, the registers and State are process-wide (core/), because the processor and the
//   devices reach them on every instruction.
// - TMachine owns the processor thread (created suspended when the machine is made, stopped when
//   it goes), the character set processor, the card read-punch, the printer, the tape units and the
//   trace log, and publishes the devices and the log where the processor finds them (ReaderDevice,
//   PrinterDevice, TapeDevice, TraceLog). One machine at a time.
// - The windows own nothing of the machine: they read the models and repaint when a notice tells
//   them something changed (TNotice: posted, never waited for, coalesced).
//
// Which thread calls what.
// - The operations below are for any thread. Those that must not overlap a burst of the processor
//   (Start, Resume, Reset, the Load key, the core size) act only while the processor is idle and
//   say by their result whether they did; the window thread never waits for the processor, which
//   may be waiting for it (an error box). Stop is for any moment.
// - The devices take requests on the sender's thread under their own lock (core/DeviceRequest.h);
//   the windows take the same lock to read them, and the operator's actions to change them.
// - Storage has one writer while the processor runs: the processor thread (core/CPU.h).
//
// Notices: CPUSuspended and CPURefresh (core/CPU.h), each device's Changed, the trace log's
// Changed, TraceOptionsChanged (core/Trace.h) and CoreChanged below.
#include "charsets/CharMap.h"
#include "core/Trace.h"
#include "platform/Notice.h"
#include "tape/TapeUnits.h"
#include "unitrecord/CardReadPunch.h"
#include "unitrecord/Printer.h"

#include <string>

class TMachine {
public:
  // cmcFileName: the Character Map Control file; programDirectory: where the Open dialog starts.
  // Core storage is set to 8000 positions and cleared, the devices and the processor reset.
  TMachine(const std::string& cmcFileName, const std::string& programDirectory);
  ~TMachine();
  TMachine(const TMachine&) = delete;
  TMachine& operator=(const TMachine&) = delete;

  TCharMap& CharMap() { return Map; }
  TCardReadPunch& Reader() { return CardReadPunch; }
  TPrinter1403& Printer() { return Printer1403; }
  TTraceLog& Trace() { return Log; }
  TTapeUnits& Tapes() { return TapeUnits; }

  // Start: State := Running, or SingleStep for a step, and a burst; the pending instruction is
  // skipped in Run mode, executed in Step mode. Resume: Run mode, executing the pending
  // instruction first (after an address, op-code or storage stop; there is none after another).
  // Both false, with nothing done, while the processor is busy.
  bool Start(bool step);
  bool Resume();
  // The operator's Stop: a running processor ends its burst after the current instruction. False
  // when it was not running.
  bool Stop();
  // Whether a burst or an action holds the processor.
  bool Busy() const;

  // System reset: core storage and the devices cleared, then the processor reset. False while busy.
  bool Reset();
  bool ClearCoreAndDevices();
  // The registers cleared, State := InitialEmpty. False while busy.
  bool ResetProcessor();
  // The card read-punch's Load key: positions 1-80 cleared, a word mark at 1, a card read,
  // State := InitialCard. A failure is reported as every device's is. False while busy.
  bool LoadKey();
  // A new size clears storage; the current size changes nothing; sizes outside 1 to 16000 are
  // ignored. False while busy.
  bool SetCoreSize(unsigned size);

  // Raised when storage was cleared or resized: the core display repaints whole.
  TNotice CoreChanged;

private:
  void ClearCoreAndDevicesIdle();

  TCharMap Map;
  TCardReadPunch CardReadPunch;
  TPrinter1403 Printer1403;
  TTapeUnits TapeUnits;
  TTraceLog Log;
};
