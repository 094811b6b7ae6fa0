// The optional processor features: multiply and divide, move characters to record or group mark,
// branch if bit equal and the last-card branch; and that each op code is invalid while its feature
// is off. Expected fields are worked by hand (and agree with SimH's 1401 where SimH is right).
#include "core/Features.h"
#include "support/MachineFixture.h"

using FeatureTest = MachineTest;

namespace {
constexpr unsigned At = 500, Target = 900;

std::string Xs(unsigned n) {
  return std::string(n, 'X');
}
} // namespace

TEST_F(FeatureTest, OffTheirOpCodesAreInvalid) {
  struct Case {
    std::string instruction, message;
  } cases[] = {
      {"@300400", "Invalid Opcode: \"@\" ($0C) at "},
      {"%300400", "Invalid Opcode: \"%\" ($1C) at "},
      {"P300400", "Invalid Opcode: \"P\" ($27) at "},
      {"W300400A", "Invalid Opcode: \"W\" ($16) at "},
  };
  for (const auto& c : cases) {
    for (uint8_t others : {NoFeatures, uint8_t(AllFeatures)}) {
      SetUp();
      // Every other feature on changes nothing for this op code.
      const uint8_t own = c.instruction[0] == '@' || c.instruction[0] == '%' ? FeatureMultiplyDivide
                          : c.instruction[0] == 'P'                          ? FeatureMoveRecord
                                                                             : FeatureBitTest;
      SetFeatures(others & ~own);
      uint16_t address = 0;
      EXPECT_EQ(FailureOf([&] { Run(At, c.instruction); }, &address), c.message) << c.instruction;
      EXPECT_EQ(address, At);
    }
  }
}

TEST_F(FeatureTest, Multiply) {
  // Multiplicand at A (units 300); B field: the multiplier, then one position per multiplicand
  // digit and one more (X: any content), units at the B-address.
  const std::string n20(20, '9');
  struct Case {
    std::string multiplicand, field, product;
  } cases[] = {
      {"31", "86XXX", "^0266F"},  // 31 x 86 = 2666, plus (AB-zone 6)
      {"3J", "86XXX", "^0266O"},  // minus times plus: B-zone 6
      {"31", "8OXXX", "^0266O"},  // plus times minus
      {"3J", "8OXXX", "^0266F"},  // minus times minus
      {"1/", "11XXX", "^0012A"},  // an A-zone sign is plus
      {"0", "5XX", "^00?"},       // zero: plus zero
      {"9", "9XX", "^08A"},       // one digit each
      {"9", "^9X^X", "^08^A"},    // word marks inside the field stay
      {"5", "0000XX", "^00000?"}, // multiplier zeros
      {n20, n20 + Xs(21), "^0999999999999999999980000000000000000000A"},
      {"12345678901234567890", "98765432109876543" + Xs(21),
       "^0121932631137021794964487123185200427?"},
  };
  for (const auto& c : cases) {
    SetUp();
    SetFeatures(FeatureMultiplyDivide);
    Field(300, c.multiplicand);
    const std::string field = c.field[0] == '^' ? c.field : "^" + c.field;
    const unsigned units = 400 + static_cast<unsigned>(field.size()) -
                           static_cast<unsigned>(std::count(field.begin(), field.end(), '^')) - 1;
    Put(400, field);
    Run(At, "@300" + Addr(units));
    EXPECT_EQ(Text(400, units), c.product) << c.multiplicand << " x " << c.field;
    EXPECT_EQ(Text(300 - static_cast<unsigned>(c.multiplicand.size()) + 1, 300),
              "^" + c.multiplicand);
    EXPECT_EQ(AAR.Get(), 300 - c.multiplicand.size());
    EXPECT_EQ(BAR.Get(), 399);
    EXPECT_FALSE(OverflowInd.Get());
  }
}

TEST_F(FeatureTest, Divide) {
  // Divisor at A (units 300); B field from 400: as many zeros as the divisor has digits and one,
  // then the dividend with a sign on its units; the B-address is the dividend's first digit.
  struct Case {
    std::string divisor, field;
    unsigned dividendAt;
    std::string result;
    unsigned bar;
  } cases[] = {
      {"31", "0008F", 403, "^0B02D", 400},   // 86 / 31 = 2 remainder 24
      {"31", "0008O", 403, "^0K02D", 400},   // -86 / 31: quotient minus, remainder the divisor's +
      {"3J", "0008F", 403, "^0K02M", 400},   // 86 / -31
      {"3J", "0008O", 403, "^0B02M", 400},   // -86 / -31
      {"31", "00086F", 403, "^02G02I", 401}, // 866 / 31 = 27 remainder 29
      {"31", "000999I", 403, "^032B01G", 402},
      {"2", "00G", 402, "^C0A", 399},        // 7 / 2 = 3 remainder 1
      {"31", "0^008F", 403, "^0^B02D", 400}, // a word mark inside the quotient stays
      {"31", "00^08F", 403, "^0B^02D", 400}, // and inside the remainder
      {"9876543210",
       "00000000000"
       "1234567890987654321?",
       411, "^0000000000124999998I0601851852?", 418},
  };
  for (const auto& c : cases) {
    SetUp();
    SetFeatures(FeatureMultiplyDivide);
    Field(300, c.divisor);
    Put(400, "^" + c.field);
    const unsigned last = 400 + static_cast<unsigned>(c.result.size()) -
                          static_cast<unsigned>(std::count(c.result.begin(), c.result.end(), '^')) -
                          1;
    Run(At, "%300" + Addr(c.dividendAt));
    EXPECT_EQ(Text(400, last), c.result) << c.divisor << " into " << c.field;
    EXPECT_EQ(AAR.Get(), 300 - c.divisor.size());
    EXPECT_EQ(BAR.Get(), c.bar) << c.field;
    EXPECT_FALSE(OverflowInd.Get()) << c.field;
  }
}

