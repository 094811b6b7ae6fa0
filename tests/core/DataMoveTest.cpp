#include "support/MachineFixture.h"

#include <utility>
#include <vector>

namespace {
// Storage contents in the fixture's notation, placed from an address on.
using TStorage = std::vector<std::pair<unsigned, std::string>>;

constexpr unsigned At = 1000; // where the instruction under test is placed

// n positions each holding a word-marked X.
std::string Marks(unsigned n) {
  std::string text;
  for (unsigned i = 0; i < n; ++i)
    text += "^X";
  return text;
}

std::string Blanks(unsigned n) {
  return std::string(n, ' ');
}

unsigned Positions(const std::string& text) {
  return static_cast<unsigned>(text.size() - std::count(text.begin(), text.end(), '^'));
}

struct TCase {
  const char* name;
  TStorage storage;
  std::string instruction;
  unsigned aar, bar; // registers before the fetch, for the chained forms
  TStorage expected;
  unsigned aarAfter, barAfter, iarAfter;
};

class DataMoveTest : public MachineTest {
protected:
  void Place(const TStorage& storage) {
    for (const auto& [address, text] : storage)
      Put(address, text);
  }

  void Check(const TCase& c) {
    SCOPED_TRACE(c.name);
    CoreClear();
    Place(c.storage);
    AAR = static_cast<uint16_t>(c.aar);
    BAR = static_cast<uint16_t>(c.bar);
    Run(At, c.instruction);
    for (const auto& [address, text] : c.expected)
      EXPECT_EQ(Text(address, address + Positions(text) - 1), text) << "at " << address;
    EXPECT_EQ(AAR.Get(), c.aarAfter);
    EXPECT_EQ(BAR.Get(), c.barAfter);
    EXPECT_EQ(IAR.Get(), c.iarAfter);
  }

  // The machine check an instruction raises, with the address it carries.
  std::string FailureOf(const std::string& instruction, uint16_t* address) {
    try {
      Run(At, instruction);
    } catch (const EProcessCheck& e) {
      *address = e.Address;
      return e.what();
    }
    return "no failure";
  }

  void TraceOn(bool details) {
    TraceInstructions = true;
    TraceDetails = details;
  }
};
} // namespace

TEST_F(DataMoveTest, MoveCharacters) {
  const TCase cases[] = {
      {"B field shorter stops at its word mark",
       {{96, "^ABCDE"}, {198, "^XYZ"}},
       "M" + Addr(100) + Addr(200),
       0,
       0,
       {{196, "  ^CDE"}, {96, "^ABCDE"}},
       97,
       197,
       At + 7},
      {"A field shorter stops at its word mark",
       {{99, "^AB"}, {196, "^VWXYZ"}},
       "M" + Addr(100) + Addr(200),
       0,
       0,
       {{196, "^VWXAB"}},
       98,
       198,
       At + 7},
      {"no word mark runs to address 1",
       {{1, "ABCDE"}, {196, "VWXYZ"}, {190, "^Q"}},
       "M" + Addr(5) + Addr(200),
       0,
       0,
       {{195, " ABCDE"}, {1, "ABCDE"}},
       0,
       195,
       At + 7},
      {"4 characters keep BAR",
       {{99, "^AB"}},
       "M" + Addr(100),
       0,
       200,
       {{198, " AB"}},
       98,
       198,
       At + 4},
      {"1 character chains both registers",
       {{99, "^AB"}},
       "M",
       100,
       200,
       {{198, " AB"}},
       98,
       198,
       At + 1},
  };
  for (const auto& c : cases)
    Check(c);
}

TEST_F(DataMoveTest, LoadCharacters) {
  const TCase cases[] = {
      {"B word marks give way to the A pattern",
       {{98, "^ABC"}, {196, "V^W^X^Y^Z"}},
       "L" + Addr(100) + Addr(200),
       0,
       0,
       {{196, "V^W^ABC"}, {98, "^ABC"}},
       97,
       197,
       At + 7},
      {"B field without word marks gets one",
       {{99, "^AB"}, {196, "VWXYZ"}},
       "L" + Addr(100) + Addr(200),
       0,
       0,
       {{196, "VWX^AB"}},
       98,
       198,
       At + 7},
      {"4 characters keep BAR",
       {{100, "^Q"}, {299, "^R^S"}},
       "L" + Addr(100),
       0,
       300,
       {{299, "^R^Q"}},
       99,
       299,
       At + 4},
  };
  for (const auto& c : cases)
    Check(c);
}

