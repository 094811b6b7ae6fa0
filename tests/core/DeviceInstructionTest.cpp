// Card, printer and unit-address instructions: the device requests they send, in order, and the
// registers they leave.
#include "support/MachineFixture.h"

using DeviceInstructionTest = MachineTest;
using R = TCollector::TRequest;

TEST_F(DeviceInstructionTest, CardAndPrintRequestsAndRegisters) {
  struct Case {
    std::string text; // at 1000
    std::vector<R> requests;
    unsigned bar, iar;
  } cases[] = {
      {"1", {{6, 0, 0, ""}}, 81, 1001},
      {"1" + Addr(500), {{6, 0, 0, ""}}, 1004, 500},
      {"2", {{7, 0, 0, ""}}, 333, 1001},
      {"2o", {{7, 1, 0, ""}}, 333, 1002},
      {"2" + Addr(500), {{7, 0, 0, ""}}, 1004, 500},
      {"3", {{7, 0, 0, ""}, {6, 0, 0, ""}}, 81, 1001},
      {"4", {{7, 0, 0, ""}}, 181, 1001},
      {"5", {{6, 0, 0, ""}, {7, 0, 0, ""}}, 181, 1001},
      {"6", {{7, 0, 0, ""}, {7, 0, 0, ""}}, 181, 1001},
      {"7" + Addr(600), {{7, 0, 0, ""}, {6, 0, 0, ""}, {7, 0, 0, ""}}, 1004, 600},
      {"8", {}, 0, 1001},
      {"9", {}, 0, 1001},
      {"K4", {{20, 4, 0, ""}}, 0, 1002},
      {"K" + Addr(500) + "4", {{20, 4, 0, ""}}, 1005, 500},
      {"F1", {{8, 1001, 0, ""}}, 0, 1002},
      {"FS", {{8, 2, 0, ""}}, 0, 1002},
      {"FK", {{8, 1002, 0, ""}}, 0, 1002},
      {"FA", {{8, 1, 0, ""}}, 0, 1002},
      {"Fo", {{8, 12, 0, ""}}, 0, 1002},
      {"F" + Addr(500) + "@", {{8, 1012, 0, ""}}, 1005, 500},
  };
  for (const auto& c : cases) {
    SetUp();
    Devices.Requests.clear();
    Run(1000, c.text);
    EXPECT_EQ(Devices.Requests, c.requests) << c.text;
    EXPECT_EQ(BAR.Get(), c.bar) << c.text;
    EXPECT_EQ(IAR.Get(), c.iar) << c.text;
  }
}

TEST_F(DeviceInstructionTest, WRPSendsPrinterThenReaderRequestsToTheirDevices) {
  TCollector printer;
  PrinterDevice = &printer;
  Run(1000, "7");
  ASSERT_EQ(printer.Requests.size(), 1u);
  EXPECT_EQ(printer.Requests[0].Op, PrinterPrint);
  ASSERT_EQ(Devices.Requests.size(), 2u);
  EXPECT_EQ(Devices.Requests[0].Op, ReaderRead);
  EXPECT_EQ(Devices.Requests[1].Op, ReaderPunch);
}

TEST_F(DeviceInstructionTest, RequestsToMissingDevicesAreIgnored) {
  ReaderDevice = nullptr;
  PrinterDevice = nullptr;
  EXPECT_NO_THROW(Run(1000, "7"));
  EXPECT_EQ(BAR.Get(), 181);
}

TEST_F(DeviceInstructionTest, Failures) {
  struct Case {
    std::string text;
    std::string message;
    unsigned address;
  } cases[] = {
      {"2X", "Invalid Print Modifier: $17 at ", 1001},
      {"K3", "Invalid Select Stacker char: 3 at ", 1001},
      {"FX", "Invalid Carriage Control char: \"X\" at ", 1000},
      {"U%U1B", "Invalid Tape Control command: B at ", 1000},
      {"A%U1" + Addr(100) + "R", "Invalid I/O command: A at ", 1000},
      {"M%U1" + Addr(100) + "X", "Invalid R/W Option: X at ", 1000},
      {"M%X1" + Addr(100) + "R", "Invalid I/O Option: X at ", 1000},
      {"M%F5" + Addr(100) + "R", "Invalid Disk Command: 5 at ", 1000},
  };
  for (const auto& c : cases) {
    SetUp();
    try {
      Run(1000, c.text);
      ADD_FAILURE() << c.text << ": no failure";
    } catch (const EProcessCheck& e) {
      EXPECT_EQ(e.Message(), c.message) << c.text;
      EXPECT_EQ(e.Address, c.address) << c.text;
    }
    EXPECT_TRUE(Devices.Requests.empty()) << c.text;
  }
}

