// Card read-punch and printer instructions. Each sends its device requests to the card read-punch
// or the printer and waits for them; the devices move the data between the device and storage (read
// 1-80, punch 101-180, print 201-332).
#include "charsets/IBMChars.h"
#include "core/CPU.h"
#include "core/Codes.h"
#include "core/DeviceRequest.h"
#include "core/Exceptions.h"
#include "core/Instructions.h"

namespace {
void Reader(uint16_t op, uint16_t modifier = 0) {
  SendDeviceRequest(ReaderDevice.load(), op, modifier);
}
void Printer(uint16_t op, uint16_t modifier = 0) {
  SendDeviceRequest(PrinterDevice.load(), op, modifier);
}

// Length 4 branches to the A-address; any other length leaves BAR at the area's end + 1.
void BranchOrSetBAR(uint16_t areaEnd) {
  if (InstrLength == 4)
    TakeBranch();
  else
    BAR = areaEnd;
}

struct TCarriage {
  int Value; // -1: invalid d-character
  std::string Meaning;
};

TCarriage Carriage(uint8_t d) {
  if (d >= 1 && d <= 12) return {1000 + d, "Immediate skip to channel " + std::to_string(d)};
  if (d >= 17 && d <= 19)
    return {d - 16, "After print, space " + std::to_string(d - 16) + " lines"};
  if (d >= 33 && d <= 35)
    return {1000 + d - 32, "Immediate space " + std::to_string(d - 32) + " lines"};
  if (d >= 49 && d <= 60) return {d - 48, "After print, skip to channel " + std::to_string(d - 48)};
  return {-1, ""};
}

bool ValidStacker(uint8_t d) {
  return d == 1 || d == 2 || d == 4 || d == 8;
}
} // namespace

void ExecR() {
  Reader(ReaderRead);
  BranchOrSetBAR(81);
}
void TraceR() {
  TraceText("R   Read Card" + BranchSuffix(4));
}

void ExecW() {
  bool wordMarks = InstrLength == 2;
  if (wordMarks && DChar != CodeOf('o'))
    RaiseProcessCheck("Invalid Print Modifier: $" + HexByte(DChar) + " at ",
                      static_cast<uint16_t>(InstrAddr + 1));
  Printer(PrinterPrint, wordMarks ? 1 : 0);
  BranchOrSetBAR(333);
}
void TraceW() {
  TraceText((InstrLength == 2 ? "W   Write Word Marks" : "W   Write Print line") + BranchSuffix(4));
}

void ExecWR() {
  Printer(PrinterPrint);
  Reader(ReaderRead);
  BranchOrSetBAR(81);
}
void TraceWR() {
  TraceText("WR  Write line and Read card" + BranchSuffix(4));
}

void ExecP() {
  Reader(ReaderPunch);
  BranchOrSetBAR(181);
}
void TraceP() {
  TraceText("P   Punch Card" + BranchSuffix(4));
}

void ExecRP() {
  Reader(ReaderRead);
  Reader(ReaderPunch);
  BranchOrSetBAR(181);
}
void TraceRP() {
  TraceText("RP  Read card and Punch card" + BranchSuffix(4));
}

void ExecWP() {
  Printer(PrinterPrint);
  Reader(ReaderPunch);
  BranchOrSetBAR(181);
}
void TraceWP() {
  TraceText("WP  Write line and Punch card" + BranchSuffix(4));
}

void ExecWRP() {
  Printer(PrinterPrint);
  Reader(ReaderRead);
  Reader(ReaderPunch);
  BranchOrSetBAR(181);
}
void TraceWRP() {
  TraceText("WRP Write line, Read Card and Punch card" + BranchSuffix(4));
}

void ExecSRF() {}
void TraceSRF() {
  TraceText("SRF Start Read Feed");
}
void ExecSPF() {}
void TraceSPF() {
  TraceText("SPF Start Punch Feed");
}

void ExecSS() {
  uint8_t d = DChar;
  if (!ValidStacker(d))
    RaiseProcessCheck(std::string("Invalid Select Stacker char: ") + BcdToAscii(d) + " at ",
                      static_cast<uint16_t>(IAR - 1));
  Reader(ReaderSelectStacker, d);
  if (InstrLength == 5) TakeBranch();
}
void TraceSS() {
  TraceText(std::string("SS  Select Stacker: ") + BcdToAscii(DChar) + BranchSuffix(5));
}

void ExecCC() {
  TCarriage carriage = Carriage(DChar);
  if (carriage.Value < 0)
    RaiseProcessCheck(
        std::string("Invalid Carriage Control char: \"") + BcdToAscii(DChar) + "\" at ", InstrAddr);
  Printer(PrinterCarriage, static_cast<uint16_t>(carriage.Value));
  if (InstrLength == 5) TakeBranch();
}
void TraceCC() {
  TraceText("CC  Control Carriage - " + Carriage(DChar).Meaning + BranchSuffix(5));
}