TEST_F(DataMoveTest, MoveZoneAndNumeric) {
  const TCase cases[] = {
      {"MZ takes the A zone",
       {{99, "BA"}, {199, "65"}},
       "Y" + Addr(100) + Addr(200),
       0,
       0,
       {{99, "BA"}, {199, "6E"}},
       99,
       199,
       At + 7},
      {"MZ of a blank removes the zone and keeps B's word mark",
       {{200, "^C"}},
       "Y" + Addr(100) + Addr(200),
       0,
       0,
       {{199, " ^3 "}},
       99,
       199,
       At + 7},
      {"MZ of a B zone",
       {{100, "-"}, {200, "3"}},
       "Y" + Addr(100) + Addr(200),
       0,
       0,
       {{200, "L"}},
       99,
       199,
       At + 7},
      {"MN takes the A digit",
       {{99, "B5"}, {199, "6A"}},
       "D" + Addr(100) + Addr(200),
       0,
       0,
       {{99, "B5"}, {199, "6E"}},
       99,
       199,
       At + 7},
      {"MN keeps B's zone and word mark",
       {{100, "3"}, {200, "^-"}},
       "D" + Addr(100) + Addr(200),
       0,
       0,
       {{199, " ^L "}},
       99,
       199,
       At + 7},
  };
  for (const auto& c : cases)
    Check(c);
}

TEST_F(DataMoveTest, MoveAndSuppressZeros) {
  const TCase cases[] = {
      {"comma and zeros suppressed",
       {{96, "^0,001"}, {196, "^A^BCDE"}, {201, "^F"}},
       "Z" + Addr(100) + Addr(200),
       0,
       0,
       {{195, "     1^F"}},
       95,
       200,
       At + 7},
      {"period turns suppression back on",
       {{96, "^00.05"}},
       "Z" + Addr(100) + Addr(200),
       0,
       0,
       {{196, "  . 5"}},
       95,
       200,
       At + 7},
      {"minus stays and keeps suppressing",
       {{97, "^0-05"}},
       "Z" + Addr(100) + Addr(200),
       0,
       0,
       {{197, " - 5"}},
       96,
       200,
       At + 7},
      {"sign zone of the units dropped",
       {{98, "^00N"}},
       "Z" + Addr(100) + Addr(200),
       0,
       0,
       {{198, "  5"}, {98, "^00N"}},
       97,
       200,
       At + 7},
      {"zeros after a significant digit stay",
       {{97, "^1005"}},
       "Z" + Addr(100) + Addr(200),
       0,
       0,
       {{197, "1005"}},
       96,
       200,
       At + 7},
  };
  for (const auto& c : cases)
    Check(c);
}

TEST_F(DataMoveTest, SetAndClearWordMarks) {
  const TCase cases[] = {
      {"SW of 4 characters",
       {{200, "Q"}},
       "," + Addr(200),
       0,
       0,
       {{199, " ^Q "}},
       199,
       199,
       At + 4},
      {"SW of 7 characters",
       {{200, "Q"}, {300, "R"}},
       "," + Addr(200) + Addr(300),
       0,
       0,
       {{199, " ^Q "}, {299, " ^R "}},
       199,
       299,
       At + 7},
      {"SW of 1 character",
       {{200, "Q"}, {300, "R"}},
       ",",
       200,
       300,
       {{200, "^Q"}, {300, "^R"}},
       199,
       299,
       At + 1},
      {"SW of 2 characters sets BAR from AAR",
       {{200, "Q"}, {300, "R"}},
       ",A",
       200,
       300,
       {{200, "^Q"}, {300, "R"}},
       199,
       199,
       At + 2},
      {"CW of 4 characters",
       {{199, "^P^Q^R"}},
       "o" + Addr(200),
       0,
       0,
       {{199, "^PQ^R"}},
       199,
       199,
       At + 4},
      {"CW of 7 characters",
       {{200, "^Q"}, {300, "^R"}},
       "o" + Addr(200) + Addr(300),
       0,
       0,
       {{200, "Q"}, {300, "R"}},
       199,
       299,
       At + 7},
  };
  for (const auto& c : cases)
    Check(c);
}

