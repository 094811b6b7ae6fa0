// Branch, branch on word mark or zone, halt and the register stores: whether a branch is taken,
// the registers left behind, the requests sent, the failures and the trace texts.
#include "support/MachineFixture.h"

using BranchTest = MachineTest;
using R = TCollector::TRequest;

namespace {
constexpr unsigned At = 100, Target = 500;

// Answers the line-count request the way the printer does.
class TLineCountPrinter : public TDevice {
public:
  void HandleRequest(const TDeviceRequest& request) override {
    if (request.Op == PrinterLineCountRequest) {
      PrinterLineCount = Lines;
      ++Requests;
    }
  }
  uint16_t Lines = 0;
  unsigned Requests = 0;
};
} // namespace

TEST_F(BranchTest, UnconditionalAndCharacterEqual) {
  struct Case {
    std::string instruction, at300; // at300 with '^' for a word mark
    bool taken;
    unsigned barIfNotTaken;
  } cases[] = {
      {"B" + Addr(Target), "", true, 0},
      {"B" + Addr(Target) + Addr(300), "", true, 0}, // the B-address is ignored
      {"B" + Addr(Target) + Addr(300) + "X", "X", true, 0},
      {"B" + Addr(Target) + Addr(300) + "X", "^X", true, 0}, // the word mark does not count
      {"B" + Addr(Target) + Addr(300) + "X", "Y", false, 299},
      {"B" + Addr(Target) + Addr(300) + "Q", "H", false, 299}, // same digit, other zone
      {"B" + Addr(Target) + Addr(300) + "XYZ", "Z", true, 0},  // longer: the last character counts
  };
  for (const auto& c : cases) {
    SetUp();
    Put(300, c.at300);
    Run(At, c.instruction);
    unsigned next = At + static_cast<unsigned>(c.instruction.size());
    EXPECT_EQ(IAR.Get(), c.taken ? Target : next) << c.instruction;
    EXPECT_EQ(BAR.Get(), c.taken ? next : c.barIfNotTaken) << c.instruction;
  }
}

TEST_F(BranchTest, OneCharacterFormsChainOnTheRegisters) {
  // B on character X at 300 is not taken; the chained B and BWZ test 299 and 298.
  Put(298, "^AXY");
  Put(At, "^B" + Addr(Target) + Addr(300) + "X^B^V" + Addr(Target) + Addr(298) + "1^V^.");
  Step(At);
  EXPECT_EQ(IAR.Get(), At + 8);
  EXPECT_EQ(BAR.Get(), 299);
  Step(At + 8);
  EXPECT_EQ(IAR.Get(), Target);
  EXPECT_EQ(BAR.Get(), At + 9);

  Put(297, "B^A");
  Step(At + 9); // V 500 298 1: word mark at 298
  EXPECT_EQ(IAR.Get(), Target);
  Put(297, "^BA");
  Step(At + 9);
  EXPECT_EQ(IAR.Get(), At + 17);
  EXPECT_EQ(BAR.Get(), 297);
  Step(At + 17); // V chained: 297 has a word mark
  EXPECT_EQ(IAR.Get(), Target);
  EXPECT_EQ(BAR.Get(), At + 18);
}

TEST_F(BranchTest, BranchOnIndicator) {
  using Set = void (*)();
  Set none = [] {};
  Set equal = [] { EqualInd = true; };
  Set low = [] { LowInd = true; };
  Set overflow = [] { OverflowInd = true; };
  Set all = [] {
    EqualInd = true;
    LowInd = true;
    OverflowInd = true;
    EndOfReelInd = true;
    TapeErrorInd = true;
    for (auto& s : SenseSwitch)
      s = true;
  };
  struct Case {
    char d;
    Set set;
    bool taken;
  } cases[] = {
      {'S', equal, true},
      {'S', none, false},
      {'/', none, true},
      {'/', equal, false},
      {'T', low, true},
      {'T', none, false},
      {'U', none, true},
      {'U', low, false},
      {'U', equal, false},
      {'Z', overflow, true},
      {'Z', none, false},
      {'K', [] { EndOfReelInd = true; }, true},
      {'K', none, false},
      {'L', [] { TapeErrorInd = true; }, true},
      {'L', none, false},
      {'P', all, false}, // printer busy: never
      {'R', all, false},
      {'A', [] { SenseSwitch[0] = true; }, true},
      {'G', [] { SenseSwitch[6] = true; }, true},
      {'C', [] { SenseSwitch[1] = true; }, false},
  };
  for (const auto& c : cases) {
    SetUp();
    EndOfReelInd = false;
    TapeErrorInd = false;
    Devices.Requests.clear();
    c.set();
    Run(At, "B" + Addr(Target) + c.d);
    std::string name(1, c.d);
    EXPECT_EQ(IAR.Get(), c.taken ? Target : At + 5) << name;
    EXPECT_EQ(BAR.Get(), c.taken ? At + 5 : AsciiToBcdOf(c.d) * 100u) << name;
    if (c.d == 'Z') {
      EXPECT_FALSE(OverflowInd) << "testing overflow turns it off";
    }
    // Only the tape indicator test sends a request: indicate off, unit 1.
    std::vector<R> expected;
    if (c.d == 'K') expected.push_back({30, 1, 0, ""});
    EXPECT_EQ(Devices.Requests, expected) << name;
  }
  EndOfReelInd = false;
  TapeErrorInd = false;

  SetUp();
  OverflowInd = true;
  Run(At, "B" + Addr(Target) + "Z");
  EXPECT_EQ(IAR.Get(), Target);
  Run(At, "B" + Addr(Target) + "Z");
  EXPECT_EQ(IAR.Get(), At + 5);
}

