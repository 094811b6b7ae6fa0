#pragma once
// Requests to the device windows. The processor thread, the script thread and the console never
// touch a device: they fill a record on their own stack and send it to the device's window, which
// carries out the operation on the window thread and returns; only then does the sender go on.
// The receiver copies what it keeps. Errors found by a device never travel back as exceptions: a
// device that must stop the machine sets State := MachineCheck and StopMessage itself.
#include "platform/Messages.h"

#include <cstdint>
#include <string>

struct TDeviceRequest {
  uint16_t Op;
  uint16_t Modifier;
  uint8_t Flags;
  const std::string* Text; // null when the operation has no text
};

struct TTapePatch {
  uint16_t Unit;
  int32_t Position;
  uint16_t Value;
};

// Operation codes. Card read-punch window:
constexpr uint16_t ReaderReset = 1, ReaderEmptyStacker = 2, ReaderLoadDeck = 3, ReaderLoadKey = 4,
                   ReaderSaveStacker = 5, ReaderRead = 6, ReaderPunch = 7, ReaderSelectStacker = 20,
                   ReaderDummyCard = 21;
// Printer window:
constexpr uint16_t PrinterClear = 1, PrinterSave = 5, PrinterPrint = 7, PrinterCarriage = 8,
                   PrinterLineCountRequest = 9;
// Tape units window:
constexpr uint16_t TapeReset = 1, TapeMount = 3, TapeLoadKey = 4, TapeRead = 6, TapeWrite = 7,
                   TapeIndicateOff = 30, TapeProtectOn = 31, TapeProtectOff = 32, TapeRewind = 33,
                   TapeRewindUnload = 34, TapeWriteMark = 35;

// Tape option bits of Flags.
constexpr uint8_t TapeWithWordMarks = 0x02, TapeEvenParity = 0x04, DiskSingleRecord = 0x08;

// Any thread. Returns when the window has handled the request; a window that does not exist
// ignores it.
void SendDeviceRequest(HWND window, uint16_t op, uint16_t modifier = 0, uint8_t flags = 0,
                       const std::string& text = std::string());
LRESULT SendTapePatch(HWND window, uint16_t unit, int32_t position, uint16_t value);