TEST_F(DataMoveTest, ClearStorage) {
  const TCase cases[] = {
      {"down to the hundred",
       {{1195, Marks(45)}},
       "/" + Addr(1234),
       0,
       0,
       {{1195, Marks(5)}, {1200, Blanks(35)}, {1235, Marks(5)}},
       1234,
       1199,
       At + 4},
      {"never address 0",
       {{1, Marks(60)}},
       "/" + Addr(57),
       0,
       0,
       {{1, Blanks(57)}, {58, Marks(3)}},
       57,
       0,
       At + 4},
      {"7 characters branch",
       {{1195, Marks(45)}},
       "/" + Addr(3000) + Addr(1234),
       0,
       0,
       {{1195, Marks(5)}, {1200, Blanks(35)}, {1235, Marks(5)}},
       3000,
       3000,
       3000},
      {"7 characters with A-address 0 do not branch",
       {{1195, Marks(45)}},
       "/" + Addr(0) + Addr(1234),
       0,
       0,
       {{1195, Marks(5)}, {1200, Blanks(35)}},
       0,
       1199,
       At + 7},
      {"1 character chains on BAR",
       {{1095, Marks(110)}},
       "/",
       500,
       1199,
       {{1095, Marks(5)}, {1100, Blanks(100)}, {1200, Marks(5)}},
       500,
       1099,
       At + 1},
  };
  for (const auto& c : cases)
    Check(c);
}

TEST_F(DataMoveTest, ModifyAddress) {
  const TCase cases[] = {
      {"sum from 16000 wraps",
       {{298, Addr(9000)}, {398, "^" + Addr(8000)}},
       "#" + Addr(300) + Addr(400),
       0,
       0,
       {{398, "^" + Addr(1000)}, {298, Addr(9000)}},
       297,
       397,
       At + 7},
      {"zones carry thousands",
       {{298, Addr(123)}, {398, Addr(4000)}},
       "#" + Addr(300) + Addr(400),
       0,
       0,
       {{398, Addr(4123)}},
       297,
       397,
       At + 7},
      {"4 characters double the A field",
       {{298, Addr(250)}},
       "#" + Addr(300),
       0,
       0,
       {{298, Addr(500)}},
       297,
       299,
       At + 4},
  };
  for (const auto& c : cases)
    Check(c);
}

TEST_F(DataMoveTest, NopChangesNothing) {
  Put(100, "^A");
  AAR = 100;
  BAR = 200;
  Run(At, "N");
  EXPECT_EQ(Text(100, 100), "^A");
  EXPECT_EQ(AAR.Get(), 100);
  EXPECT_EQ(BAR.Get(), 200);
  EXPECT_EQ(IAR.Get(), At + 1);
  Run(At, "N" + Addr(300) + Addr(400) + "X");
  EXPECT_EQ(AAR.Get(), 300); // as the fetch left them
  EXPECT_EQ(BAR.Get(), 400);
  EXPECT_EQ(IAR.Get(), At + 8);
}

