// Add, subtract, zero-and-add/subtract and compare: results and signs in storage, the registers and
// indicators they leave, and their trace texts.
//
// Signed digits in host characters: plus (AB-zone) 1-9 are A-I and zero is ?, minus (B-zone) 1-9
// are J-R and zero is !, A-zone 1-9 are / S-Z and zero is r.
#include "support/MachineFixture.h"

#include <set>

using ArithmeticTest = MachineTest;

namespace {
constexpr unsigned AUnits = 105, BUnits = 205, At = 500;

std::string Instr(char op, unsigned a, unsigned b) {
  return op + Addr(a) + Addr(b);
}

unsigned Length(const std::string& field) {
  return static_cast<unsigned>(field.size());
}

} // namespace

TEST_F(ArithmeticTest, AddAndSubtract) {
  struct Case {
    char op;
    std::string a, b, result;
    bool overflow;
  } cases[] = {
      // True add: B's units zone stays, the other positions lose theirs.
      {'A', "45", "0123", "0168", false},
      {'A', "1", "99", "r0", true},     // carry into the zone of the high-order position
      {'A', "1", "9", "0", false},      // a one-position field loses its carry silently
      {'A', "12345", "99", "U4", true}, // B shorter than A
      {'A', "5", "  7", "012", false},  // blanks in B count as zeros
      {'A', "1", "V0", "V1", false},    // no carry: the overflow count stays
      {'A', "J", "K", "L", false},      // -1 + -2
      {'S', "J", "5", "6", false},      // 5 - -1
      {'A', "5", "3/", "3W", false},    // units zone A is plus
      // Complement: units zone B for minus, AB for plus; no zone elsewhere, high-order included.
      {'S', "3", "5", "B", false},
      {'A', "N", "8", "C", false},   // 8 + -5
      {'S', "1", "V3", "5B", false}, // the overflow count is dropped
      {'S', "5", "5", "?", false},   // equal magnitudes give plus zero
      {'A', "5", "K", "C", false},   // -2 + 5: recomplemented, the sign turns
      // Recomplement when A exceeds B.
      {'S', "5", "3", "K", false},
      {'S', "12", "0003", "000R", false},
      {'S', "5", "0002", "000L", false}, // short A: its missing digits complement as well
      // A of zero within B's length: B keeps its value and gets the complement sign.
      {'S', "0", "00005", "0000E", false},
      {'A', "0", "0032N", "0032N", false},
      {'S', "0", "00000", "0000?", false},
      {'S', "!", "0000P", "0000P", false},
      {'S', "10", "5", "E", false}, // A's digits beyond B's length do not count
      {'S', " ", "7", "G", false},  // a blank A is zero too
  };
  for (const auto& c : cases) {
    SetUp();
    Field(AUnits, c.a);
    Field(BUnits, c.b);
    EqualInd = true;
    LowInd = true;
    Run(At, Instr(c.op, AUnits, BUnits));
    std::string name = std::string(1, c.op) + " " + c.a + " " + c.b;
    EXPECT_EQ(Text(BUnits - Length(c.b) + 1, BUnits), "^" + c.result) << name;
    EXPECT_EQ(Text(AUnits - Length(c.a) + 1, AUnits), "^" + c.a) << name;
    EXPECT_EQ(OverflowInd.Get(), c.overflow) << name;
    EXPECT_TRUE(EqualInd && LowInd) << name;
    // AAR ends left of the last A position read, BAR left of the B field.
    EXPECT_EQ(AAR.Get(), AUnits - std::min(Length(c.a), Length(c.b))) << name;
    EXPECT_EQ(BAR.Get(), BUnits - Length(c.b)) << name;
  }
}

TEST_F(ArithmeticTest, FourOverflowsBringTheZoneCountBack) {
  Field(AUnits, "50");
  Field(BUnits, "00");
  const char expected[] = {'r', '!', '?', '0'}; // A, B, AB, no zone
  for (char zone : expected) {
    OverflowInd = false;
    Run(At, Instr('A', AUnits, BUnits));
    EXPECT_FALSE(OverflowInd); // the sum is 50 plus the count
    Run(At, Instr('A', AUnits, BUnits));
    EXPECT_TRUE(OverflowInd);
    EXPECT_EQ(Text(BUnits - 1, BUnits), std::string("^") + zone + "0");
  }
  // Only the branch test clears the indicator.
  Run(At, Instr('A', AUnits, BUnits));
  EXPECT_TRUE(OverflowInd);
}

TEST_F(ArithmeticTest, ChainedAddReadsTheNextFields) {
  // Two A fields (3 and 12) and two B fields (4 and 0010), each pair adjacent.
  Put(AUnits - 2, "^3^12");
  Put(BUnits - 4, "^4^0010");
  Put(At, "^" + Instr('A', AUnits, BUnits) + "^A^S^.");
  Step(At);
  EXPECT_EQ(Text(BUnits - 4, BUnits), "^4^0022");
  EXPECT_EQ(AAR.Get(), AUnits - 2);
  Step(At + 7); // 1 character: the A field left of the last
  EXPECT_EQ(Text(BUnits - 4, BUnits), "^7^0022");
  EXPECT_EQ(AAR.Get(), AUnits - 3);
  EXPECT_EQ(BAR.Get(), BUnits - 5);

  Put(AUnits - 2, "^3^12");
  Put(BUnits - 4, "^4^0010");
  Step(At);
  Step(At + 8); // S, chained the same way
  EXPECT_EQ(Text(BUnits - 4, BUnits), "^A^0022");
  EXPECT_EQ(AAR.Get(), AUnits - 3);
}

