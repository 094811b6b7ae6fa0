// Instructions whose A-address is a unit address (% in its hundreds position): tape read and write
// (M and L), tape control (U) and the disk forms, which are accepted and do nothing. The tape
// units move the record between the tape image and storage from BAR upwards and leaves
// BAR and ChrsTransferred set.
#include "charsets/IBMChars.h"
#include "core/CPU.h"
#include "core/DeviceRequest.h"
#include "core/Exceptions.h"
#include "core/Instructions.h"
#include "core/OpCodes.h"

namespace {
constexpr uint8_t CharR = CodeOf('R'), CharW = CodeOf('W'), CharU = CodeOf('U'),
                  CharM = CodeOf('M'), CharB = CodeOf('B'), CharE = CodeOf('E'),
                  CharF = CodeOf('F');

std::string WithChar(const char* text, uint8_t code) {
  return std::string(text) + BcdToAscii(code);
}

[[noreturn]] void Fail(const std::string& message) {
  RaiseProcessCheck(message + " at ", InstrAddr);
}

const char* TapeControlName(uint8_t d) {
  switch (d) {
  case CharR: return "Rewind Tape";
  case CharU: return "Rewind Tape and Unload";
  case CharM: return "Write Tape Mark";
  case CharB: return "BackSpace Record";
  case CharE: return "Skip and Blank Tape";
  default: return nullptr;
  }
}

bool ValidDiskUnit(uint8_t unit) {
  return unit == 1 || unit == 2 || unit == 3 || unit == 10;
}

// The unit whose indicate B K tests; one the tape units refuse selects nothing.
void SelectTapeUnit(uint8_t unit) {
  if (unit >= 1 && unit <= 6) TapeUnitSelected = unit;
}

void TraceTransferred() {
  TraceText("I          " + std::to_string(ChrsTransferred) + " chars transfered");
}
} // namespace

void ExecUnitAddress() {
  uint8_t op = OpCode, d = DChar, type = IOUnitType, unit = IOUnitNumber;
  if (op == OpU) {
    uint16_t request;
    SelectTapeUnit(unit);
    switch (d) {
    case CharU: request = TapeRewindUnload; break;
    case CharM: request = TapeWriteMark; break;
    case CharR: request = TapeRewind; break;
    default: Fail(WithChar("Invalid Tape Control command: ", d));
    }
    SendDeviceRequest(TapeDevice.load(), request, unit);
    return;
  }
  if (op != OpLCA && op != OpMCW) Fail(WithChar("Invalid I/O command: ", op));
  if (d != CharR && d != CharW) Fail(WithChar("Invalid R/W Option: ", d));
  if (type == CharU || type == CharB) {
    SelectTapeUnit(unit);
    uint8_t flags = static_cast<uint8_t>((op == OpMCW ? TapeWithWordMarks : 0) |
                                         (type == CharU ? TapeEvenParity : 0));
    SendDeviceRequest(TapeDevice.load(), d == CharR ? TapeRead : TapeWrite, unit, flags);
  } else if (type == CharF) {
    if (!ValidDiskUnit(unit)) Fail(WithChar("Invalid Disk Command: ", unit));
  } else {
    Fail(WithChar("Invalid I/O Option: ", type));
  }
  TraceTransferred();
}

void TraceUnitAddress() {
  uint8_t op = OpCode, d = DChar, type = IOUnitType, unit = IOUnitNumber;
  if (op == OpU) {
    const char* name = TapeControlName(d);
    TraceText(
        std::string("Tape Unit ") + BcdToAscii(unit) + "  " +
        (name != nullptr ? std::string(name) : WithChar("Invalid Tape Control command: ", d)));
    return;
  }
  if (op != OpLCA && op != OpMCW) return TraceText(WithChar("Invalid I/O command: ", op));
  if (d != CharR && d != CharW) return TraceText(WithChar("Invalid R/W Option: ", d));
  std::string direction = d == CharR ? " Read into " : " Write from ";
  if (type == CharU || type == CharB) {
    TraceText(std::string("Tape Unit ") + BcdToAscii(unit) + direction + FormatAddress(BAR) +
              (op == OpMCW ? " With WordMarks " : "") +
              (type == CharU ? " Even Parity" : " Odd Parity"));
  } else if (type == CharF) {
    if (!ValidDiskUnit(unit)) return TraceText(WithChar("Invalid Disk Command: ", unit));
    TraceText("Disk " + direction + FormatAddress(BAR) +
              (unit == 1   ? " Single Record"
               : unit == 2 ? " Full Track"
                           : ""));
  } else {
    TraceText(WithChar("Invalid I/O Option: ", type));
  }
}