TEST_F(DataMoveTest, DecodeTraceTexts) {
  struct TTraceCase {
    TStorage storage;
    std::string instruction;
    unsigned aar, bar;
    std::string line;
  } cases[] = {
      {{}, "M" + Addr(100) + Addr(200), 0, 0, "I01000 M 7 MCW Move chars from 00100 to 00200"},
      {{}, "L" + Addr(100) + Addr(200), 0, 0, "I01000 L 7 LCA Load chars from 00100 to 00200"},
      {{}, "Y" + Addr(100) + Addr(200), 0, 0, "I01000 Y 7 MZ  Move zone bits from 00100 to 00200"},
      {{},
       "D" + Addr(100) + Addr(200),
       0,
       0,
       "I01000 D 7 MN  Move numeric bits from 00100 to 00200"},
      {{},
       "Z" + Addr(100) + Addr(200),
       0,
       0,
       "I01000 Z 7 MCS Move Characters and Suppress Zeros from 00100 to 00200"},
      {{}, "," + Addr(100), 0, 0, "I01000 , 4 SW  Set WM at 00100"},
      {{}, "," + Addr(100) + Addr(200), 0, 0, "I01000 , 7 SW  Set WM at 00100 and 00200"},
      {{}, "o" + Addr(100) + Addr(200), 0, 0, "I01000 o 7 CW  Clear WM at 00100 and 00200"},
      {{}, "o", 100, 200, "I01000 o 1 CW  Clear WM at 00100 and 00200"},
      {{}, "o" + Addr(100), 0, 0, "I01000 o 4 CW  Clear WM at 00100"},
      {{}, "/" + Addr(1234), 0, 0, "I01000 / 4 CS  Clear Storage from 01234 downto 01200"},
      {{},
       "/" + Addr(3000) + Addr(1234),
       0,
       0,
       "I01000 / 7 CS  Clear Storage from 01234 downto 01200, Branch to 03000"},
      {{}, "/", 500, 57, "I01000 / 1 CS  Clear Storage from 00057 downto 00000"},
      {{{298, Addr(9000)}, {398, Addr(8000)}},
       "#" + Addr(300) + Addr(400),
       0,
       0,
       "I01000 # 7 MA  Modify Address at 00400 with 00300          08000+09000=>01000(wrap)"},
      {{{298, Addr(250)}},
       "#" + Addr(300),
       0,
       0,
       "I01000 # 4 MA  Modify Address at 00300 with 00300          00250+00250=>00500"},
      {{}, "N1234567", 0, 0, "I01000 N 8 NOP No Operation"},
  };
  TraceInstructions = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.instruction);
    Trace.Clear();
    CoreClear();
    Place(c.storage);
    Put(At, "^" + c.instruction);
    CoreWriteWM(At + Positions(c.instruction), true);
    AAR = static_cast<uint16_t>(c.aar);
    BAR = static_cast<uint16_t>(c.bar);
    IAR = At;
    Fetch();
    TraceDecode();
    EXPECT_EQ(Trace.Lines(), std::vector<std::string>{c.line});
  }
}

TEST_F(DataMoveTest, DetailLinesOfMoves) {
  TraceOn(true);
  Put(99, "^AB");
  Put(199, "^XY");
  Run(At, "M" + Addr(100) + Addr(200));
  EXPECT_EQ(Trace.Lines(), (std::vector<std::string>{
                               "I01000 M 7 MCW Move chars from 00100 to 00200",
                               "D          => 00100 \"B\" to 00200",
                               "D          => 00099 \"A\" to 00199",
                               "D          Chars moved=2",
                           }));

  Trace.Clear();
  Run(At, "L" + Addr(100) + Addr(300));
  EXPECT_EQ(Trace.Lines(), (std::vector<std::string>{
                               "I01000 L 7 LCA Load chars from 00100 to 00300",
                               "D          => 00100 \"B\" to 00300",
                               "D          => 00099 \"A\" to 00299 plus WM",
                               "D          Chars moved=2",
                           }));

  Trace.Clear();
  Put(96, "^0,001");
  Run(At, "Z" + Addr(100) + Addr(400));
  EXPECT_EQ(Trace.Lines(),
            (std::vector<std::string>{
                "I01000 Z 7 MCS Move Characters and Suppress Zeros from 00100 to 00400",
                "D          Chars moved=5",
            }));
}

TEST_F(DataMoveTest, StopAtLocationZeroIsTracedWithAndWithoutDetails) {
  Put(1, "ABC");
  TraceOn(false);
  Run(At, "M" + Addr(3) + Addr(200));
  EXPECT_EQ(Trace.Lines(), (std::vector<std::string>{
                               "I01000 M 7 MCW Move chars from 00003 to 00200",
                               "I          *** Stopped at location 0 ***",
                           }));

  Trace.Clear();
  TraceOn(true);
  Run(At, "M" + Addr(2) + Addr(300));
  EXPECT_EQ(Trace.Lines(), (std::vector<std::string>{
                               "I01000 M 7 MCW Move chars from 00002 to 00300",
                               "D          => 00002 \"B\" to 00300",
                               "D          => 00001 \"A\" to 00299",
                               "D          Chars moved=2",
                               "I          *** Stopped at location 0 ***",
                           }));
  EXPECT_EQ(Text(299, 300), "AB");
}