TEST_F(ArithmeticTest, AddWithOneAddressDoublesTheField) {
  Field(BUnits, "123");
  Run(At, "A" + Addr(BUnits));
  EXPECT_EQ(Text(BUnits - 2, BUnits), "^246");
  EXPECT_EQ(AAR.Get(), BUnits - 3);
  EXPECT_EQ(BAR.Get(), BUnits - 3);
}

TEST_F(ArithmeticTest, AddTraceAndDetailLines) {
  struct Case {
    std::string a, b, instruction;
    std::vector<std::string> lines;
  } cases[] = {
      {" 45",
       "0123",
       Instr('A', AUnits, BUnits),
       {"I00500 A 7 A   Add [00105] to [00205]", " 500 105 205 True 0123+45=0168"}},
      {"5",
       "3",
       Instr('S', AUnits, BUnits),
       {"I00500 S 7 S   Subtract [00105] from [00205]", " 500 105 205 Comp 3-5=K <- H"}},
      {"12",
       "0003",
       Instr('S', AUnits, BUnits),
       {"I00500 S 7 S   Subtract [00105] from [00205]", " 500 105 205 Comp 0003-12=000R <- 999A"}},
      {"0",
       "00005",
       Instr('S', AUnits, BUnits),
       {"I00500 S 7 S   Subtract [00105] from [00205]", " 500 105 205 Comp 00005-0=0000E"}},
      {"",
       "123",
       "A" + Addr(BUnits),
       {"I00500 A 4 A   Add [00205] to [00205]", " 500 205 205 True 123+123=246"}},
  };
  for (const auto& c : cases) {
    SetUp();
    if (!c.a.empty()) Field(AUnits, c.a);
    Field(BUnits, c.b);
    TraceInstructions = true;
    TraceDetails = true;
    Run(At, c.instruction);
    EXPECT_EQ(Trace.Lines(), c.lines) << c.instruction;
    Trace.Clear();
  }

  // Without the Detailed option only the instruction line.
  SetUp();
  Field(AUnits, "5");
  Field(BUnits, "3");
  TraceInstructions = true;
  Run(At, Instr('S', AUnits, BUnits));
  EXPECT_EQ(Trace.Lines(),
            std::vector<std::string>{"I00500 S 7 S   Subtract [00105] from [00205]"});
}

TEST_F(ArithmeticTest, ZeroAndAddOrSubtract) {
  struct Case {
    char op;
    std::string a, b, result;
  } cases[] = {
      {'?', "12", "99999", "00012"},
      {'?', "1K", "99999", "0001K"}, // the units zone is copied as
                                     // it is
      {'?', "J2", "999", "012"},     // other zones are dropped
      {'?', "12345", "99", "45"},    // B shorter than A
      {'!', "12", "99999", "0001K"},
      {'!', "1K", "999", "01B"},
      {'!', "1B", "999", "01K"},
      {'!', "1/", "9", "J"}, // A-zone is plus
  };
  for (const auto& c : cases) {
    SetUp();
    Field(AUnits, c.a);
    Field(BUnits, c.b);
    Run(At, Instr(c.op, AUnits, BUnits));
    std::string name = std::string(1, c.op) + " " + c.a + " " + c.b;
    EXPECT_EQ(Text(BUnits - Length(c.b) + 1, BUnits), "^" + c.result) << name;
    EXPECT_EQ(Text(AUnits - Length(c.a) + 1, AUnits), "^" + c.a) << name;
    EXPECT_EQ(AAR.Get(), AUnits - std::min(Length(c.a), Length(c.b))) << name;
    EXPECT_EQ(BAR.Get(), BUnits - Length(c.b)) << name;
  }
}

TEST_F(ArithmeticTest, ZeroAndSubtractInPlace) {
  struct Case {
    std::string field, result;
    unsigned aar; // AAR afterwards
  } cases[] = {
      {"12J", "12A", AUnits - 3},
      {"12", "1K", AUnits - 2},
      {"J", "A", AUnits}, // a one-position field leaves AAR on it
      {"!", "?", AUnits},
  };
  for (const auto& c : cases) {
    SetUp();
    Field(AUnits, c.field);
    Run(At, "!" + Addr(AUnits));
    EXPECT_EQ(Text(AUnits - Length(c.field) + 1, AUnits), "^" + c.result) << c.field;
    EXPECT_EQ(AAR.Get(), c.aar) << c.field;
    EXPECT_EQ(BAR.Get(), AUnits) << c.field;
  }
}