TEST_F(BranchTest, CarriageChannelsTestTheReportedLineCount) {
  TLineCountPrinter printer;
  PrinterDevice = &printer;
  struct Case {
    char d;
    uint16_t lines;
    bool taken;
  } cases[] = {
      {'9', 0, true}, {'9', 50, true}, {'9', 100, true}, {'9', 51, false},
      {'@', 0, true}, {'@', 66, true}, {'@', 132, true}, {'@', 50, false},
  };
  for (const auto& c : cases) {
    PrinterLineCount = 7; // a stale count must not decide
    printer.Lines = c.lines;
    printer.Requests = 0;
    Run(At, "B" + Addr(Target) + c.d);
    EXPECT_EQ(printer.Requests, 1u);
    EXPECT_EQ(IAR.Get(), c.taken ? Target : At + 5) << c.d << " " << c.lines;
  }
  PrinterLineCount = 0;
}

TEST_F(BranchTest, BranchOnWordMarkOrZone) {
  struct Case {
    char d;
    std::string at300;
    bool taken;
  } cases[] = {
      {'1', "^N", true}, {'1', "N", false}, {'2', "5", true},  {'2', "^5", true}, {'2', "E", false},
      {'3', "^E", true}, {'3', "5", true},  {'3', "E", false}, {'S', "V", true},  {'S', "E", false},
      {'T', "^N", true}, {'T', "N", false}, {'K', "N", true},  {'K', "E", false}, {'L', "^5", true},
      {'L', "5", false}, {'B', "E", true},  {'B', "N", false}, {'C', "^V", true}, {'C', "V", false},
  };
  for (const auto& c : cases) {
    SetUp();
    Put(300, c.at300);
    Run(At, "V" + Addr(Target) + Addr(300) + c.d);
    std::string name = std::string(1, c.d) + " " + c.at300;
    EXPECT_EQ(IAR.Get(), c.taken ? Target : At + 8) << name;
    EXPECT_EQ(BAR.Get(), c.taken ? At + 8 : 299) << name;
  }
}

TEST_F(BranchTest, Failures) {
  uint16_t at = 0;
  EXPECT_EQ(FailureOf([] { Run(At, "BS"); }, &at), "Invalid Branch instruction length at ");
  EXPECT_EQ(at, At);

  EXPECT_EQ(FailureOf([] { Run(At, "B" + Addr(Target) + "X"); }, &at), "Invalid d-char: X at ");
  EXPECT_EQ(at, At + 4);
  EXPECT_EQ(BAR.Get(), Target); // as the fetch left it
  EXPECT_EQ(IAR.Get(), At + 5);

  EXPECT_EQ(FailureOf([] { Run(At, "V" + Addr(Target) + Addr(300) + "4"); }, &at),
            "Invalid d-char: 4 at ");
  EXPECT_EQ(at, At + 7);
  EXPECT_EQ(IAR.Get(), At + 8);

  EXPECT_EQ(FailureOf([] { Run(At, "H" + Addr(2)); }), "Invalid Address: 0 used by ");
}

TEST_F(BranchTest, HaltAndStartAtItsAddress) {
  Put(At, "^." + Addr(777) + "^N");
  Put(777, "^.^N");
  IAR = At;
  State = Running;
  RunLoop();
  EXPECT_EQ(State.Get(), ProgramHalt);
  EXPECT_EQ(StopMessage.Get(), "Program Halt at");
  EXPECT_EQ(InstrAddr.Get(), At);
  EXPECT_EQ(IAR.Get(), 777);
  EXPECT_EQ(BAR.Get(), At + 4);

  State = Running; // Start
  RunLoop();
  EXPECT_EQ(State.Get(), ProgramHalt);
  EXPECT_EQ(InstrAddr.Get(), 777);
  EXPECT_EQ(IAR.Get(), 778);
  EXPECT_EQ(BAR.Get(), At + 4); // a halt without address leaves the registers
}