TEST_F(DeviceInstructionTest, TapeRequests) {
  struct Case {
    std::string text;
    R request;
  } cases[] = {
      {"M%U1" + Addr(100) + "R", {TapeRead, 1, 0x06, ""}},
      {"L%B2" + Addr(100) + "W", {TapeWrite, 2, 0x00, ""}},
      {"M%B3" + Addr(100) + "W", {TapeWrite, 3, 0x02, ""}},
      {"U%U1R", {TapeRewind, 1, 0, ""}},
      {"U%B4U", {TapeRewindUnload, 4, 0, ""}},
      {"U%U6M", {TapeWriteMark, 6, 0, ""}},
  };
  for (const auto& c : cases) {
    SetUp();
    Run(1000, c.text);
    ASSERT_EQ(Devices.Requests.size(), 1u) << c.text;
    EXPECT_EQ(Devices.Requests[0], c.request) << c.text;
  }
  SetUp();
  Run(1000, "M%F1" + Addr(100) + "R");
  EXPECT_TRUE(Devices.Requests.empty());
}

TEST_F(DeviceInstructionTest, TraceTexts) {
  struct Case {
    std::string text;
    std::string line;
  } cases[] = {
      {"1", "I01000 1 1 R   Read Card"},
      {"1" + Addr(500), "I01000 1 4 R   Read Card and Branch to 00500"},
      {"2o", "I01000 2 2 W   Write Word Marks"},
      {"2", "I01000 2 1 W   Write Print line"},
      {"3", "I01000 3 1 WR  Write line and Read card"},
      {"4", "I01000 4 1 P   Punch Card"},
      {"5", "I01000 5 1 RP  Read card and Punch card"},
      {"6", "I01000 6 1 WP  Write line and Punch card"},
      {"7", "I01000 7 1 WRP Write line, Read Card and Punch card"},
      {"9", "I01000 9 1 SPF Start Punch Feed"},
      {"K" + Addr(500) + "2", "I01000 K 5 SS  Select Stacker: 2 and Branch to 00500"},
      {"F1", "I01000 F 2 CC  Control Carriage - Immediate skip to channel 1"},
      {"FT", "I01000 F 2 CC  Control Carriage - After print, space 3 lines"},
      {"FJ", "I01000 F 2 CC  Control Carriage - Immediate space 1 lines"},
      {"F.", "I01000 F 2 CC  Control Carriage - After print, skip to channel 11"},
      {"U%U1R", "I01000 U 5 Tape Unit 1  Rewind Tape"},
      {"M%U1" + Addr(100) + "R",
       "I01000 M 8 Tape Unit 1 Read into 00100 With WordMarks  Even Parity"},
      {"L%B2" + Addr(200) + "W", "I01000 L 8 Tape Unit 2 Write from 00200 Odd Parity"},
      {"M%F2" + Addr(100) + "R", "I01000 M 8 Disk  Read into 00100 Full Track"},
  };
  for (const auto& c : cases) {
    SetUp();
    TraceInstructions = true;
    Run(1000, c.text);
    ASSERT_FALSE(Trace.Lines().empty()) << c.text;
    EXPECT_EQ(Trace.Lines()[0], c.line);
  }
}

TEST_F(DeviceInstructionTest, TapeTransferCountFollowsTheDecodeLine) {
  TraceInstructions = true;
  ChrsTransferred = 37;
  Run(1000, "M%U1" + Addr(100) + "R");
  ASSERT_EQ(Trace.Lines().size(), 2u);
  EXPECT_EQ(Trace.Lines()[1], "I          37 chars transfered");
}

TEST_F(DeviceInstructionTest, TapeControlTraceNamesCommandsItRefuses) {
  TraceInstructions = true;
  Put(1000, "^U%U1B^.");
  IAR = 1000;
  Fetch();
  TraceDecode();
  EXPECT_EQ(Trace.Lines().back(), "I01000 U 5 Tape Unit 1  BackSpace Record");
}

TEST_F(DeviceInstructionTest, BranchOnTapeIndicateTurnsOffTheUnitAddressedLast) {
  struct Case {
    std::string before; // a tape instruction run first, or nothing
    uint16_t unit;
  } cases[] = {
      {"", 1},
      {"M%U3" + Addr(100) + "R", 3},
      {"L%B5" + Addr(100) + "W", 5},
      {"U%U2R", 2},
      {"U%U4B", 4},                  // refused by the processor, but addressed
      {"M%U7" + Addr(100) + "R", 1}, // no such unit: the selection stays
  };
  for (const auto& c : cases) {
    SetUp();
    if (!c.before.empty()) FailureOf([&] { Run(1000, c.before); });
    Devices.Requests.clear();
    Run(2000, "B" + Addr(500) + "K");
    ASSERT_EQ(Devices.Requests.size(), 1u) << c.before;
    EXPECT_EQ(Devices.Requests[0], (R{TapeIndicateOff, c.unit, 0, ""})) << c.before;
  }
}