TEST_F(ArithmeticTest, ZeroAndAddTraces) {
  Field(AUnits, "5");
  Field(BUnits, "00");
  TraceInstructions = true;
  TraceDetails = true;
  Run(At, Instr('?', AUnits, BUnits));
  EXPECT_EQ(Trace.Lines(), (std::vector<std::string>{"I00500 ? 7 ZA  Zero and Add 00105 to 00205",
                                                     "D          => 5D          => 0"}));
  Trace.Clear();
  TraceDetails = false;
  Run(At, Instr('!', AUnits, BUnits));
  Run(At, "!" + Addr(AUnits));
  EXPECT_EQ(Trace.Lines(),
            (std::vector<std::string>{"I00500 ! 7 ZS  Zero and Subtract 00105 from 00205",
                                      "I00500 ! 4 ZS  Zero and Subtract 00105 from itself"}));
}

TEST_F(ArithmeticTest, Compare) {
  struct Case {
    std::string a, b;
    bool equal, low; // low: B below A
  } cases[] = {
      {"19", "28", false, false}, // the leftmost difference decides
      {"28", "19", false, true},
      {"ABC", "ABC", true, false},
      {"B", "A", false, true},
      {"9", "A", false, true},  // letters below digits
      {" ", "0", false, false}, // blank lowest
      {":", ">", false, false}, // different codes of equal rank
      {":", "9", false, true},
      {"12", "312", false, false}, // A shorter: its high-order position
                                   // is not compared
      {"19", "328", false, true},
      {"123", "23", true, false}, // B's word mark ends the compare
  };
  for (const auto& c : cases) {
    SetUp();
    Field(AUnits, c.a);
    Field(BUnits, c.b);
    EqualInd = !c.equal;
    LowInd = !c.low;
    Run(At, Instr('C', AUnits, BUnits));
    std::string name = c.a + " " + c.b;
    EXPECT_EQ(EqualInd.Get(), c.equal) << name;
    EXPECT_EQ(LowInd.Get(), c.low) << name;
    unsigned compared = std::min(Length(c.a), Length(c.b));
    EXPECT_EQ(AAR.Get(), AUnits - compared) << name;
    EXPECT_EQ(BAR.Get(), BUnits - compared) << name;
  }
}

TEST_F(ArithmeticTest, CollatingSequence) {
  // Low to high; the last twelve collate equal to each other, above 9.
  std::vector<uint8_t> order = {0,  59, 60, 63, 48, 43, 44, 32, 17, 27, 28, 11, 12, 58, 49, 50,
                                51, 52, 53, 54, 55, 56, 57, 42, 33, 34, 35, 36, 37, 38, 39, 40,
                                41, 26, 18, 19, 20, 21, 22, 23, 24, 25, 10, 1,  2,  3,  4,  5,
                                6,  7,  8,  9,  13, 14, 15, 16, 29, 30, 31, 45, 46, 47, 61, 62};
  ASSERT_EQ(std::set<uint8_t>(order.begin(), order.end()).size(), 64u);
  auto compare = [this](uint8_t a, uint8_t b) {
    CoreWriteBoth(AUnits, true, a);
    CoreWriteBoth(BUnits, true, b);
    Run(At, Instr('C', AUnits, BUnits));
  };
  for (size_t i = 0; i + 1 < order.size(); ++i) {
    uint8_t lower = order[i], higher = order[i + 1];
    bool sameRank = i >= 52;
    compare(higher, lower);
    EXPECT_FALSE(EqualInd);
    EXPECT_EQ(LowInd.Get(), !sameRank) << int(lower) << " " << int(higher);
    compare(lower, higher);
    EXPECT_FALSE(LowInd) << int(lower) << " " << int(higher);
  }
}

TEST_F(ArithmeticTest, CompareTraceAndDetailLines) {
  Field(AUnits, "19");
  Field(BUnits, "28");
  TraceInstructions = true;
  TraceDetails = true;
  Run(At, Instr('C', AUnits, BUnits));
  EXPECT_EQ(Trace.Lines(), (std::vector<std::string>{
                               "I00500 C 7 C   Compare 00105 to 00205 \"19\" \"28\"",
                               "D          00105 00205 \"9 8\" ->  Unequal Low",
                               "D          00104 00204 \"1 2\" ->  Unequal High",
                           }));
}

TEST_F(ArithmeticTest, FieldWithoutWordMarkFailsAtAddressZero) {
  Field(AUnits, "5");
  Put(1, "12"); // no word mark
  uint16_t at = 0;
  EXPECT_EQ(FailureOf([] { Run(At, Instr('A', AUnits, 2)); }, &at), "Invalid Address: 0 used by ");
  EXPECT_EQ(at, At);
  // What was stored before the failure stays, and BAR shows where the field ran out.
  EXPECT_EQ(Text(1, 2), "17");
  EXPECT_EQ(BAR.Get(), 0);

  Put(1, "12");
  EXPECT_EQ(FailureOf([] { Run(At, Instr('C', 2, 2)); }), "Invalid Address: 0 used by ");
  EXPECT_EQ(FailureOf([] { Run(At, Instr('?', AUnits, 2)); }), "Invalid Address: 0 used by ");
}