TEST_F(BranchTest, StoreRegisters) {
  struct Case {
    std::string instruction; // stores into the field ending at 300
    unsigned aar, bar;       // before
    unsigned stored, barAfter;
  } cases[] = {
      {"H" + Addr(300), 1234, 15999, 15999, 15999},
      {"H" + Addr(300) + Addr(4321), 1234, 77, 4321, 4321},
      {"Q" + Addr(300), 1234, 77, 1234, 1234}, // SAR: the A register the last instruction left
      {"Q" + Addr(300) + Addr(4321), 1234, 77, 4321, 4321},
  };
  for (const auto& c : cases) {
    SetUp();
    AAR = static_cast<uint16_t>(c.aar);
    BAR = static_cast<uint16_t>(c.bar);
    Run(At, c.instruction);
    EXPECT_EQ(Text(298, 300), Addr(c.stored)) << c.instruction;
    EXPECT_EQ(AAR.Get(), 297) << c.instruction;
    EXPECT_EQ(BAR.Get(), c.barAfter) << c.instruction;
  }
}

TEST_F(BranchTest, SubroutineSavesItsReturnAddress) {
  Put(At, "^B" + Addr(Target) + "^.");
  Put(Target, "^H" + Addr(300) + "^H^.");
  Step(At);
  Step(Target);
  EXPECT_EQ(Text(298, 300), Addr(At + 4));
  EXPECT_EQ(AAR.Get(), 297);
  EXPECT_EQ(BAR.Get(), At + 4);
  Step(Target + 4); // chained SBR fills the field to the left
  EXPECT_EQ(Text(295, 300), Addr(At + 4) + Addr(At + 4));
  EXPECT_EQ(AAR.Get(), 294);
}

TEST_F(BranchTest, SARAfterAnAddStoresTheNextAAddress) {
  Field(105, "12");
  Field(205, "34");
  Put(Target, "^A" + Addr(105) + Addr(205) + "^Q" + Addr(300) + "^.");
  Step(Target);
  Step(Target + 7);
  EXPECT_EQ(Text(298, 300), Addr(103)); // left of the A field
  EXPECT_EQ(AAR.Get(), 297);
  EXPECT_EQ(BAR.Get(), 103);
}

TEST_F(BranchTest, TraceTexts) {
  struct Case {
    std::string instruction, line;
  } cases[] = {
      {"B" + Addr(Target), "I00100 B 4 B   Branch  to 00500"},
      {"B" + Addr(Target) + Addr(300),
       "I00100 B 7 B   Branch  (3 extra characters will be ignored) to 00500"},
      {"B" + Addr(Target) + "S", "I00100 B 5 B   Branch if Indicator On \"S\" (Equal) to 00500"},
      {"B" + Addr(Target) + "C", "I00100 B 5 B   Branch if Indicator On \"C\" (Switch C) to 00500"},
      {"B" + Addr(Target) + "@",
       "I00100 B 5 B   Branch if Indicator On \"@\" (Carriage Channel 12) to 00500"},
      {"B" + Addr(Target) + Addr(300) + "Y",
       "I00100 B 8 B   Branch if Character Equal at 00300 (\"X\") to \"Y\" to 00500"},
      {"B" + Addr(Target) + "X", "I00100 B 5 INVALID d-char: X"},
      {"BS", "I00100 B 2 Invalid Branch instruction length"},
      {"V" + Addr(Target) + Addr(400) + "K",
       "I00100 V 8 BWZ Branch to 00500 If WM/Z at 00400(WB.) matches: B-Zone"},
      {"V" + Addr(Target) + Addr(401) + "X",
       "I00100 V 8 BWZ Branch to 00500 If WM/Z at 00401(.BA) matches: Invalid d-char: X"},
      {"V" + Addr(Target) + Addr(402) + "C",
       "I00100 V 8 BWZ Branch to 00500 If WM/Z at 00402(...) matches: AB-Zone or WM"},
      {".", "I00100 . 1 H   HALT"},
      {"." + Addr(777), "I00100 . 4 H   HALT Resume at 00777"},
      {"H" + Addr(300), "I00100 H 4 SBR Store B-Address Register (00104) to 00300"},
      {"Q" + Addr(300), "I00100 Q 4 SAR Store A-Address Register (00103) to 00300"},
  };
  for (const auto& c : cases) {
    SetUp();
    Put(300, "X");
    Put(400, "^NE5");
    AAR = 103;
    BAR = 104;
    TraceInstructions = true;
    Trace.Clear();
    try {
      Run(At, c.instruction);
    } catch (const EProcessCheck&) {
      // The invalid forms fail after their line is written.
    }
    EXPECT_EQ(Trace.Lines(), std::vector<std::string>{c.line}) << c.instruction;
  }
}