TEST_F(FeatureTest, DivideOverflow) {
  struct Case {
    std::string divisor, field;
    unsigned dividendAt;
    std::string result;
  } cases[] = {
      // The positions before the dividend are no zeros: 51 / 1 gives the quotient digit 51, of
      // which the 1 stays.
      {"1", "05A", 402, "^A0?"},
      {"00", "0008F", 403, "^00?8F"}, // a zero divisor divides nothing
  };
  for (const auto& c : cases) {
    SetUp();
    SetFeatures(FeatureMultiplyDivide);
    Field(300, c.divisor);
    Put(400, "^" + c.field);
    Run(At, "%300" + Addr(c.dividendAt));
    EXPECT_TRUE(OverflowInd.Get()) << c.field;
    EXPECT_EQ(Text(400, 400 + static_cast<unsigned>(c.field.size()) - 1), c.result) << c.field;
  }
}

TEST_F(FeatureTest, MultiplyDivideChainOnTheRegisters) {
  // M 300 404 then a chained D: the registers left by the multiply name the field left of each.
  SetFeatures(FeatureMultiplyDivide);
  Field(300, "31");
  Put(400, "^86XXX");
  Put(At, "^@300404^@^.");
  Field(298, "2");
  Put(397, "^3XX"); // the chained multiply: 2 x 3 in 397-399
  Step(At);
  Step(At + 7);
  EXPECT_EQ(Text(397, 404), "^00F^0266F");
}

TEST_F(FeatureTest, MoveCharactersToRecordOrGroupMark) {
  struct Case {
    std::string a, b, after;
    unsigned moved;
  } cases[] = {
      {"ABCr", "^WXYZ", "^ABCr", 4},   // up to and with the record mark
      {"A^BCrD", "WXYZZ", "ABCrZ", 4}, // A's word marks are not moved
      {"AB^gC", "WXYZ", "ABgZ", 3},    // a group mark with a word mark ends it
      {"AgBr", "W^XYZ", "A^gBr", 4},   // one without does not; B keeps its marks
      {"^rAB", "WXY", "rXY", 1},       // a record mark with a word mark too
  };
  for (const auto& c : cases) {
    SetUp();
    SetFeatures(FeatureMoveRecord);
    Put(300, c.a);
    Put(400, c.b);
    Run(At, "P300400");
    const unsigned length = static_cast<unsigned>(c.after.size()) -
                            static_cast<unsigned>(std::count(c.after.begin(), c.after.end(), '^'));
    EXPECT_EQ(Text(400, 400 + length - 1), c.after) << c.a;
    EXPECT_EQ(AAR.Get(), 300 + c.moved) << c.a;
    EXPECT_EQ(BAR.Get(), 400 + c.moved) << c.a;
  }
  // The one-character form goes on from the registers.
  SetUp();
  SetFeatures(FeatureMoveRecord);
  Put(300, "ABrCDr");
  Put(At, "^P300400^P^.");
  Step(At);
  Step(At + 7);
  EXPECT_EQ(Text(400, 405), "ABrCDr");
  EXPECT_EQ(AAR.Get(), 306);
}

TEST_F(FeatureTest, BranchIfBitEqual) {
  struct Case {
    char at300, d;
    bool taken;
  } cases[] = {
      {'A', '1', true},  // 1 bit
      {'B', '1', false}, // B is AB 2
      {'S', 'A', true},  // A-zone 2 and AB 1 share the A bit
      {'0', '2', true},  // 8-2 and 2
      {'r', '8', true},  // record mark (A 8 2) and 8
      {' ', 'g', false}, // a blank has no bit
      {'g', ' ', false}, // nor a blank d-character
      {'-', 'A', true},  // B bit
      {'-', '/', false}, // B against A-zone 1
  };
  for (const auto& c : cases) {
    SetUp();
    SetFeatures(FeatureBitTest);
    Put(300, std::string(1, c.at300));
    Run(At, "W" + Addr(Target) + "300" + c.d);
    EXPECT_EQ(IAR.Get(), c.taken ? Target : At + 8) << c.at300 << c.d;
    EXPECT_EQ(BAR.Get(), c.taken ? At + 8 : 299) << c.at300 << c.d;
  }
}

TEST_F(FeatureTest, TraceTexts) {
  SetFeatures(AllFeatures);
  TraceInstructions = true;
  Field(300, "31");
  Put(400, "^86XXX");
  Run(At, "@300404");
  Put(300, "A");
  Run(At, "W" + Addr(Target) + "300A");
  const auto lines = Trace.Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "I00500 @ 7 M   Multiply [00300] into [00404]");
  EXPECT_EQ(lines[1], "I00500 W 8 BBE Branch to 00900 If Bit Equal at 00300 (\"A\") to \"A\"");
}
