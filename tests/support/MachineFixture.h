#pragma once
// A machine with nothing attached: storage, registers and a trace window that collects lines.
// Instructions run on the test's thread (the window thread), so device requests and trace lines
// are handled at once, in order.
//
// Storage text notation: '^' puts a word mark on the character after it; every other character is
// a host character of the internal set (see MapChars).
#include "charsets/IBMChars.h"
#include "core/CPU.h"
#include "core/DeviceRequest.h"
#include "core/Messages.h"
#include "core/Registers.h"
#include "core/Storage.h"
#include "core/Trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

// Collects trace lines, or device requests, sent to it.
class TCollector : public TMessageTarget {
public:
  LRESULT HandleMessage(UINT msg, WPARAM, LPARAM lParam) override {
    if (msg == WM_TRACELINE) Lines.push_back(*reinterpret_cast<const std::string*>(lParam));
    if (msg == WM_DEVICEREQUEST) {
      auto* r = reinterpret_cast<const TDeviceRequest*>(lParam);
      Requests.push_back({r->Op, r->Modifier, r->Flags, r->Text ? *r->Text : std::string()});
    }
    return 0;
  }
  struct TRequest {
    uint16_t Op, Modifier;
    uint8_t Flags;
    std::string Text;
    bool operator==(const TRequest&) const = default;
  };
  std::vector<std::string> Lines;
  std::vector<TRequest> Requests;
};

// The three-character storage form of an address, as host characters; index is 0-3 (tens zone).
inline std::string Addr(unsigned value, unsigned index = 0) {
  unsigned zoneU = value / 4000, zoneH = value % 4000 / 1000, low = value % 1000;
  auto ch = [](unsigned digit, unsigned zone) {
    return BcdToAscii(static_cast<uint8_t>((digit == 0 ? 10 : digit) + zone * 16));
  };
  return {ch(low / 100, zoneH), ch(low / 10 % 10, index), ch(low % 10, zoneU)};
}

class MachineTest : public ::testing::Test {
protected:
  void SetUp() override {
    CoreSize = 16000;
    CoreClear();
    CoreInitCheck = false;
    CoreReadStop = 0;
    CoreWriteStop = 0;
    WriteValueStop = 0;
    AddressStop = 0;
    OpcodeStop = 0;
    Turbo = false;
    for (auto& s : SenseSwitch)
      s = false;
    ResetProcessorState();
    ClearPendingTrace();
    TraceInstructions = false;
    TraceDetails = false;
    TraceRegisters = false;
    TraceThreads = false;
    TraceScripts = false;
    Trace.Lines.clear();
    Devices.Requests.clear();
    TraceWindow = &Trace;
    ReaderWindow = &Devices;
    PrinterWindow = &Devices;
    TapeWindow = &Devices;
  }

  void TearDown() override {
    TraceWindow = nullptr;
    ReaderWindow = nullptr;
    PrinterWindow = nullptr;
    TapeWindow = nullptr;
    TraceInstructions = false;
    TraceDetails = false;
    TraceRegisters = false;
    ClearPendingTrace();
  }

  // Stores text from address on: characters and word marks ('^' before a character). Positions
  // not named keep their word marks.
  static void Put(unsigned address, std::string_view text) {
    bool wm = false;
    for (char c : text) {
      if (c == '^') {
        wm = true;
        continue;
      }
      CoreWriteBoth(address++, wm, AsciiToBcdOf(c));
      wm = false;
    }
  }

  // Stores a field whose units position is `units`, with a word mark on its first character
  // (unless the text already marks one).
  static void Field(unsigned units, std::string_view text) {
    std::string marked(text);
    if (marked.find('^') == std::string::npos) marked.insert(0, "^");
    unsigned length = static_cast<unsigned>(marked.size()) -
                      static_cast<unsigned>(std::count(marked.begin(), marked.end(), '^'));
    Put(units - length + 1, marked);
  }

  // Storage from..to in the same notation.
  static std::string Text(unsigned from, unsigned to) {
    std::string text;
    for (unsigned ad = from; ad <= to; ++ad) {
      uint16_t cell = Core[ad].load();
      if (cell & CellWM) text += '^';
      text += BcdToAscii(static_cast<uint8_t>(cell & CellCode));
    }
    return text;
  }

  // Fetches the instruction at address, writes its decode line when Instructions tracing is on,
  // and executes it, as the run loop does.
  static void Step(unsigned address) {
    IAR = static_cast<uint16_t>(address);
    Fetch();
    if (TraceInstructions) TraceDecode();
    ExecuteInstruction();
  }

  // Places an instruction at address (its op code gets a word mark) and runs it.
  static void Run(unsigned address, std::string_view text) {
    std::string instruction(text);
    if (instruction.empty() || instruction[0] != '^') instruction.insert(0, "^");
    Put(address, instruction);
    // The next instruction's op code ends this one.
    unsigned length =
        static_cast<unsigned>(instruction.size()) -
        static_cast<unsigned>(std::count(instruction.begin(), instruction.end(), '^'));
    CoreWriteWM(address + length, true);
    Step(address);
  }

  TCollector Trace;
  TCollector Devices;
};
