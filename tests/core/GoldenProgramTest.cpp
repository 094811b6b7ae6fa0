// A small complete program run to its halt with instruction tracing on: the trace is compared line
// for line. It sums 1 to 5 with ZA, A, C and a conditional branch.
#include "support/MachineFixture.h"

using GoldenProgramTest = MachineTest;

TEST_F(GoldenProgramTest, SumOneToFiveTrace) {
  Put(500, "^00");                             // N, units at 501
  Put(510, "^000");                            // SUM, units at 512
  Put(520, "^1");                              // ONE
  Put(530, "^0");                              // ZERO
  Put(531, "^05");                             // FIVE, units at 532
  Put(1000, "^?" + Addr(530) + Addr(512) +     // ZA ZERO,SUM
                "^A" + Addr(520) + Addr(501) + // LOOP A ONE,N
                "^A" + Addr(501) + Addr(512) + // A N,SUM
                "^C" + Addr(532) + Addr(501) + // C FIVE,N
                "^B" + Addr(1007) + "/" +      // B LOOP if unequal
                "^.^.");                       // H
  TraceInstructions = true;
  State = Running;
  IAR = 1000;
  RunLoop();

  std::vector<std::string> expected = {"I01000 ? 7 ZA  Zero and Add 00530 to 00512"};
  for (int n = 1; n <= 5; ++n) {
    expected.push_back("I01007 A 7 A   Add [00520] to [00501]");
    expected.push_back("I01014 A 7 A   Add [00501] to [00512]");
    expected.push_back("I01021 C 7 C   Compare 00532 to 00501 \"05\" \"0" + std::to_string(n) +
                       "\"");
    expected.push_back("I01028 B 5 B   Branch if Indicator On \"/\" (Unequal) to 01007");
  }
  expected.push_back("I01033 . 1 H   HALT");
  EXPECT_EQ(Trace.Lines(), expected);

  EXPECT_EQ(State.Get(), ProgramHalt);
  EXPECT_EQ(StopMessage.Get(), "Program Halt at");
  EXPECT_EQ(InstrAddr.Get(), 1033);
  EXPECT_EQ(Text(500, 501), "^05");
  EXPECT_EQ(Text(510, 512), "^015");
}