TEST_F(DataMoveTest, NopCountsExtraCharactersInDetail) {
  TraceOn(true);
  Run(At, "N1234567");
  Run(At + 100, "N");
  EXPECT_EQ(Trace.Lines(), (std::vector<std::string>{
                               "I01000 N 8 NOP No Operation",
                               "D          7 extra chars skipped",
                               "I01100 N 1 NOP No Operation",
                           }));
}

TEST_F(DataMoveTest, NoLinesWithoutInstructionTrace) {
  TraceDetails = true;
  Put(99, "^AB");
  Run(At, "M" + Addr(100) + Addr(200));
  Run(At, "N1234567");
  EXPECT_TRUE(Trace.Lines().empty());
  EXPECT_EQ(Text(199, 200), "AB");
}

TEST_F(DataMoveTest, Failures) {
  struct TFailureCase {
    const char* name;
    TStorage storage;
    std::string instruction;
    unsigned aar, bar;
    std::string message;
  } cases[] = {
      {"LCA without A word mark",
       {{1, "ABC"}},
       "L" + Addr(3) + Addr(200),
       0,
       0,
       "Invalid Address: 0 used by "},
      {"MCS without A word mark",
       {{1, "123"}},
       "Z" + Addr(3) + Addr(200),
       0,
       0,
       "Invalid Address: 0 used by "},
      {"MCW stops by itself only at A-address 0",
       {{95, "ABCDE"}},
       "M" + Addr(100) + Addr(2),
       0,
       0,
       "Invalid Address: 0 used by "},
      {"MCW beyond the core size",
       {},
       "M" + Addr(100) + Addr(8000),
       0,
       0,
       "Invalid Address: 8000 used by "},
      {"CS chained after clearing to 0", {}, "/", 0, 0, "Invalid Address: 0 used by "},
      {"MA of a bad address field",
       {{298, "#00"}},
       "#" + Addr(300) + Addr(400),
       0,
       0,
       "Bad address (#00) read from 300 by "},
  };
  CoreSize = 8000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CoreClear();
    Place(c.storage);
    AAR = static_cast<uint16_t>(c.aar);
    BAR = static_cast<uint16_t>(c.bar);
    uint16_t address = 0;
    EXPECT_EQ(FailureOf(c.instruction, &address), c.message);
    EXPECT_EQ(address, At);
  }
}

TEST_F(DataMoveTest, FailedLoadKeepsWhatItMovedAndShowsWhereItStopped) {
  Put(1, "ABC");
  uint16_t address = 0;
  EXPECT_EQ(FailureOf("L" + Addr(3) + Addr(200), &address), "Invalid Address: 0 used by ");
  EXPECT_EQ(Text(197, 200), " ABC");
  EXPECT_EQ(AAR.Get(), 0);
  EXPECT_EQ(BAR.Get(), 197);
}

TEST_F(DataMoveTest, WriteStopLetsTheMoveFinish) {
  Put(96, "^ABCDE");
  CoreWriteStop = 198;
  State = Running;
  Run(At, "M" + Addr(100) + Addr(200));
  EXPECT_EQ(Text(196, 200), "ABCDE");
  EXPECT_EQ(State.Get(), SingleStep);
  EXPECT_EQ(StopMessage.Get(), "Storage at 00198 altered to $33 by ");
}

// The MA trace reads its operands before execution; a core-read stop there must not leave the
// instruction unexecuted.
TEST_F(DataMoveTest, ReadStopOnTracedModifyAddressStillExecutesIt) {
  Put(298, Addr(5));
  Put(398, Addr(100));
  Put(At, "^#" + Addr(300) + Addr(400) + "^N^N");
  CoreReadStop = 300;
  TraceInstructions = true;
  IAR = At;
  State = Running;
  RunLoop();
  EXPECT_EQ(Text(398, 400), Addr(105));
  EXPECT_EQ(State.Get(), SingleStep);
  EXPECT_EQ(StopMessage.Get(), "Storage at 00300 accessed");
  EXPECT_EQ(InstrAddr.Get(), At + 7); // the NOP after it is pending
  EXPECT_EQ(Trace.Lines(), (std::vector<std::string>{
                               "I01000 # 7 MA  Modify Address at 00400 with 00300          "
                               "00100+00005=>00105",
                               "I01007 N 1 NOP No Operation",
                           }));
}
